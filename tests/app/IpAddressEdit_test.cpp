// The IPv4 address field.
#include "app/IpAddressEdit.h"

#include <QLineEdit>
#include <QtTest>

class IpAddressEditTest : public QObject {
    Q_OBJECT
  private:
    // Types text key by key into whichever field has the focus, as a user would.
    static void Type(IpAddressEdit& edit, const QString& text) {
        for (const QChar c : text) {
            QWidget* focus = edit.window()->focusWidget();
            QVERIFY(focus != nullptr);
            QTest::keyClick(focus, c.toLatin1());
        }
    }
    static QStringList Fields(const IpAddressEdit& edit) {
        QStringList fields;
        for (int i = 0; i < 4; ++i) fields << edit.field(i)->text();
        return fields;
    }

  private slots:
    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<quint32>("value");
        QTest::newRow("with dots")
            << "192.168.0.20" << QStringList{"192", "168", "0", "20"} << quint32(0xC0A80014);
        QTest::newRow("three digits move on")
            << "10.0.0.1" << QStringList{"10", "0", "0", "1"} << quint32(0x0A000001);
        QTest::newRow("no dots after three digits")
            << "255255255000" << QStringList{"255", "255", "255", "000"} << quint32(0xFFFFFF00);
        QTest::newRow("above 255 refused")
            << "256" << QStringList{"25", "", "", ""} << quint32(0x19000000);
        QTest::newRow("300 refused")
            << "300.1" << QStringList{"30", "1", "", ""} << quint32(0x1E010000);
        QTest::newRow("letters refused")
            << "1a2.b3" << QStringList{"12", "3", "", ""} << quint32(0x0C030000);
        QTest::newRow("dot in an empty field stays")
            << ".7" << QStringList{"7", "", "", ""} << quint32(0x07000000);
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QStringList, fields);
        QFETCH(quint32, value);
        IpAddressEdit edit;
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        Type(edit, keys);
        QCOMPARE(Fields(edit), fields);
        QCOMPARE(edit.value(), value);
    }

    void emptyIsZero() {
        IpAddressEdit edit;
        QVERIFY(edit.isBlank());
        QCOMPARE(edit.value(), 0u);
        QCOMPARE(edit.text(), QString());
    }

    void setValueFirstFieldMostSignificant() {
        IpAddressEdit edit;
        edit.setValue(0xC0A80014);
        QCOMPARE(Fields(edit), (QStringList{"192", "168", "0", "20"}));
        QCOMPARE(edit.text(), QStringLiteral("192.168.0.20"));
        edit.setValue(0);
        QCOMPARE(edit.text(), QStringLiteral("0.0.0.0"));
        QVERIFY(!edit.isBlank());
        QCOMPARE(edit.value(), 0u);
        edit.clear();
        QVERIFY(edit.isBlank());
    }

    void backspaceInAnEmptyFieldGoesBack() {
        IpAddressEdit edit;
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        Type(edit, QStringLiteral("10.2"));
        QWidget* focus = edit.window()->focusWidget();
        QTest::keyClick(focus, Qt::Key_Backspace);                         // "2" goes
        QTest::keyClick(edit.window()->focusWidget(), Qt::Key_Backspace);  // back to the first
        QTest::keyClick(edit.window()->focusWidget(), Qt::Key_Backspace);  // "10" -> "1"
        QCOMPARE(Fields(edit), (QStringList{"1", "", "", ""}));
        QCOMPARE(edit.value(), 0x01000000u);
    }
};

QTEST_MAIN(IpAddressEditTest)
#include "IpAddressEdit_test.moc"
