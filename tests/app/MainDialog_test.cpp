// What the main window does with the user's input, its closing paths, its layout on resizing,
// the start-up failures and the port the search threads use.
#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/App.h"
#include "app/IpAddressEdit.h"
#include "app/Resource.h"
#include "res/Texts.h"
#include "support/BoxAnswerer.h"
#include "support/FakeSocketLibrary.h"
#include "support/WindowUnderTest.h"

namespace {

void ShowAndActivate(QWidget* window) {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Puts one camera row into the table and the list, as a search would.
bool WriteFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("help\n") == 5;
}

void AddCamera(CTr_g2_ip_searchDlg& dialog, int row, const char* model, const char* ip,
               const char* mac) {
    CAMERA_INFO& camera = dialog.m_cameraTable.m_cameraTable[row];
    CopyText(camera.szModel, model);
    SetCameraIp(camera, ParseIpv4(ip).value_or(0));
    SetCameraMac(camera, ParseMac(mac).value_or(MacAddress{}));
    camera.nPrefixLen = 24;
    camera.dwIfIndex = 4;  // the window's second interface
    camera.nValid.store(1);
    dialog.m_cameraTable.m_nCameraCount = row + 1;
    dialog.Ui().ListInsertItem(row,
                               QStringLiteral("%1").arg(row + 1, 3, 10, QChar(u'0')).toStdString());
    for (int column = 1; column < 8; ++column)
        dialog.Ui().ListSetCellText(row, column, column == 1 ? model : column == 2 ? ip : "");
}

}  // namespace

class WindowBehaviourTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { m_boxes.Take(); }

    // The longest status texts keep every line inside the status area.
    void statusTextFitsItsArea_data() {
        QTest::addColumn<int>("lang");
        QTest::newRow("English warning") << LANG_ENGLISH;
        QTest::newRow("Japanese warning") << LANG_JAPANESE;
    }
    void statusTextFitsItsArea() {
        QFETCH(int, lang);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        auto* status = qobject_cast<QLabel*>(window->Control(IDC_STATUS));
        window->Ui().SetControlText(IDC_STATUS, Text(TXT_VERSION_FAILED, lang));
        const QRect area = status->contentsRect();
        const QRect needed = status->fontMetrics().boundingRect(
            area, static_cast<int>(status->alignment()) | Qt::TextWordWrap, status->text());
        QVERIFY2(needed.height() <= area.height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(needed.height()).arg(area.height())));
        // A short text goes back to the dialog's own size.
        window->Ui().SetControlText(IDC_STATUS, DetectedText(3, lang));
        QCOMPARE(status->font().pixelSize(), window->font().pixelSize());
        window->hide();
    }

    // Enter and Escape go nowhere, whatever control has the focus.
    void enterAndEscapeAreSwallowed_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<int>("key");
        for (const auto& [id, name] :
             {std::pair{IDC_PASSWORD, "password"}, std::pair{IDC_IPADDRESS, "address"},
              std::pair{IDC_LIST, "list"}, std::pair{IDC_SETTING, "Setting button"}}) {
            QTest::addRow("%s Enter", name) << id << int(Qt::Key_Return);
            QTest::addRow("%s keypad Enter", name) << id << int(Qt::Key_Enter);
            QTest::addRow("%s Escape", name) << id << int(Qt::Key_Escape);
        }
    }
    void enterAndEscapeAreSwallowed() {
        QFETCH(int, controlId);
        QFETCH(int, key);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        QWidget* control = window->Control(controlId);
        control->setFocus();
        QWidget* target = window->focusWidget();
        QVERIFY(target != nullptr);
        QVERIFY(target == control || control->isAncestorOf(target));

        std::vector<std::unique_ptr<QSignalSpy>> clicks;
        for (int id : {IDC_SEARCH, IDC_SETTING, IDOK})
            clicks.push_back(std::make_unique<QSignalSpy>(
                qobject_cast<QAbstractButton*>(window->Control(id)), &QAbstractButton::clicked));
        QSignalSpy finished(window.dialog.get(), &QDialog::finished);
        QTest::keyClick(target, Qt::Key(key));
        QCoreApplication::processEvents();

        QVERIFY(window->isVisible());
        QCOMPARE(finished.count(), 0);
        for (const auto& spy : clicks) QCOMPARE(spy->count(), 0);
        QCOMPARE(window.net.addressReads, 0);
        QVERIFY(!window->Core()->IsSearching());
        QVERIFY(m_boxes.Take().empty());
        window->hide();
    }

    // Each way of closing runs OnOK once: interface table first, then the fields, then the end.
    void everyClosingPathRunsOnOkOnce_data() {
        QTest::addColumn<int>("path");
        QTest::newRow("Close button") << 0;
        QTest::newRow("close box / Alt+F4 (close event)") << 1;
        QTest::newRow("reject") << 2;
        QTest::newRow("accept") << 3;
        QTest::newRow("window menu Close") << 4;
    }
    void everyClosingPathRunsOnOkOnce() {
        QFETCH(int, path);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        auto* address = qobject_cast<IpAddressEdit*>(window->Control(IDC_IPADDRESS));
        address->setValue(0xC0A80014);
        QSignalSpy finished(window.dialog.get(), &QDialog::finished);
        switch (path) {
            case 0:
                QTest::mouseClick(window->Control(IDOK), Qt::LeftButton);
                break;
            case 1:
                QVERIFY(window->close());
                break;
            case 2:
                window->reject();
                break;
            case 3:
                window->accept();
                break;
            case 4:
                window->OnSysCommand(SC_CLOSE);
                break;
        }
        QCoreApplication::processEvents();
        QVERIFY(!window->isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(window.net.addressReads, 1);
        QCOMPARE(window.net.flushes, (std::vector<std::uint32_t>{3, 4}));
        QCOMPARE(window->m_dwIpAddress, 0xC0A80014u);
        QVERIFY(window->Ui().IsClosing());

        // A second attempt finds the window closed already.
        window->close();
        window->reject();
        window->OnOK();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(window.net.addressReads, 1);
        QCOMPARE(window.net.flushes.size(), std::size_t{2});
    }

    // Close while a box is open: the box goes and the window closes as usual, whether the box
    // came from the window's own thread (a refusal of Setting) or from a search thread (a
    // camera that could not be reached). While it is open, the rest of the window takes no
    // input.
    void closeWorksWhileABoxIsOpen_data() {
        QTest::addColumn<bool>("fromWorker");
        QTest::addColumn<int>("path");
        QTest::newRow("window thread, Close button") << false << 0;
        QTest::newRow("window thread, close event") << false << 1;
        QTest::newRow("search thread, Close button") << true << 0;
        QTest::newRow("search thread, close event") << true << 1;
    }
    void closeWorksWhileABoxIsOpen() {
        QFETCH(bool, fromWorker);
        QFETCH(int, path);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        QSignalSpy finished(window.dialog.get(), &QDialog::finished);
        std::atomic<int> workerAnswer{0};
        std::thread worker;
        bool settingReturned = false;
        QTimer::singleShot(0, window.dialog.get(), [&] {
            if (fromWorker) {
                worker = std::thread([&] {
                    workerAnswer =
                        window->Ui().ShowMessageBox("Connect Error", "Nalder Tarvex", MB_OK);
                });
            } else {
                // No camera selected: the refusal's box opens on the window's thread.
                window->OnSetting();
                settingReturned = true;
            }
        });
        // The box's own event loop runs the user's part: a click on Search, then Close.
        bool acted = false;
        bool searchBlocked = false;
        QTimer user;
        user.setInterval(10);
        connect(&user, &QTimer::timeout, window.dialog.get(), [&] {
            if (acted || BoxAnswerer::OpenBoxes().size() != 1) return;
            acted = true;
            QTest::mouseClick(window->Control(IDC_SEARCH), Qt::LeftButton);
            searchBlocked = window.net.addressReads == 0 && !window->Core()->IsSearching();
            if (path == 0)
                QTest::mouseClick(window->Control(IDOK), Qt::LeftButton);
            else
                window->close();
        });
        user.start();
        QTRY_VERIFY_WITH_TIMEOUT(acted, 10000);
        QVERIFY(searchBlocked);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(BoxAnswerer::OpenBoxes().size(), std::size_t{0});
        QVERIFY(!window->isVisible());
        QCOMPARE(window.net.addressReads, 1);
        if (fromWorker) {
            // The thread that waited for the box is let go: by the closing port (OK) or by the
            // box it closed (Cancel), whichever it sees first.
            worker.join();
            QVERIFY(workerAnswer.load() == IDOK || workerAnswer.load() == IDCANCEL);
        } else {
            QTRY_VERIFY(settingReturned);
        }
        m_boxes.Take();
    }

    void passwordFollowsEveryKeystroke() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        auto* edit = qobject_cast<QLineEdit*>(window->Control(IDC_PASSWORD));
        edit->setFocus();
        std::string typed;
        for (const char c : std::string("pa$s 9")) {
            QTest::keyClick(edit, c);
            typed += c;
            QCOMPARE(window->m_strPassword, typed);
        }
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(window->m_strPassword, std::string("pa$s "));
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(window->m_strPassword, std::string("a$s "));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(window->m_strPassword, std::string());
        // The edit's text is what the search reads.
        QTest::keyClicks(edit, "admin1");
        QCOMPARE(window->Ui().ControlText(IDC_PASSWORD), std::string("admin1"));
        window->hide();
    }

    // The right-hand column follows the right edge; the list and the hint line stretch. The
    // expected places come from the layout as drawn: 635 x 271 dialog units and the controls'
    // rectangles in dialog units, at 6 x 13 pixels per 4 x 8 units, rounded to nearest.
    void resizeLayout_data() {
        QTest::addColumn<QSize>("client");
        QTest::newRow("1200 x 600") << QSize(1200, 600);
        QTest::newRow("969 x 500") << QSize(969, 500);
        QTest::newRow("1000 x 520") << QSize(1000, 520);
    }
    void resizeLayout() {
        QFETCH(QSize, client);
        const auto px = [](int units, int pixels, int per) {
            return static_cast<int>(std::lround(units * pixels / double(per)));
        };
        const auto drawn = [&](int x, int y, int w, int h) {
            return QRect(px(x, 6, 4), px(y, 13, 8), px(w, 6, 4), px(h, 13, 8));
        };
        const QSize drawnClient(px(635, 6, 4), px(271, 13, 8));
        // Labels keep their places; their widths follow their texts.
        const struct {
            int id;
            int x, y, w, h;  // dialog units
            bool label;
        } column[] = {{IDC_SEARCH, 512, 17, 42, 14, false},
                      {IDC_CANCEL_SEARCH, 567, 17, 40, 14, false},
                      {IDC_PASSWORD_LABEL, 528, 35, 51, 8, true},
                      {IDC_PASSWORD, 527, 47, 62, 14, false},
                      {IDC_IP_LABEL, 513, 68, 112, 8, true},
                      {IDC_IPADDRESS, 512, 79, 113, 15, false},
                      {IDC_MASK_LABEL, 513, 100, 112, 8, true},
                      {IDC_SUBNETMASK, 512, 112, 113, 15, false},
                      {IDC_GATEWAY_LABEL, 513, 134, 112, 8, true},
                      {IDC_GATEWAY, 512, 145, 113, 15, false},
                      {IDC_SETTING, 512, 170, 50, 14, false},
                      {IDC_STATUS, 513, 190, 112, 36, false},
                      {IDOK, 543, 232, 50, 14, false}};
        const QRect list = drawn(13, 18, 490, 241);

        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        window->resize(client);
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), client);
        const int grownX = client.width() - drawnClient.width();
        const int grownY = client.height() - drawnClient.height();
        QCOMPARE(window->Control(IDC_LIST)->geometry(), list.adjusted(0, 0, grownX, grownY));
        // The hint line fills the bottom 19 pixels and ends one pixel past the list's right edge.
        QCOMPARE(window->Control(IDC_HINT)->geometry(),
                 QRect(list.x(), client.height() - 19, list.width() + grownX + 1, 19));
        for (const auto& entry : column) {
            const QRect expected = drawn(entry.x, entry.y, entry.w, entry.h).translated(grownX, 0);
            const QRect actual = window->Control(entry.id)->geometry();
            if (entry.label) {
                QCOMPARE(actual.topLeft(), expected.topLeft());
            } else {
                QCOMPARE(actual, expected);
            }
        }
        window->hide();
    }

    // The frame never gets smaller than 969 x 478, whatever frame the desktop draws.
    void minimumFrameSize() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        window->resize(100, 100);
        QCoreApplication::processEvents();
        const QSize extra = window->frameGeometry().size() - window->geometry().size();
        if (extra.width() <= 0 && extra.height() <= 0) {
            // No frame from the platform: the classic frame of 16 x 38 is assumed.
            QCOMPARE(window->size(), QSize(953, 440));
        } else {
            QCOMPARE(window->frameGeometry().size(), QSize(969, 478));
        }
        // Larger sizes are free.
        window->resize(1100, 700);
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), QSize(1100, 700));
        window->hide();
    }

    void socketStartupFailures_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("message");
        QTest::newRow("start-up fails")
            << int(FakeSocketLibrary::Behaviour::Fail) << U("Can not Initialized WinSock.");
        QTest::newRow("other version") << int(FakeSocketLibrary::Behaviour::WrongVersion)
                                       << U("Can not allowed WinSock Version.");
    }
    void socketStartupFailures() {
        QFETCH(int, behaviour);
        QFETCH(QString, message);
        FakeSocketLibrary sockets(static_cast<FakeSocketLibrary::Behaviour>(behaviour));
        WindowUnderTest window(false, &sockets);
        m_boxes.Answer(QMessageBox::Ok);
        QVERIFY(!window->OnInitDialog());
        const auto shown = m_boxes.Take();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].caption, U("Nalder Tarvex"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // A library started at another version is cleaned up again; one that failed is not.
        QCOMPARE(sockets.startups, 1);
        QCOMPARE(sockets.cleanups,
                 behaviour == int(FakeSocketLibrary::Behaviour::WrongVersion) ? 1 : 0);

        // The window keeps the layout's own texts, a list without columns and no status.
        QCOMPARE(window->windowTitle(), U("Nalder IP Camera Utility"));
        const QMap<int, QString> texts = {
            {IDOK, U("Close")},
            {IDC_SEARCH, U("Search")},
            {IDC_CANCEL_SEARCH, U("Cancel")},
            {IDC_IP_LABEL, U("IP address")},
            {IDC_MASK_LABEL, U("Subnet mask")},
            {IDC_GATEWAY_LABEL, U("Default gateway")},
            {IDC_SETTING, U("Setting")},
            {IDC_STATUS, QString()},
            {IDC_HINT, U("*[CTRL+C]: Copy the contents of a list to a clipboard by CSV format.")}};
        for (auto it = texts.begin(); it != texts.end(); ++it)
            QCOMPARE(QString::fromStdString(window->Ui().ControlText(it.key())), it.value());
        QCOMPARE(window->ListControl()->columnCount(), 0);
        QCOMPARE(window->Ui().ListColumnCount(), 0);
        QVERIFY(window->ListControl()->selectionMode() != QAbstractItemView::SingleSelection);
        // The menu entries and the icon came before the failure.
        QCOMPARE(window->WindowMenu()->actions().last()->data().toUInt(), unsigned(IDM_ABOUTBOX));
        QVERIFY(!window->windowIcon().isNull());
    }

    void applicationStartupFailureOpensNoWindow() {
        FakeSocketLibrary sockets(FakeSocketLibrary::Behaviour::Fail);
        m_boxes.Answer(QMessageBox::Ok);
        CTr_g2_ip_searchApp app(sockets);
        QVERIFY(!app.InitInstance());
        const auto shown = m_boxes.Take();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].text, U("Windows sockets initialization failed."));
        QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY(qobject_cast<CTr_g2_ip_searchDlg*>(widget) == nullptr);
    }

    void helpFilePresentOpensIt() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        const std::string path = CTr_g2_ip_searchDlg::HelpFilePath(ProgramFilePath());
        { std::ofstream(path) << "help\n"; }
        QTest::keyClick(window.dialog.get(), Qt::Key_F1);
        std::remove(path.c_str());
        QCOMPARE(window.shell.textFiles, std::vector<std::string>{path});
        QVERIFY(m_boxes.Take().empty());
        window->hide();
    }

    // F1 in an installed layout: <prefix>/bin/program finds
    // <prefix>/share/doc/nalder-tarvex/programReadme.txt; a file beside the program wins.
    void helpFileInDocFolder_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("docFolder");
        QTest::addColumn<QString>("opened");
        QTest::newRow("doc folder only") << false << true << U("doc");
        QTest::newRow("beside and doc folder") << true << true << U("beside");
    }
    void helpFileInDocFolder() {
        QFETCH(bool, beside);
        QFETCH(bool, docFolder);
        QFETCH(QString, opened);
        const QFileInfo program(QString::fromStdString(ProgramFilePath()));
        const QString name = program.completeBaseName() + U("Readme.txt");
        const QString besidePath = program.absolutePath() + u'/' + name;
        const QString docDir =
            QDir::cleanPath(program.absolutePath() + U("/../share/doc/nalder-tarvex"));
        const QString docPath = docDir + u'/' + name;
        QVERIFY(!QFileInfo::exists(besidePath) && !QFileInfo::exists(docPath));
        QVERIFY(QDir().mkpath(docDir));
        if (beside) QVERIFY(WriteFile(besidePath));
        if (docFolder) QVERIFY(WriteFile(docPath));

        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        QTest::keyClick(window.dialog.get(), Qt::Key_F1);
        QFile::remove(besidePath);
        QFile::remove(docPath);
        QDir(QDir::cleanPath(program.absolutePath() + U("/../share"))).removeRecursively();

        const QString expected = opened == U("doc") ? docPath : besidePath;
        QCOMPARE(window.shell.textFiles, std::vector<std::string>{expected.toStdString()});
        QVERIFY(m_boxes.Take().empty());
        window->hide();
    }

    // Ctrl+C (with or without Shift) on the list copies the list as CSV; C alone does not.
    void copyShortcut_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("copies");
        QTest::newRow("Ctrl+C") << int(Qt::ControlModifier) << int(Qt::Key_C) << true;
        QTest::newRow("Ctrl+Shift+C")
            << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_C) << true;
        QTest::newRow("C") << int(Qt::NoModifier) << int(Qt::Key_C) << false;
        QTest::newRow("Ctrl+X") << int(Qt::ControlModifier) << int(Qt::Key_X) << false;
    }
    void copyShortcut() {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(bool, copies);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        window->ListControl()->setFocus();
        QTest::keyClick(window->ListControl(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!copies) {
            QVERIFY(window.clipboard.texts.empty());
        } else {
            QCOMPARE(window.clipboard.texts.size(), std::size_t{1});
            const std::string& csv = window.clipboard.texts[0];
            QVERIFY(csv.rfind("\"No.\",\"Model\",\"IP Address\"", 0) == 0);
            QVERIFY(csv.find("\r\n\"001\",\"TR-S54\",\"192.168.0.20\"") != std::string::npos);
            QVERIFY(csv.size() >= 2 && csv.compare(csv.size() - 2, 2, "\r\n") == 0);
        }
        window->hide();
    }

    // A header click sorts the table and rewrites the list; the numbers stay in place.
    void headerClickSorts() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCamera(*window, 0, "TR-S54", "192.168.0.30", "02-11-22-aa-bb-01");
        AddCamera(*window, 1, "TR-S54", "192.168.0.4", "02-11-22-aa-bb-02");
        // As after a search: the sort states are 0 (before the first search they are -1 and a
        // click only refreshes).
        QHeaderView* header = window->ListControl()->header();
        const auto click = [&](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + 20, header->height() / 2));
        };
        click(2);
        QCOMPARE(window->ListControl()->topLevelItem(0)->text(2), U("192.168.0.30"));
        QCOMPARE(window->m_cameraTable.m_nSortIp, -1);
        window->m_cameraTable.m_nSortIp = 0;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + 20, header->height() / 2));
        QCOMPARE(window->ListControl()->topLevelItem(0)->text(2), U("192.168.0.4"));
        QCOMPARE(window->ListControl()->topLevelItem(1)->text(2), U("192.168.0.30"));
        QCOMPARE(window->ListControl()->topLevelItem(0)->text(0), U("001"));
        QCOMPARE(window->m_cameraTable.m_nSortIp, 1);
        window->hide();
    }

    // The popup's first item and the double click both open the selected camera's page; a sort
    // entry for each column follows it.
    void contextMenuOpensTheWebPage() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        // The interfaces, as a search takes them: one started and cancelled at once, its calls
        // to the window run by the event loop until its worker has ended.
        window->Core()->StartSearch(SearchRequest{});
        window->Core()->CancelSearch();
        std::atomic<bool> searchEnded{false};
        std::thread waiter([&] {
            window->Core()->WaitForSearchEnd();
            searchEnded.store(true);
        });
        QTRY_VERIFY(searchEnded.load());
        waiter.join();
        window.net.created.clear();
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        window->ListControl()->topLevelItem(0)->setSelected(true);
        QStringList items;
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr) return;
            for (QAction* action : popup->actions()) items << action->text();
            QTest::mouseClick(popup, Qt::LeftButton, {},
                              popup->actionGeometry(popup->actions().first()).center());
        });
        window->OnListRightClick();
        QCOMPARE(items, (QStringList{U("Open IE"), QString(), U("Sort by Model"),
                                     U("Sort by IP Address"), U("Sort by Subnet Mask"),
                                     U("Sort by MAC Address"), U("Sort by Default Gateway"),
                                     U("Sort by IP Setting"), U("Sort by Version")}));
        QCOMPARE(window.shell.webPages,
                 std::vector<std::string>{"192.168.0.20/cgi-bin/s54viewing.cgi?s54monitor.html"});
        // The camera's static ARP entry went to its own interface before the browser started.
        QCOMPARE(window.net.created.size(), std::size_t{1});
        QCOMPARE(window.net.created[0].dwIndex, 4u);
        QCOMPARE(window.net.created[0].dwAddr, FakeNetTables::Address(192, 168, 0, 20));
        QCOMPARE(window.net.created[0].bPhysAddr[5], std::uint8_t{0xcc});

        const QRect line =
            window->ListControl()->visualItemRect(window->ListControl()->topLevelItem(0));
        QTest::mouseDClick(window->ListControl()->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(window.shell.webPages.size(), std::size_t{2});
        window->hide();
    }

    // Setting reads the address fields first; with no camera selected it says so.
    void settingReadsTheFields() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        qobject_cast<IpAddressEdit*>(window->Control(IDC_IPADDRESS))->setValue(0xC0A80014);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_SUBNETMASK))->setValue(0xFFFFFF00);
        qobject_cast<IpAddressEdit*>(window->Control(IDC_GATEWAY))->setValue(0xC0A80001);
        m_boxes.Answer(QMessageBox::Ok);
        QTest::mouseClick(window->Control(IDC_SETTING), Qt::LeftButton);
        QCOMPARE(window->m_dwIpAddress, 0xC0A80014u);
        QCOMPARE(window->m_dwSubnetMask, 0xFFFFFF00u);
        QCOMPARE(window->m_dwGateway, 0xC0A80001u);
        const auto shown = m_boxes.Take();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].text, U("Please choose camera."));
        window->hide();
    }

    void cancelOnlySetsTheFlag() {
        WindowUnderTest window;
        window->Control(IDC_CANCEL_SEARCH)->setEnabled(true);
        QTest::mouseClick(window->Control(IDC_CANCEL_SEARCH), Qt::LeftButton);
        QVERIFY(window->Core()->SearchCancelled());
        QVERIFY(!window->Core()->IsSearching());
        QCOMPARE(window.net.addressReads, 0);
    }

    // Calls from a worker run on the window thread.
    void portCallsFromAWorkerLandOnTheWindowThread() {
        WindowUnderTest window;
        QThread* windowThread = QThread::currentThread();
        QThread* insertedOn = nullptr;
        connect(
            window->ListControl()->model(), &QAbstractItemModel::rowsInserted,
            window->ListControl(), [&] { insertedOn = QThread::currentThread(); },
            Qt::DirectConnection);
        std::atomic<bool> finished{false};
        std::string status;
        std::string cell;
        int count = -1;
        std::thread worker([&] {
            UiPort& ui = window->Ui();
            ui.ListInsertItem(5, "001");
            ui.ListSetCellText(0, 1, "TR-S54");
            cell = ui.ListCellText(0, 1);
            count = ui.ListItemCount();
            ui.SetControlText(IDC_STATUS, "Detected 1 product.");
            ui.EnableControl(IDC_SEARCH, false);
            status = ui.ControlText(IDC_STATUS);
            finished = true;
        });
        QTRY_VERIFY(finished.load());
        worker.join();
        QCOMPARE(insertedOn, windowThread);
        QCOMPARE(cell, std::string("TR-S54"));
        QCOMPARE(count, 1);
        QCOMPARE(status, std::string("Detected 1 product."));
        QVERIFY(!window->Control(IDC_SEARCH)->isEnabled());
        QCOMPARE(window->ListControl()->topLevelItem(0)->text(0), U("001"));
        // Cells of the new line take their column's alignment.
        QCOMPARE(Qt::Alignment(window->ListControl()->topLevelItem(0)->textAlignment(7)) &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
    }

    // Closing releases a worker that waits for the window thread, without running its box.
    void closingReleasesABlockedWorker() {
        WindowUnderTest window;
        std::atomic<int> answer{0};
        std::thread worker(
            [&] { answer = window->Ui().ShowMessageBox("Connect Error", "Nalder Tarvex", MB_OK); });
        // The window thread processes no events here, so the call stays pending.
        while (window->Ui().PendingCallCount() == 0 && answer.load() == 0)
            std::this_thread::yield();
        window->Ui().BeginClosing();
        worker.join();
        QCOMPARE(answer.load(), IDOK);
        QCoreApplication::processEvents();
        QVERIFY(m_boxes.Take().empty());

        // Later calls from other threads return at once with neutral results.
        std::string text = "x";
        int selected = 0;
        int box = 0;
        std::thread late([&] {
            text = window->Ui().ControlText(IDC_STATUS);
            selected = window->Ui().ListFirstSelected();
            box = window->Ui().ShowMessageBox("x", "y", MB_OKCANCEL);
        });
        late.join();
        QCOMPARE(text, std::string());
        QCOMPARE(selected, -1);
        QCOMPARE(box, IDOK);
        // The window thread itself still reaches its controls.
        QVERIFY(!window->Ui().ControlText(IDC_STATUS).empty());
    }

    // Enter on a camera of the list opens its page, as a double click does; the window stays.
    void enterOnTheListOpensThePage() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        AddCamera(*window, 1, "TR-S54", "192.168.0.21", "02-11-22-aa-bb-cd");
        window->ListControl()->setFocus();
        // Home and End select, as the arrow keys do.
        QTest::keyClick(window->ListControl(), Qt::Key_Home);
        QCOMPARE(window->Ui().ListFirstSelected(), 0);
        QTest::keyClick(window->ListControl(), Qt::Key_End);
        QCOMPARE(window->Ui().ListFirstSelected(), 1);
        QSignalSpy finished(window.dialog.get(), &QDialog::finished);
        QTest::keyClick(window->ListControl(), Qt::Key_Return);
        QCOMPARE(window.shell.webPages,
                 std::vector<std::string>{"192.168.0.21/cgi-bin/s54viewing.cgi?s54monitor.html"});
        QTest::keyClick(window->ListControl(), Qt::Key_Enter);
        QCOMPARE(window.shell.webPages.size(), std::size_t{2});
        QVERIFY(window->isVisible());
        QCOMPARE(finished.count(), 0);
        window->hide();
    }

    // Shift+F10 and the menu key open the popup at the selected row, not at the mouse.
    void menuKeysOpenThePopupAtTheRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeysOpenThePopupAtTheRow() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        for (int row = 0; row < 3; ++row)
            AddCamera(*window, row, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        QTreeWidget* list = window->ListControl();
        list->topLevelItem(2)->setSelected(true);
        QCursor::setPos(window->mapToGlobal(QPoint(900, 420)));
        const QRect row = list->visualItemRect(list->topLevelItem(2));
        // The row's visible part: the list may be scrolled sideways.
        const QRect rowOnScreen(
            list->viewport()->mapToGlobal(row.intersected(list->viewport()->rect()).topLeft()),
            row.intersected(list->viewport()->rect()).size());
        QPoint shownAt(-1, -1);
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr) return;
            shownAt = popup->pos();
            popup->close();
        });
        list->setFocus();
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY2(shownAt.y() >= rowOnScreen.top() && shownAt.y() <= rowOnScreen.bottom() + 1 &&
                     shownAt.x() >= rowOnScreen.left() && shownAt.x() <= rowOnScreen.left() + 16,
                 qPrintable(QStringLiteral("popup at %1,%2, row %3,%4 %5x%6")
                                .arg(shownAt.x())
                                .arg(shownAt.y())
                                .arg(rowOnScreen.x())
                                .arg(rowOnScreen.y())
                                .arg(rowOnScreen.width())
                                .arg(rowOnScreen.height())));
        QVERIFY(window.shell.webPages.empty());
        window->hide();
    }

    // A sort entry of the popup sorts as the column's header click does.
    void popupSortEntrySortsLikeTheHeader() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCamera(*window, 0, "TR-S54", "192.168.0.30", "02-11-22-aa-bb-cc");
        AddCamera(*window, 1, "TR-A10", "192.168.0.20", "02-11-22-aa-bb-cd");
        window->ListControl()->topLevelItem(0)->setSelected(true);
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr) return;
            for (QAction* action : popup->actions()) {
                if (action->text() == U("Sort by IP Address"))
                    QTest::mouseClick(popup, Qt::LeftButton, {},
                                      popup->actionGeometry(action).center());
            }
        });
        window->m_cameraTable.m_nSortIp = 0;  // as after a search
        window->OnListMenuKey();
        QCOMPARE(window->m_cameraTable.m_nSortIp, 1);
        QCOMPARE(window->Ui().ListCellText(0, 2), std::string("192.168.0.20"));
        QCOMPARE(window->Ui().ListCellText(0, 0), std::string("001"));
        QVERIFY(window.shell.webPages.empty());
        window->hide();
    }

    // Ctrl+C says so in the status line, which goes back to its own text a few seconds later.
    void copySaysSoInTheStatusLine() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        AddCamera(*window, 1, "TR-S54", "192.168.0.21", "02-11-22-aa-bb-cd");
        window->Ui().SetControlText(IDC_STATUS, "Detected 2 products.");
        window->ListControl()->setFocus();
        QTest::keyClick(window->ListControl(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(window->Ui().ControlText(IDC_STATUS),
                 std::string("The list is copied: 2 cameras."));
        auto* timer = window->findChild<QTimer*>(QStringLiteral("copyNoticeTimer"));
        QVERIFY(timer != nullptr);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 4000);
        timer->start(0);
        QTRY_COMPARE(window->Ui().ControlText(IDC_STATUS), std::string("Detected 2 products."));
        // A clipboard another program holds: nothing is said.
        window.clipboard.available = false;
        QTest::keyClick(window->ListControl(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(window->Ui().ControlText(IDC_STATUS), std::string("Detected 2 products."));
        window->hide();
    }

    // A row is read as its camera: number, model, address, MAC.
    void rowIsReadAsItsCamera() {
        WindowUnderTest window;
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "");
        window->Ui().ListSetCellText(0, 4, "02-11-22-AA-BB-CC");
        QTreeWidgetItem* row = window->ListControl()->topLevelItem(0);
        QCOMPARE(row->data(0, Qt::AccessibleTextRole).toString(),
                 U("001: TR-S54, 192.168.0.20, 02-11-22-AA-BB-CC"));
    }

    // A status text longer than its area keeps the window's font, shows its start and is whole
    // in its tooltip and for the reader; the port reads the whole text back.
    void longStatusShowsItsStartAndIsReadWhole() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        auto* status = qobject_cast<QLabel*>(window->Control(IDC_STATUS));
        const std::string text =
            "接続されたインターフェースのうち %d 個は検索していません (最大 %d 個)。"
            "nalder-tarvex-cli search --interface NAME で検索できます。";
        window->Ui().SetControlText(IDC_STATUS, text + text);
        QCOMPARE(status->font().pixelSize(), window->font().pixelSize());
        QVERIFY2(status->text().endsWith(QChar(u'\u2026')), qPrintable(status->text()));
        QVERIFY(U((text + text).c_str()).startsWith(status->text().chopped(1)));
        QCOMPARE(status->toolTip(), U((text + text).c_str()));
        QCOMPARE(window->Ui().ControlText(IDC_STATUS), text + text);
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(status);
        QCOMPARE(reading->role(), QAccessible::StatusBar);
        QCOMPARE(reading->text(QAccessible::Name), U((text + text).c_str()));
        // A short one is shown whole, without a tooltip.
        window->Ui().SetControlText(IDC_STATUS, "Detected 2 products.");
        QCOMPARE(status->text(), U("Detected 2 products."));
        QVERIFY(status->toolTip().isEmpty());
        QCOMPARE(reading->text(QAccessible::Name), U("Detected 2 products."));
        window->hide();
    }

    // On a screen smaller than the window's smallest frame, the window opens within the screen
    // and may be made no smaller than the screen.
    void aSmallScreenHoldsTheWindow() {
        QScreen* small = nullptr;
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == U("SmallScreen")) small = screen;
        }
        if (small == nullptr) QSKIP("the test's offscreen desktop has no small screen");
        WindowUnderTest window;
        window->setScreen(small);
        window->move(small->geometry().topLeft());
        ShowAndActivate(window.dialog.get());
        QCoreApplication::processEvents();
        const QRect area = small->availableGeometry();
        QVERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
        const QSize extra = window->frameGeometry().size() - window->geometry().size();
        QCOMPARE(window->minimumSize(), QSize(800, 400) - extra);
        window->hide();
    }

    // The Version column grows to its longest value and never shrinks; headers that do not fit
    // end in an ellipsis.
    void versionColumnFitsItsLongestValue() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        QHeaderView* header = window->ListControl()->header();
        QCOMPARE(header->textElideMode(), Qt::ElideRight);
        const int drawn = header->sectionSize(7);
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        window->Ui().ListSetCellText(0, 7, "1");
        window->Ui().ListFitColumn(7);
        QCOMPARE(header->sectionSize(7), drawn);
        const QString longest = U("10.20.30.40 / 11.21.31.41 / 12.22.32.42");
        window->Ui().ListSetCellText(0, 7, longest.toStdString());
        window->Ui().ListFitColumn(7);
        QVERIFY(header->sectionSize(7) >
                window->ListControl()->fontMetrics().horizontalAdvance(longest));
        window->hide();
    }

    // A focused button that is disabled hands the focus to the next enabled control.
    void aDisabledButtonHandsTheFocusOn() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        window->Control(IDC_SEARCH)->setFocus();
        window->Ui().EnableControl(IDC_SEARCH, false);
        QCOMPARE(window->focusWidget(), window->Control(IDC_PASSWORD));
        window->Control(IDC_SETTING)->setFocus();
        window->Ui().EnableControl(IDC_SETTING, false);
        QCOMPARE(window->focusWidget(), window->Control(IDOK));
        window->hide();
    }

    // The end of a run puts the focus on the list, on its selected camera or else its first.
    void focusGoesBackToTheList() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCamera(*window, 0, "TR-S54", "192.168.0.20", "02-11-22-aa-bb-cc");
        AddCamera(*window, 1, "TR-S54", "192.168.0.21", "02-11-22-aa-bb-cd");
        window->Control(IDOK)->setFocus();
        window->Ui().FocusList();
        QCOMPARE(window->focusWidget(), static_cast<QWidget*>(window->ListControl()));
        QCOMPARE(window->ListControl()->currentItem(), window->ListControl()->topLevelItem(0));
        QCOMPARE(window->Ui().ListFirstSelected(), -1);
        window->ListControl()->topLevelItem(1)->setSelected(true);
        window->Control(IDOK)->setFocus();
        window->Ui().FocusList();
        QCOMPARE(window->ListControl()->currentItem(), window->ListControl()->topLevelItem(1));
        QCOMPARE(window->Ui().ListFirstSelected(), 1);
        window->hide();
    }

  private:
    // The person who reads and answers the window's boxes.
    BoxAnswerer m_boxes;
};

QTEST_MAIN(WindowBehaviourTest)
#include "MainDialog_test.moc"
