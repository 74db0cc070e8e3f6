/*
 * Checks the port selection dialog: which port it preselects from the COM= line of the startup
 * file, and what it writes to the caller's PortChoice on OK or on leaving. The startup file is
 * read from Settings/maincfg.cfg under OPTRIX_HOME, so it must be written before the dialog is
 * constructed. The port list is passed in, which makes the results independent of the ports the
 * machine has.
 */
#include "zentracomport.h"
#include "clippedtexts.h"

#include <QDir>
#include <QFile>
#include <QTest>

class tst_Selector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void preselection_data();
    void preselection();
    void noPorts();
    void closedWithoutOk();
    void okOnFirstSerialPort();
    void textsShowWhole();

private:
    static void writeStartup(const QByteArray &text);
    static QList<SerialPorts::Entry> threePorts();
};

void tst_Selector::writeStartup(const QByteArray &text)
{
    const QString dir = qEnvironmentVariable("OPTRIX_HOME") + QStringLiteral("/Settings");
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/maincfg.cfg"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QList<SerialPorts::Entry> tst_Selector::threePorts()
{
    // The last field is the number that COM= is compared with: COM=7 selects ttyS6 and COM=33
    // selects ttyUSB0.
    return {{QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0"), 1},
            {QStringLiteral("ttyS6"), QStringLiteral("/dev/ttyS6"), 7},
            {QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"), 33}};
}

void tst_Selector::init()
{
    // Must come before the removal: with the variable empty the path would become
    // /Settings/maincfg.cfg at the file system's root.
    QVERIFY(!qEnvironmentVariable("OPTRIX_HOME").isEmpty());
    // A file left by the previous test or row would otherwise decide the preselection, for
    // instance in the "no file" row.
    QFile::remove(qEnvironmentVariable("OPTRIX_HOME") + QStringLiteral("/Settings/maincfg.cfg"));
}

void tst_Selector::preselection_data()
{
    QTest::addColumn<QByteArray>("startup");
    QTest::addColumn<QString>("current");
    QTest::newRow("COM=7") << QByteArray("Optrix 1.0\nCOM=7\nUSER=a\n") << "ttyS6";
    QTest::newRow("COM=33") << QByteArray("COM=33\n") << "ttyUSB0";
    // A number that no entry has leaves the first port selected, as do a missing key and a value
    // that is no number.
    QTest::newRow("COM=0 matches nothing") << QByteArray("COM=0\n") << "ttyS0";
    QTest::newRow("carriage return") << QByteArray("COM=7\r\nUSER=a\r\n") << "ttyS6";
    QTest::newRow("key only at line start") << QByteArray("XCOM=7\n") << "ttyS0";
    QTest::newRow("no key") << QByteArray("USER=a\n") << "ttyS0";
    QTest::newRow("path text is no port") << QByteArray("COM=/dev/ttyS6\n") << "ttyS0";
    QTest::newRow("no file") << QByteArray() << "ttyS0";
}

void tst_Selector::preselection()
{
    QFETCH(QByteArray, startup);
    QFETCH(QString, current);
    // An empty text means that no file is written at all, not that an empty one is.
    if (!startup.isEmpty())
        writeStartup(startup);
    PortChoice choice;
    selector dialog(&choice, threePorts(), zentracomPortSetup());
    QCOMPARE(dialog.comboBoxCOM->count(), 3);
    QCOMPARE(dialog.comboBoxCOM->currentText(), current);
    QCOMPARE(dialog.comboBoxBAUD->currentText(), QStringLiteral("115200"));
    // The speed is shown but cannot be changed.
    QVERIFY(!dialog.comboBoxBAUD->isEnabled());
    QVERIFY(dialog.comboBoxCOM->isEnabled());
    QTest::mouseClick(dialog.pushButtonOK, Qt::LeftButton);
    QVERIFY(choice.confirmed);
    QCOMPARE(choice.portName, current);
    QCOMPARE(choice.location, QStringLiteral("/dev/") + current);
}

void tst_Selector::noPorts()
{
    writeStartup("COM=3\n");
    PortChoice choice;
    selector dialog(&choice, {}, zentracomPortSetup());
    QCOMPARE(dialog.comboBoxCOM->count(), 0);
    QVERIFY(!dialog.comboBoxCOM->isEnabled());
    QVERIFY(!dialog.comboBoxBAUD->isEnabled());
    QVERIFY(!dialog.label_3->isEnabled());
    QVERIFY(!dialog.label_4->isEnabled());
    // OK still works as a way out, but with no port to choose it leaves the choice unconfirmed.
    QVERIFY(dialog.pushButtonOK->isEnabled());
    QTest::mouseClick(dialog.pushButtonOK, Qt::LeftButton);
    QVERIFY(!choice.confirmed);
    QVERIFY(choice.location.isEmpty());
    QCOMPARE(choice.portNumber, 0);
}

void tst_Selector::closedWithoutOk()
{
    writeStartup("COM=7\n");
    PortChoice choice;
    {
        // The dialog lives in its own scope, so the checks below also cover what its destruction
        // might do to the choice.
        selector dialog(&choice, threePorts(), zentracomPortSetup());
        dialog.show();
        dialog.reject();
    }
    QVERIFY(!choice.confirmed);
    QVERIFY(choice.location.isEmpty());
    // The number and name are not empty here, and they do not describe the preselected ttyS6
    // either. Only confirmed and location tell that no port was chosen.
    QCOMPARE(choice.portNumber, 1);
    QCOMPARE(choice.portName, QStringLiteral("COM7"));
}

void tst_Selector::okOnFirstSerialPort()
{
    PortChoice choice;
    selector dialog(&choice, threePorts(), zentracomPortSetup());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Zentra COM Config"));
    QTest::mouseClick(dialog.pushButtonOK, Qt::LeftButton);
    QVERIFY(choice.confirmed);
    QCOMPARE(choice.portNumber, 1);
    QCOMPARE(choice.location, QStringLiteral("/dev/ttyS0"));
}

// "BaudRate" and "COM Port" show whole at the default font, and so does everything else.
void tst_Selector::textsShowWhole()
{
    PortChoice choice;
    selector dialog(&choice, threePorts(), zentracomPortSetup());
    dialog.show();
    // Sizes are final only once the window is laid out and on screen, so the texts are measured
    // after that.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(clippedTexts(&dialog).isEmpty(), qPrintable(clippedTexts(&dialog).join(QStringLiteral("; "))));
}

QTEST_MAIN(tst_Selector)
#include "tst_selector.moc"
