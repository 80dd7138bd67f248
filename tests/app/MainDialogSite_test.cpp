// The window commissions a whole site from a range: on the laptop-shaped test LAN with forty
// cameras fresh from their boxes (ten of them on one factory address), every camera is selected
// with Ctrl+A, one address typed, one confirmation shows the whole plan, one box ends the batch,
// and the next search finds every camera at an address of the range; after Close the PC's
// addresses and routes are what they were.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/BatchConfirmDialog.h"
#include "app/IpAddressEdit.h"
#include "app/MainDialog.h"
#include "app/Resource.h"
#include "model/AddressText.h"
#include "support/BoxAnswerer.h"
#include "support/SiteLan.h"

class SiteWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        const std::string missing = SiteLan::MissingCapability();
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
        m_site.reset();
    }

    void fortyCamerasFromARangeWithOneConfirmationAndOneBox() {
        m_site = std::make_unique<SiteLan>("wsite");
        std::string error;
        QVERIFY2(m_site->Up(&error), error.c_str());
        QVERIFY(nt_test::EnterNetns(m_site->Lan().PcNamespace()));
        const std::string before = m_site->AddressesAndRoutes();

        auto window = std::make_unique<CTr_g2_ip_searchDlg>();
        window->OnInitDialog();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        qobject_cast<QLineEdit*>(window->Control(IDC_PASSWORD))
            ->setText(QString::fromLatin1(kSitePassword));
        Search(*window);
        QCOMPARE(window->Ui().ListItemCount(), kSiteCameraCount);
        QTest::qWait(300);  // a box would come right after the buttons
        QVERIFY(m_boxes.Take().empty());

        // Every camera, one range, one mask and gateway.
        QTreeWidget* list = window->ListControl();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(static_cast<int>(window->Ui().ListSelectedItems().size()), kSiteCameraCount);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_IPADDRESS))
            ->setValue(*ParseIpv4(kSiteRangeFirst));
        qobject_cast<IpAddressEdit*>(window->Control(IDC_SUBNETMASK))
            ->setValue(*ParseIpv4(kSiteMask));
        qobject_cast<IpAddressEdit*>(window->Control(IDC_GATEWAY))
            ->setValue(*ParseIpv4(kSiteGateway));

        // The person reads the one confirmation and presses Enter on it.
        int confirmations = 0;
        int planLines = 0;
        QString firstLine;
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<BatchConfirmDialog*>(top);
                if (dialog == nullptr || !dialog->isVisible() || dialog->result() != 0) continue;
                if (dialog->property("seen").toBool()) continue;
                dialog->setProperty("seen", true);
                ++confirmations;
                planLines = dialog->Plan()->topLevelItemCount();
                firstLine = dialog->Plan()->topLevelItem(0)->text(3);
                QTest::keyClick(dialog->Plan(), Qt::Key_Return);
            }
        });
        look.start();
        m_boxes.Answer(QMessageBox::Ok);  // the one box at the end
        QTest::mouseClick(window->Control(IDC_SETTING), Qt::LeftButton);
        auto* status = qobject_cast<QLabel*>(window->Control(IDC_STATUS));
        QCOMPARE(status->text(), QStringLiteral("Checking the addresses of 40 cameras ..."));
        // The progress in the status line, and the one box at the end.
        bool progressSeen = false;
        std::vector<BoxAnswerer::Box> boxes;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (status->text().startsWith(QStringLiteral("Setting the cameras: ")))
                    progressSeen = true;
                for (auto& box : m_boxes.Take()) boxes.push_back(box);
                return !boxes.empty();
            }(),
            600000);
        look.stop();
        QTest::qWait(300);
        for (auto& box : m_boxes.Take()) boxes.push_back(box);
        QCOMPARE(confirmations, 1);
        QCOMPARE(planLines, kSiteCameraCount);
        QCOMPARE(firstLine, QString::fromLatin1(kSiteRangeFirst));
        QVERIFY(progressSeen);
        QCOMPARE(boxes.size(), std::size_t{1});
        QCOMPARE(boxes[0].text, QStringLiteral("40 of 40 cameras answer at their new addresses."));
        QVERIFY(!window->Core()->IsBatchRunning());
        // The list shows the new addresses as they landed.
        std::set<std::string> listed;
        for (int k = 0; k < window->Ui().ListItemCount(); ++k)
            listed.insert(window->Ui().ListCellText(k, 2));
        QVERIFY(listed == m_site->PlannedAddresses());

        // The next search finds every camera at an address of the range, its own MAC and all.
        Search(*window);
        QCOMPARE(window->Ui().ListItemCount(), kSiteCameraCount);
        std::set<std::string> found;
        std::set<std::string> macs;
        for (int k = 0; k < window->Ui().ListItemCount(); ++k) {
            found.insert(window->Ui().ListCellText(k, 2));
            macs.insert(SiteLan::MacKey(window->Ui().ListCellText(k, 4)));
        }
        QVERIFY(found == m_site->PlannedAddresses());
        QCOMPARE(static_cast<int>(macs.size()), kSiteCameraCount);

        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        window.reset();
        QCOMPARE(m_site->AddressesAndRoutes(), before);
    }

  private:
    static void Search(CTr_g2_ip_searchDlg& window) {
        QTest::mouseClick(window.Control(IDC_SEARCH), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Control(IDC_SEARCH)->isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(window.Control(IDC_SEARCH)->isEnabled(), 120000);
    }

    std::unique_ptr<SiteLan> m_site;
    int m_home = -1;
    // The person who reads and answers the window's boxes.
    BoxAnswerer m_boxes;
};

QTEST_MAIN(SiteWindowTest)
#include "MainDialogSite_test.moc"
