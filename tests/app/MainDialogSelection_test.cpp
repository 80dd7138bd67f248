// The list selects several cameras with the keys and clicks a user knows (Ctrl+click,
// Shift+click, Shift with the arrows, Home and End, Ctrl+A), Ctrl+C still copies the whole
// list, and the batch's one confirmation is read and used by keyboard alone, scrolls when long,
// and goes with the window.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <string>
#include <vector>

#include "app/BatchConfirmDialog.h"
#include "app/MainDialog.h"
#include "app/MessageBoxes.h"
#include "app/Resource.h"
#include "support/WindowUnderTest.h"

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

void ShowAndActivate(QWidget* window) {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Rows as a search leaves them, in the table and the list.
void AddCameras(CTr_g2_ip_searchDlg& dialog, int count) {
    for (int row = 0; row < count; ++row) {
        CAMERA_INFO& camera = dialog.m_cameraTable.m_cameraTable[row];
        const std::string ip = "192.168.0." + std::to_string(101 + row);
        CopyText(camera.szModel, "TR-S54");
        CopyText(camera.szIp, ip);
        CopyText(camera.szMac, "02-11-22-aa-bb-0" + std::to_string(row));
        camera.nPrefixLen = 24;
        camera.dwIfIndex = 4;
        camera.nValid.store(1);
        dialog.m_cameraTable.m_nCameraCount = row + 1;
        dialog.Sink()->RowChanged(row, camera);
    }
    QCoreApplication::processEvents();
}

QPoint RowCentre(QTreeWidget* list, int row) {
    return list->visualItemRect(list->topLevelItem(row)).center();
}

BatchConfirmation Confirmation(int lines) {
    BatchConfirmation confirmation;
    confirmation.caption = "Nalder Tarvex";
    confirmation.heading =
        "Setup of the " + std::to_string(lines) + " selected cameras is changed (DHCP Disable).";
    confirmation.listName = "The new addresses";
    confirmation.headers = {"Model", "MAC Address", "Present IP Address", "New IP Address"};
    for (int k = 0; k < lines; ++k)
        confirmation.lines.push_back({"TR-S54", "02-11-22-aa-bb-" + std::to_string(10 + k),
                                      "192.168.0.90", "192.168.0." + std::to_string(20 + k)});
    confirmation.maskLine = "Subnet Mask: 255.255.255.0";
    confirmation.gatewayLine = "Default Gateway: 192.168.0.1";
    confirmation.ok = "OK";
    confirmation.cancel = "Cancel";
    return confirmation;
}

}  // namespace

