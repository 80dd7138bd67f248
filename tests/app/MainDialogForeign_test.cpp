// The window on a laptop-shaped camera LAN whose uplink holds the factory subnet: cameras as they
// come out of their box (a factory address, a link-local one) give their details without a box,
// the factory camera is set into the PC's subnet and found there, and after Close the PC's
// addresses and routes are what they were. Four cameras fresh from their box on one factory
// address each show their own details. Twelve cameras that refuse HTTP bring one box.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/IpAddressEdit.h"
#include "app/MainDialog.h"
#include "app/Resource.h"
#include "support/BoxAnswerer.h"
#include "support/TestLan.h"

namespace {

// The PC's addresses and routes; the links' states, which a bridge without ports changes by
// itself, are left out.
std::string AddressesAndRoutes(const std::string& ns) {
    return nt_test::RunCommand(
               "ip -4 -o addr show && ip -4 route show table all | sed 's/ linkdown//'", ns)
        .output;
}

// The list item showing that address, or -1.
int ItemOf(CTr_g2_ip_searchDlg& window, const std::string& ip) {
    for (int k = 0; k < window.Ui().ListItemCount(); ++k)
        if (window.Ui().ListCellText(k, 2) == ip) return k;
    return -1;
}

}  // namespace

class ForeignSubnetWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) QSKIP(missing.c_str());
        m_home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        QVERIFY(m_home >= 0);
        m_boxes.Take();
    }

    void cleanup() {
        if (m_home >= 0) {
            setns(m_home, CLONE_NEWNET);
            close(m_home);
            m_home = -1;
        }
        m_lan.reset();
    }

    void boxedCamerasAreAskedSetAndThePcIsLeftAsItWas() {
        Up({"model=TR-Y81 mac=02:00:5e:00:53:90 ip=192.168.0.90 gw=192.168.0.1 version=2.10 "
            "password=secret boxed=on",
            "model=TR-T58 mac=02:00:5e:00:53:07 ip=169.254.23.7 prefix=16 version=3.04 "
            "password=secret boxed=on"});
        const std::string before = AddressesAndRoutes(m_lan->PcNamespace());
        auto window = OpenWindow();
        QVERIFY(window->isVisible());

        Search(*window);
        const int factory = ItemOf(*window, "192.168.0.90");
        const int linkLocal = ItemOf(*window, "169.254.23.7");
        QVERIFY(factory >= 0 && linkLocal >= 0);
        QCOMPARE(window->Ui().ListCellText(factory, 7), std::string("2.10"));
        QCOMPARE(window->Ui().ListCellText(factory, 5), std::string("192.168.0.1"));
        QCOMPARE(window->Ui().ListCellText(linkLocal, 7), std::string("3.04"));
        QTest::qWait(300);  // a box would come right after the buttons
        QVERIFY(m_boxes.Take().empty());
        QCOMPARE(AddressesAndRoutes(m_lan->PcNamespace()), before);

        // The factory camera into the PC's subnet: 10.77.0.77/24, gateway 10.77.0.1.
        window->ListControl()->topLevelItem(factory)->setSelected(true);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_IPADDRESS))->setValue(0x0A4D004D);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_SUBNETMASK))->setValue(0xFFFFFF00);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_GATEWAY))->setValue(0x0A4D0001);
        m_boxes.Answer(QMessageBox::Ok);  // the confirmation
        QTest::mouseClick(window->Control(IDC_SETTING), Qt::LeftButton);
        auto* status = qobject_cast<QLabel*>(window->Control(IDC_STATUS));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(),
                                  QStringLiteral("The camera answers at 10.77.0.77."), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->Core()->IsSettingRunning(), 5000);
        QCOMPARE(m_boxes.Take().size(), std::size_t{1});  // the confirmation alone
        QCOMPARE(AddressesAndRoutes(m_lan->PcNamespace()), before);

        // Found there at the next search, and asked without any help.
        Search(*window);
        const int moved = ItemOf(*window, "10.77.0.77");
        QVERIFY(moved >= 0);
        QCOMPARE(window->Ui().ListCellText(moved, 7), std::string("2.10"));
        QCOMPARE(window->Ui().ListCellText(moved, 5), std::string("10.77.0.1"));
        QTest::qWait(300);  // a box would come right after the buttons
        QVERIFY(m_boxes.Take().empty());

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        window.reset();
        QCOMPARE(AddressesAndRoutes(m_lan->PcNamespace()), before);
    }

    // Four cameras fresh from their box on one factory address, each with its own MAC: after
    // one search each row shows its own camera's details, without a box, and each camera was
    // asked its own questions.
    void fourCamerasOnOneFactoryAddressEachShowTheirOwnDetails() {
        std::vector<std::string> lines;
        for (int k = 1; k <= 4; ++k) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "model=TR-Y81 mac=02:00:5e:00:53:9%d ip=192.168.0.90 gw=192.168.0.%d "
                          "dhcp=%s version=2.1%d password=secret boxed=on",
                          k, k, k % 2 == 0 ? "on" : "off", k);
            lines.emplace_back(line);
        }
        Up(lines);
        auto window = OpenWindow();
        QVERIFY(window->isVisible());
        Search(*window);
        QCOMPARE(window->Ui().ListItemCount(), 4);
        std::map<std::string, std::vector<std::string>> shown;
        for (int item = 0; item < 4; ++item) {
            QCOMPARE(window->Ui().ListCellText(item, 2), std::string("192.168.0.90"));
            shown[window->Ui().ListCellText(item, 4)] = {window->Ui().ListCellText(item, 5),
                                                         window->Ui().ListCellText(item, 6),
                                                         window->Ui().ListCellText(item, 7)};
        }
        const std::map<std::string, std::vector<std::string>> expected = {
            {"02-00-5e-00-53-91", {"192.168.0.1", "DHCP Disable", "2.11"}},
            {"02-00-5e-00-53-92", {"192.168.0.2", "DHCP Enable", "2.12"}},
            {"02-00-5e-00-53-93", {"192.168.0.3", "DHCP Disable", "2.13"}},
            {"02-00-5e-00-53-94", {"192.168.0.4", "DHCP Enable", "2.14"}},
        };
        QVERIFY(shown == expected);
        QTest::qWait(300);  // a box would come right after the buttons
        QVERIFY(m_boxes.Take().empty());
        // Each camera (cam=1 to 4) was asked its own three questions, and only those.
        std::map<std::string, int> questions;
        for (const RecordEntry& e : m_lan->RecordEntries("http")) ++questions[e.Field("cam")];
        const std::map<std::string, int> three = {{"1", 3}, {"2", 3}, {"3", 3}, {"4", 3}};
        QVERIFY(questions == three);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    }

    void twelveRefusingCamerasBringOneBox() {
        std::vector<std::string> lines;
        for (int k = 0; k < 12; ++k) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "model=TR-Y81 mac=02:00:5e:00:53:%02x ip=10.77.0.%d fault=no-http",
                          0x40 + k, 40 + k);
            lines.emplace_back(line);
        }
        Up(lines);
        auto window = OpenWindow();
        QVERIFY(window->isVisible());
        m_boxes.Answer(QMessageBox::Ok);  // the one box of the connect errors
        Search(*window);
        QCOMPARE(window->Ui().ListItemCount(), 12);
        // The box comes once the buttons are back.
        std::vector<BoxAnswerer::Box> boxes;
        const auto collect = [&] {
            for (auto& box : m_boxes.Take()) boxes.push_back(box);
            return !boxes.empty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(collect(), 5000);
        QTest::qWait(300);
        collect();
        QCOMPARE(boxes.size(), std::size_t{1});
        const QString text = boxes[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("These cameras could not be asked:")),
                 qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("(WSAECONNREFUSED)")), 10);
        QVERIFY2(text.endsWith(QStringLiteral("and 2 more")), qPrintable(text));
        // The status line stays the search's own.
        auto* status = qobject_cast<QLabel*>(window->Control(IDC_STATUS));
        QVERIFY2(status->text().contains(QStringLiteral("Version")), qPrintable(status->text()));
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    }

  private:
    void Up(std::vector<std::string> lines) {
        TestLan::Options options;
        options.uplinkIp = "192.168.0.10/24";
        m_lan = std::make_unique<TestLan>(TestLan::UniqueName("wfx"), std::move(lines), options);
        std::string error;
        QVERIFY2(m_lan->Up(&error), error.c_str());
        QVERIFY(nt_test::EnterNetns(m_lan->PcNamespace()));
    }

    // The window, shown, with the cameras' password typed.
    static std::unique_ptr<CTr_g2_ip_searchDlg> OpenWindow() {
        auto window = std::make_unique<CTr_g2_ip_searchDlg>();
        window->OnInitDialog();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return window;
        qobject_cast<QLineEdit*>(window->Control(IDC_PASSWORD))->setText(QStringLiteral("secret"));
        return window;
    }

    static void Search(CTr_g2_ip_searchDlg& window) {
        QTest::mouseClick(window.Control(IDC_SEARCH), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Control(IDC_SEARCH)->isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(window.Control(IDC_SEARCH)->isEnabled(), 60000);
    }

    std::unique_ptr<TestLan> m_lan;
    int m_home = -1;

  private:
    // The person who reads and answers the window's boxes.
    BoxAnswerer m_boxes;
};

QTEST_MAIN(ForeignSubnetWindowTest)
#include "MainDialogForeign_test.moc"
