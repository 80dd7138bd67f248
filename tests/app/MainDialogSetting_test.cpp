// The window during a setting on a simulated camera LAN: it repaints and shows the progress,
// and Close waits for the setting to finish, then the window closes with no thread left.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/IpAddressEdit.h"
#include "app/MainDialog.h"
#include "app/Resource.h"
#include "support/BoxAnswerer.h"
#include "support/TestLan.h"

namespace {

// Every thread of the process by its id, with its name.
std::map<std::string, std::string> Threads() {
    std::map<std::string, std::string> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads[entry.path().filename().string()] = name;
    }
    return threads;
}

// The threads of now that were not there before, as "id name" lines.
std::string NewThreads(const std::map<std::string, std::string>& before) {
    std::string lines;
    for (const auto& [id, name] : Threads())
        if (!before.contains(id)) lines.append(id).append(" ").append(name).append("\n");
    return lines;
}

}  // namespace

class SettingCloseTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        const std::string missing = TestLan::MissingCapability();
        if (!missing.empty()) QSKIP(missing.c_str());
        m_lan = std::make_unique<TestLan>(
            TestLan::UniqueName("wclose"),
            std::vector<std::string>{"model=TR-Y81 mac=02:00:00:00:00:31 ip=10.77.0.31 "
                                     "gw=10.77.0.1 password=secret"});
        std::string error;
        QVERIFY2(m_lan->Up(&error), error.c_str());
        // The window and every thread it starts live on the camera LAN's PC side.
        m_home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        QVERIFY(m_home >= 0);
        QVERIFY(nt_test::EnterNetns(m_lan->PcNamespace()));
    }

    void cleanupTestCase() {
        if (m_home >= 0) {
            setns(m_home, CLONE_NEWNET);
            close(m_home);
        }
        m_lan.reset();
    }

    void closeDuringASettingWaitsForIt() {
        auto window = std::make_unique<CTr_g2_ip_searchDlg>();
        window->OnInitDialog();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The camera as a search lists it.
        CAMERA_INFO& camera = window->m_cameraTable.m_cameraTable[0];
        CopyText(camera.szModel, "TR-Y81");
        SetCameraIp(camera, 0x0A4D001Fu);  // 10.77.0.31
        SetCameraMac(camera, {0x02, 0x00, 0x00, 0x00, 0x00, 0x31});
        camera.nPrefixLen = 24;
        camera.dwIfIndex = if_nametoindex("pc0");
        camera.nValid.store(1);
        window->m_cameraTable.m_nCameraCount = 1;
        window->Ui().ListInsertItem(0, "001");
        window->Ui().ListSetCellText(0, 2, "10.77.0.31");
        window->ListControl()->topLevelItem(0)->setSelected(true);
        qobject_cast<QLineEdit*>(window->Control(IDC_PASSWORD))->setText(QStringLiteral("secret"));
        qobject_cast<IpAddressEdit*>(window->Control(IDC_IPADDRESS))->setValue(0x0A4D0050);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_SUBNETMASK))->setValue(0xFFFFFF00);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_GATEWAY))->setValue(0x0A4D0001);

        const QImage before = window->grab().toImage();
        // The toolkit draws with a pool of its own, whose threads come and go with the drawing;
        // it is emptied before each count, so the counts are of the program's threads.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        const auto threadsBefore = Threads();
        QSignalSpy finished(window.get(), &QDialog::finished);
        m_boxes.Answer(QMessageBox::Ok);  // the confirmation
        QTest::mouseClick(window->Control(IDC_SETTING), Qt::LeftButton);

        // The window thread is free: the status line moves and the window paints it.
        auto* status = qobject_cast<QLabel*>(window->Control(IDC_STATUS));
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Setting 2 of 5 ..."), 15000);
        QVERIFY(window->grab().toImage() != before);
        QVERIFY(!window->Control(IDC_SEARCH)->isEnabled());
        QVERIFY(!window->Control(IDC_SETTING)->isEnabled());
        QVERIFY(!window->Control(IDC_LIST)->isEnabled());
        QVERIFY(!window->Control(IDC_CANCEL_SEARCH)->isEnabled());

        // Close: the window stays until the setting has finished its writes.
        window->close();
        QVERIFY(window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!window->Core()->IsSettingRunning());

        int writes = 0;
        for (const auto& e : m_lan->RecordEntries("http"))
            if (e.data.find("?network.") != std::string::npos &&
                e.data.find('=') < e.data.find(" HTTP"))
                ++writes;
        QCOMPARE(writes, 5);
        QCOMPARE(m_lan->RecordEntries("restart").size(), std::size_t{1});
        // The wait for the camera ended with the close; no box came and no thread is left.
        QVERIFY(m_boxes.Take().size() == 1);
        // A thread of the pool that has just been let go may take a moment to be gone.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        QTRY_VERIFY2_WITH_TIMEOUT(NewThreads(threadsBefore).empty(),
                                  NewThreads(threadsBefore).c_str(), 5000);
    }

  private:
    std::unique_ptr<TestLan> m_lan;
    int m_home = -1;

  private:
    // The person who reads and answers the window's boxes.
    BoxAnswerer m_boxes;
};

QTEST_MAIN(SettingCloseTest)
#include "MainDialogSetting_test.moc"
