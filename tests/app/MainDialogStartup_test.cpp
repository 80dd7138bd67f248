// The main window after start-up, in the language the test's locale gives (NT_EXPECT_LANG is
// "en" or "ja"; LANG and LC_ALL are set to match).
#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "app/AboutDialog.h"
#include "app/IpAddressEdit.h"
#include "app/Resource.h"
#include "support/BoxAnswerer.h"
#include "support/WindowUnderTest.h"

namespace {

// Starts the main window afresh in each test and compares what it shows before any search (texts,
// columns, places, tab order, menu, About and help boxes) with values written out here. A function
// ending in _data only fills a table; Qt Test then runs its namesake once per row, with a window
// of its own each time. The expected language comes from NT_EXPECT_LANG alone: exactly "ja" means
// Japanese, and another value or none means English. One box answerer serves all the tests, so
// init empties it before each run.
bool ExpectJapanese() {
    return qEnvironmentVariable("NT_EXPECT_LANG") == QStringLiteral("ja");
}

// The expected text: English or Japanese as the locale of the run asks.
QString E(const char* english, const char* japanese) {
    // The choice is made at run time, so one build serves both locales: with NT_EXPECT_LANG=ja,
    // E("Search", "検索") gives the second text, otherwise the first.
    return U(ExpectJapanese() ? japanese : english);
}

// Labels and buttons have no common base with text(), so the casts are tried in turn. Any other
// widget, or a null one, gives an empty string, so a data row for another kind of control would be
// compared with that.
QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    return QString();
}

}  // namespace