class WindowSelectionTest : public QObject {
    Q_OBJECT
  private slots:
    // Each way of selecting, from camera 2 (index 1) alone, as the list's selection in order.
    void keysAndClicksSelectSeveral_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<std::vector<int>>("selected");
        QTest::newRow("Shift+Down twice") << "shift-down" << std::vector<int>{1, 2, 3};
        QTest::newRow("Shift+Up") << "shift-up" << std::vector<int>{0, 1};
        QTest::newRow("Shift+End") << "shift-end" << std::vector<int>{1, 2, 3, 4};
        QTest::newRow("Shift+Home") << "shift-home" << std::vector<int>{0, 1};
        QTest::newRow("Ctrl+A") << "ctrl-a" << std::vector<int>{0, 1, 2, 3, 4};
        QTest::newRow("Ctrl+click") << "ctrl-click" << std::vector<int>{1, 3};
        QTest::newRow("Shift+click") << "shift-click" << std::vector<int>{1, 2, 3};
        QTest::newRow("Down alone") << "down" << std::vector<int>{2};
        QTest::newRow("click alone") << "click" << std::vector<int>{3};
    }
    void keysAndClicksSelectSeveral() {
        QFETCH(QString, action);
        QFETCH(std::vector<int>, selected);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCameras(*window, 5);
        QTreeWidget* list = window->ListControl();
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(list, 1));
        QCOMPARE(window->Ui().ListSelectedItems(), std::vector<int>{1});
        if (action == "shift-down") {
            QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
        } else if (action == "shift-up") {
            QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
        } else if (action == "shift-end") {
            QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
        } else if (action == "shift-home") {
            QTest::keyClick(list, Qt::Key_Home, Qt::ShiftModifier);
        } else if (action == "ctrl-a") {
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        } else if (action == "ctrl-click") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              RowCentre(list, 3));
        } else if (action == "shift-click") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              RowCentre(list, 3));
        } else if (action == "down") {
            QTest::keyClick(list, Qt::Key_Down);
        } else if (action == "click") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(list, 3));
        }
        QCOMPARE(window->Ui().ListSelectedItems(), selected);
        // Whole rows are selected.
        for (const int row : selected)
            for (int column = 0; column < 8; ++column)
                QVERIFY(list->selectionModel()->isSelected(
                    list->model()->index(row, column, QModelIndex())));
        window->hide();
    }

    // With several selected, Ctrl+C still copies every camera of the list.
    void copyTakesTheWholeListWhateverIsSelected() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        AddCameras(*window, 3);
        QTreeWidget* list = window->ListControl();
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(list, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          RowCentre(list, 2));
        QCOMPARE(window->Ui().ListSelectedItems(), (std::vector<int>{0, 2}));
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(window.clipboard.texts.size(), std::size_t{1});
        const std::string& csv = window.clipboard.texts[0];
        QVERIFY(csv.find("\"001\",\"TR-S54\",\"192.168.0.101\"") != std::string::npos);
        QVERIFY(csv.find("\"002\",\"TR-S54\",\"192.168.0.102\"") != std::string::npos);
        QVERIFY(csv.find("\"003\",\"TR-S54\",\"192.168.0.103\"") != std::string::npos);
        window->hide();
    }

    // The whole plan: its sentence, a named list of every camera that scrolls, the mask and the
    // gateway; the focus on the plan first, Tab to OK and to Cancel.
    void theConfirmationIsReadAndUsedByKeyboard() {
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        BatchConfirmDialog dialog(window.dialog.get(), Confirmation(40));
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Nalder Tarvex"));
        QCOMPARE(dialog.accessibleDescription(),
                 QStringLiteral("Setup of the 40 selected cameras is changed (DHCP Disable)."));
        QTreeWidget* plan = dialog.Plan();
        QCOMPARE(plan->accessibleName(), QStringLiteral("The new addresses"));
        QCOMPARE(plan->topLevelItemCount(), 40);
        QCOMPARE(plan->topLevelItem(39)->text(3), QStringLiteral("192.168.0.59"));
        QCOMPARE(plan->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("TR-S54, 02-11-22-aa-bb-10, 192.168.0.90 -> 192.168.0.20"));
        QCOMPARE(plan->headerItem()->text(2), QStringLiteral("Present IP Address"));
        // Forty cameras do not fit: the list scrolls, and the arrows reach the last.
        QVERIFY(plan->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(QApplication::focusWidget(), plan);
        QTest::keyClick(plan, Qt::Key_End);
        QCOMPARE(plan->currentItem(), plan->topLevelItem(39));
        QCOMPARE(plan->verticalScrollBar()->value(), plan->verticalScrollBar()->maximum());
        auto* mask = dialog.findChild<QLabel*>(QStringLiteral("batchMask"));
        auto* gateway = dialog.findChild<QLabel*>(QStringLiteral("batchGateway"));
        QVERIFY(mask != nullptr && gateway != nullptr);
        QCOMPARE(mask->text(), QStringLiteral("Subnet Mask: 255.255.255.0"));
        QCOMPARE(gateway->text(), QStringLiteral("Default Gateway: 192.168.0.1"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("batchOk"));
        auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("batchCancel"));
        QVERIFY(ok != nullptr && cancel != nullptr);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cancel);
        dialog.hide();
        window->hide();
    }

    // Enter on the plan is OK, Escape is Cancel; Close of the window ends it as Cancel.
    void theConfirmationsAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << "enter" << int(IDOK);
        QTest::newRow("Escape") << "escape" << int(IDCANCEL);
        QTest::newRow("closing the window") << "close" << int(IDCANCEL);
    }
    void theConfirmationsAnswers() {
        QFETCH(QString, answer);
        QFETCH(int, result);
        WindowUnderTest window;
        ShowAndActivate(window.dialog.get());
        int shown = -1;
        bool answered = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = nullptr;
            QTRY_VERIFY((dialog = QApplication::activeWindow()) != nullptr &&
                        dialog->objectName() == QStringLiteral("batchConfirmation"));
            QWidget* focus = QApplication::focusWidget();
            if (answer == "enter") QTest::keyClick(focus, Qt::Key_Return);
            if (answer == "escape") QTest::keyClick(focus, Qt::Key_Escape);
            if (answer == "close") MessageBoxes::CloseAll();
            answered = true;
        });
        shown = window->Ui().ShowBatchConfirmation(Confirmation(3));
        QVERIFY(answered);
        QCOMPARE(shown, result);
        window->hide();
    }
};

QTEST_MAIN(WindowSelectionTest)
#include "MainDialogSelection_test.moc"