// Qt Test finds the tests through the private slots and runs them in the order of declaration; a
// test declared outside that section would not run.
class WindowStartupTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every test function and every data row, so a box recorded by an earlier one
    // cannot enter the counts taken later.
    void init() { m_boxes.Take(); }

    void languageFollowsTheLocale() {
        WindowUnderTest window;
        QCOMPARE(window->m_nLang, ExpectJapanese() ? 1 : 0);
        QCOMPARE(window->windowTitle(), U("Nalder Tarvex"));
        // Start-up itself must raise no box, which is checked before anything else is done to the
        // window.
        QVERIFY(m_boxes.Take().empty());
    }

    void controlTexts_data() {
        // The column names and types here must match the QFETCH lines of the test; a mismatch
        // shows up only when the test runs.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Close") << IDOK << E("Close", "閉じる");
        QTest::newRow("Search") << IDC_SEARCH << E("Search", "検索");
        QTest::newRow("Cancel") << IDC_CANCEL_SEARCH << E("Cancel", "中断");
        // This label reads the same in both languages, so it has one expected text.
        QTest::newRow("password label") << IDC_PASSWORD_LABEL << U("admin password");
        QTest::newRow("IP label") << IDC_IP_LABEL << E("IP Address", "IPアドレス");
        QTest::newRow("mask label") << IDC_MASK_LABEL << E("Subnet Mask", "サブネットマスク");
        QTest::newRow("gateway label")
            << IDC_GATEWAY_LABEL << E("Default Gateway", "デフォルトゲートウェイ");
        QTest::newRow("Setting") << IDC_SETTING << E("Setting", "設定");
        QTest::newRow("status") << IDC_STATUS
                                << E("Please input admin password, and push the search button.",
                                     "admin passwordを入力して検索ボタンを押してください。");
        QTest::newRow("hint")
            << IDC_HINT
            << E("[CTRL+C]: The contents of a list are changed into CSV and it copies to a "
                 "clipboard.",
                 "[CTRL+C]: リストの内容をCSV形式でクリップボードにコピーします。");
    }
    void controlTexts() {
        QFETCH(int, id);
        QFETCH(QString, expected);
        WindowUnderTest window;
        QCOMPARE(TextOf(window->Control(id)), expected);
        // The port reads the same text back.
        QCOMPARE(QString::fromStdString(window->Ui().ControlText(id)), expected);
    }

    void listColumns() {
        WindowUnderTest window;
        QTreeWidget* list = window->ListControl();
        // The headers are compared exactly, with the four spaces before Version, and stand in the
        // order of the column numbers, as do the widths below.
        const QStringList headers =
            ExpectJapanese() ? QStringList{U("No."),         U("機種名"),
                                           U("IPアドレス"),  U("サブネットマスク"),
                                           U("MACアドレス"), U("デフォルトゲートウェイ"),
                                           U("IP設定"),      U("    バージョン")}
                             : QStringList{U("No."),         U("Model"),       U("IP Address"),
                                           U("Subnet Mask"), U("MAC Address"), U("Default Gateway"),
                                           U("IP Setting"),  U("    Version")};
        const int widths[] = {40, 100, 100, 100, 100, 100, 100, 350};
        QCOMPARE(list->columnCount(), 8);
        QCOMPARE(window->Ui().ListColumnCount(), 8);
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(list->headerItem()->text(column), headers[column]);
            QCOMPARE(QString::fromStdString(window->Ui().ListHeaderText(column)), headers[column]);
            // The drawn width, or wider where an address or MAC would not fit it.
            QVERIFY(list->header()->sectionSize(column) >= widths[column]);
            // Columns 0, 1, 6 and 7 must have exactly the drawn width; only the address and MAC
            // columns, 2 to 5, may be wider.
            if (column < 2 || column > 5)
                QCOMPARE(list->header()->sectionSize(column), widths[column]);
            // Column 4 holds the MAC; the other columns checked with this text hold dotted
            // addresses. Digits such as 8 and 5 make a wide sample in the list's own font.
            const QString longest = column == 4 ? U("88-88-88-88-88-88") : U("255.255.255.255");
            if (column >= 2 && column <= 5)
                QVERIFY(list->fontMetrics().horizontalAdvance(longest) <
                        list->header()->sectionSize(column));
            // The alignment also carries vertical flags, so these are masked off before the
            // comparison.
            const Qt::Alignment horizontal =
                Qt::Alignment(list->headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask;
            QCOMPARE(horizontal, column == 7 ? Qt::AlignLeft : Qt::AlignHCenter);
        }
        // Several rows may be selected, for a batch.
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(list->header()->sectionsClickable());
        // Clicks on the header are handled by the program, which sorts its camera table and
        // rewrites the rows. Qt's own sorting would reorder the rows apart from that table and
        // move the numbers in column 0 with them.
        QVERIFY(!list->isSortingEnabled());
        QCOMPARE(list->topLevelItemCount(), 0);
    }

    void idleState() {
        WindowUnderTest window;
        QVERIFY(window->Control(IDC_SEARCH)->isEnabled());
        // Cancel starts disabled, which is also why the tab order tested below passes over it.
        QVERIFY(!window->Control(IDC_CANCEL_SEARCH)->isEnabled());
        QVERIFY(window->Control(IDC_LIST)->isEnabled());
        for (int id : {IDC_IPADDRESS, IDC_SUBNETMASK, IDC_GATEWAY}) {
            auto* field = qobject_cast<IpAddressEdit*>(window->Control(id));
            QVERIFY(field != nullptr);
            QCOMPARE(field->text(), U("0.0.0.0"));
            QCOMPARE(field->value(), 0u);
        }
        QCOMPARE(window->m_strPassword, std::string());
        QCOMPARE(window->m_cameraTable.m_nCameraCount, 0);
        // -1 is the state before the first search, in which a header click does not sort; a click
        // sorts once the state is 0.
        QCOMPARE(window->m_cameraTable.m_nSortModel, -1);
        QCOMPARE(window->m_cameraTable.m_nSortDhcp, -1);
        for (int id : {IDC_SEARCH, IDC_CANCEL_SEARCH, IDC_SETTING, IDOK}) {
            auto* button = qobject_cast<QPushButton*>(window->Control(id));
            // A push button in a QDialog is autoDefault unless told otherwise, and Enter in a
            // field would then press it. Both flags have to be off for Enter to do nothing.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    // English keeps "*" because Linux is not of the NT family; Japanese keeps the style's own.
    void passwordMask() {
        WindowUnderTest window;
        auto* edit = qobject_cast<QLineEdit*>(window->Control(IDC_PASSWORD));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        // The style gives the character as an int, and it differs between styles, so the expected
        // value is asked of the running style instead of being written here.
        const QChar styleDefault = QChar(static_cast<char16_t>(
            QApplication::style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter)));
        QCOMPARE(window->PasswordMaskChar(), ExpectJapanese() ? styleDefault : QChar(u'*'));
    }

    // Every control a reader reaches is named from its label, in the user's language.
    void accessibleNames_data() {
        // The control is a path of object names separated by "/", which the test walks down from
        // the dialog.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("list") << U("IDC_LIST") << E("Cameras", "カメラ一覧");
        QTest::newRow("password") << U("IDC_PASSWORD") << U("admin password");
        QTest::newRow("IP address") << U("IDC_IPADDRESS") << E("IP Address", "IPアドレス");
        // Object names count the parts from 0 and the spoken names from 1, so field0 is read as
        // part 1 and field3 as part 4.
        QTest::newRow("IP address part 1")
            << U("IDC_IPADDRESS/field0")
            << E("IP Address, part 1 of 4", "IPアドレス、4つのうち1番目");
        QTest::newRow("subnet mask part 4")
            << U("IDC_SUBNETMASK/field3")
            << E("Subnet Mask, part 4 of 4", "サブネットマスク、4つのうち4番目");
        QTest::newRow("gateway") << U("IDC_GATEWAY")
                                 << E("Default Gateway", "デフォルトゲートウェイ");
        // The button's name is made of the texts of its two menu entries, joined by a comma.
        QTest::newRow("menu button")
            << U("windowMenuButton")
            << E("View Help, About Nalder Tarvex", "ヘルプの表示, Nalder Tarvex について");
        QTest::newRow("Search") << U("IDC_SEARCH") << E("Search", "検索");
    }
    void accessibleNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        WindowUnderTest window;
        QWidget* widget = window.dialog.get();
        // "IDC_SUBNETMASK/field3" goes to the dialog's child IDC_SUBNETMASK, then to that widget's
        // child field3. The search stays with direct children because the address controls use the
        // same names for their parts.
        for (const QString& part : control.split(u'/'))
            widget = widget->findChild<QWidget*>(part, Qt::FindDirectChildrenOnly);
        QVERIFY(widget != nullptr);
        // Qt's accessibility cache owns the interface, so the test does not delete it.
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(reading != nullptr);
        QCOMPARE(reading->text(QAccessible::Name), name);
    }

    void objectNamesAndTabOrder() {
        WindowUnderTest window;
        const char* names[] = {"IDC_LIST",     "IDC_SEARCH",    "IDC_CANCEL_SEARCH",
                               "IDC_PASSWORD", "IDC_IPADDRESS", "IDC_SUBNETMASK",
                               "IDC_GATEWAY",  "IDC_SETTING",   "IDOK"};
        // The two arrays are paired by index and the loop takes its length from this one, so an
        // entry added to one needs its partner at the same place in the other.
        const int ids[] = {IDC_LIST,     IDC_SEARCH,    IDC_CANCEL_SEARCH,
                           IDC_PASSWORD, IDC_IPADDRESS, IDC_SUBNETMASK,
                           IDC_GATEWAY,  IDC_SETTING,   IDOK};
        for (std::size_t i = 0; i < std::size(ids); ++i)
            QCOMPARE(window->Control(ids[i])->objectName(), U(names[i]));
        // Tab from the list, as a user presses it: the tab stops come in the layout's order,
        // an address's four parts as one stop, the menu button after Close, then the list
        // again; Shift+Tab goes back the same way, from any part of an address.
        window->show();
        window->activateWindow();
        // Key presses move the focus dependably only in an active window, so the test waits for
        // that before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(window.dialog.get()));
        window->Control(IDC_LIST)->setFocus();
        // The focus inside an address sits on one of its parts, whose parent is the address
        // control. Both names are joined, as in "IDC_GATEWAY.field0", so that the order shows
        // which part was reached.
        const auto focusedControl = [&]() -> QString {
            QWidget* focus = window->focusWidget();
            if (focus == nullptr) return QString();
            if (auto* address = qobject_cast<IpAddressEdit*>(focus->parentWidget()))
                return address->objectName() + QStringLiteral(".") + focus->objectName();
            return focus->objectName();
        };
        QStringList order{focusedControl()};
        // Nine Tabs after the starting entry give ten names, the last being the list again, which
        // proves that the cycle closes. The key goes to whichever widget has the focus at that
        // moment.
        for (int i = 0; i < 9; ++i) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            order << focusedControl();
        }
        QCOMPARE(order, (QStringList{U("IDC_LIST"), U("IDC_SEARCH"), U("IDC_PASSWORD"),
                                     U("IDC_IPADDRESS.field0"), U("IDC_SUBNETMASK.field0"),
                                     U("IDC_GATEWAY.field0"), U("IDC_SETTING"), U("IDOK"),
                                     U("windowMenuButton"), U("IDC_LIST")}));
        auto* mask = qobject_cast<IpAddressEdit*>(window->Control(IDC_SUBNETMASK));
        // From the third part, Shift+Tab must leave the whole address and land on the first part
        // of the one before, not on the second part of the same one.
        mask->field(2)->setFocus();
        QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedControl(), U("IDC_IPADDRESS.field0"));
        QTest::keyClick(window->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusedControl(), U("IDC_PASSWORD"));
        mask->field(3)->setFocus();
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedControl(), U("IDC_GATEWAY.field0"));
        window->hide();
    }

    // Each control starts where the layout draws it (dialog units at 6 x 13 pixels per 4 x 8),
    // and the resize formulas at the layout's client size (953 x 440) give the same places back;
    // only the hint line comes out 736 x 19.
    void geometryOfTheLayout_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<QRect>("laidOut");
        const auto row = [](const char* name, int id, QRect drawn, QRect laidOut) {
            QTest::newRow(name) << id << drawn << laidOut;
        };
        // The list is drawn at 13, 18 with a size of 490 x 241 dialog units: 13 x 6 / 4 = 19.5
        // gives 20, 18 x 13 / 8 = 29.25 gives 29, and the size becomes 735 x 392.
        row("list", IDC_LIST, QRect(20, 29, 735, 392), QRect(20, 29, 735, 392));
        row("Search", IDC_SEARCH, QRect(768, 28, 63, 23), QRect(768, 28, 63, 23));
        row("Cancel", IDC_CANCEL_SEARCH, QRect(851, 28, 60, 23), QRect(851, 28, 60, 23));
        row("password", IDC_PASSWORD, QRect(791, 76, 93, 23), QRect(791, 76, 93, 23));
        row("IP address", IDC_IPADDRESS, QRect(768, 128, 170, 24), QRect(768, 128, 170, 24));
        row("subnet mask", IDC_SUBNETMASK, QRect(768, 182, 170, 24), QRect(768, 182, 170, 24));
        row("gateway", IDC_GATEWAY, QRect(768, 236, 170, 24), QRect(768, 236, 170, 24));
        row("Setting", IDC_SETTING, QRect(768, 276, 75, 23), QRect(768, 276, 75, 23));
        row("status", IDC_STATUS, QRect(770, 309, 168, 59), QRect(770, 309, 168, 59));
        row("Close", IDOK, QRect(815, 377, 75, 23), QRect(815, 377, 75, 23));
        // On resizing, the hint takes the bottom 19 pixels, 440 - 19 = 421, and ends one pixel
        // past the list, 735 + 1 = 736.
        row("hint", IDC_HINT, QRect(20, 421, 735, 13), QRect(20, 421, 736, 19));
    }
    void geometryOfTheLayout() {
        QFETCH(int, id);
        QFETCH(QRect, drawn);
        QFETCH(QRect, laidOut);
        WindowUnderTest window;
        QCOMPARE(window->Control(id)->geometry(), drawn);
        // The handler is called directly, so the window need not be shown and no resize event is
        // awaited. The drawn places have to be compared before this call, since it lays the
        // controls out anew.
        window->OnSize(953, 440);
        QCOMPARE(window->Control(id)->geometry(), laidOut);
    }

    // Labels keep their places; a text wider than the narrow layout font allowed widens them.
    void labelPlaces_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QPoint>("place");
        // Units 528, 35 become 528 x 6 / 4 = 792 and 35 x 13 / 8 = 56.875, rounded to 57.
        QTest::newRow("password label") << IDC_PASSWORD_LABEL << QPoint(792, 57);
        QTest::newRow("IP label") << IDC_IP_LABEL << QPoint(770, 111);
        QTest::newRow("mask label") << IDC_MASK_LABEL << QPoint(770, 163);
        QTest::newRow("gateway label") << IDC_GATEWAY_LABEL << QPoint(770, 218);
    }
    void labelPlaces() {
        QFETCH(int, id);
        QFETCH(QPoint, place);
        WindowUnderTest window;
        QWidget* label = window->Control(id);
        QCOMPARE(label->pos(), place);
        // The width depends on the language and the font, so only a lower bound is checked: the
        // text must not be cut. The 13 pixels below are the drawn 8 units.
        QVERIFY(label->width() >= label->sizeHint().width());
        QVERIFY(label->height() >= 13);
    }

    void opensCentredAtLeastAtTheLayoutSize() {
        WindowUnderTest window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.dialog.get()));
        QVERIFY(window->width() >= 953);
        QVERIFY(window->height() >= 440);
        // Centred once the desktop has told the window its frame.
        const QRect area = window->screen()->availableGeometry();
        // A frame larger than the free area cannot be centred in it, so the rest is skipped; the
        // size checks above have run by then.
        if (area.width() < window->frameGeometry().width() ||
            area.height() < window->frameGeometry().height())
            QSKIP("the screen is smaller than the window; the platform places it itself");
        // The check is repeated until it holds, because the frame may be known only some time
        // after showing. One pixel is allowed because QRect's centre is a whole number and odd and
        // even sizes cannot match exactly.
        QTRY_VERIFY(qAbs(window->frameGeometry().center().x() - area.center().x()) <= 1);
        QTRY_VERIFY(qAbs(window->frameGeometry().center().y() - area.center().y()) <= 1);
        window->hide();
    }

    void windowMenu() {
        WindowUnderTest window;
        const QList<QAction*> actions = window->WindowMenu()->actions();
        // The entries are counted from the end, so others may come before them; without three
        // entries the indexes below would be negative.
        QVERIFY(actions.size() >= 3);
        const QAction* separator = actions[actions.size() - 3];
        const QAction* help = actions[actions.size() - 2];
        const QAction* about = actions[actions.size() - 1];
        QVERIFY(separator->isSeparator());
        QCOMPARE(help->text(), E("View Help", "ヘルプの表示"));
        // The entry carries the command number that OnSysCommand takes, so the menu and the direct
        // calls in the tests below use the same values.
        QCOMPARE(help->data().toUInt(), unsigned(IDM_HELP));
        QCOMPARE(about->text(), E("About Nalder Tarvex", "Nalder Tarvex について"));
        QCOMPARE(about->data().toUInt(), unsigned(IDM_ABOUTBOX));
        QVERIFY(!window->windowIcon().isNull());
    }

    void aboutBox() {
        WindowUnderTest window;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.dialog.get()));
        QStringList seen;
        // OnSysCommand returns only after the box is closed, so the reading is queued first and
        // runs in the box's own event loop. If the active modal widget is not the About box,
        // nothing is collected and the comparison afterwards fails.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
            if (about == nullptr) return;
            seen << about->windowTitle() << about->m_name->text()
                 << about->findChild<QLabel*>(QStringLiteral("version"))->text()
                 << about->findChild<QLabel*>(QStringLiteral("maker"))->text()
                 << about->findChild<QPushButton*>(QStringLiteral("IDOK"))->text();
            seen << QString::number(about->width()) + u'x' + QString::number(about->height());
            // The click comes last: it ends the box's event loop and lets OnSysCommand return,
            // after all the texts and the size have been read.
            about->findChild<QPushButton*>(QStringLiteral("IDOK"))->click();
        });
        window->OnSysCommand(IDM_ABOUTBOX);
        // The version is the CMake project's, handed to this test by the build.
        QCOMPARE(seen, (QStringList{U("Nalder Tarvex"), U("Nalder Tarvex"),
                                    U("Version ") + U(NT_PROJECT_VERSION), U("Nalder Systems"),
                                    U("OK"), U("416x91")}));
        QVERIFY(window->isVisible());
        window->hide();
    }

    void helpFileMissing() {
        WindowUnderTest window;
        const std::string path = CTr_g2_ip_searchDlg::HelpFilePath(ProgramFilePath());
        // A precondition of the test: a help file at this path would be opened and no box would
        // appear.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
        // The answer has to be prepared before the command, which waits in the box until someone
        // replies.
        m_boxes.Answer(QMessageBox::Ok);
        window->OnSysCommand(IDM_HELP);
        const auto shown = m_boxes.Take();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].text, E("File not found.", "ファイルが見つかりませんでした。") +
                                    U("\n(") + QString::fromStdString(path) + U(")"));
        QCOMPARE(shown[0].caption, U("Nalder Tarvex"));
        QCOMPARE(shown[0].icon, QMessageBox::Warning);
        QCOMPARE(shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Nothing was handed to the shell to open: the missing file leads to the box alone.
        QVERIFY(window.shell.textFiles.empty());
    }

  private:
    // The person who reads and answers the window's boxes.
    BoxAnswerer m_boxes;
};

// Supplies main with a QApplication, which widgets need. The moc file is included after it because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(WindowStartupTest)
#include "MainDialogStartup_test.moc"
