/*
 * Checks the rule that ties serial device names to port numbers, in both directions, and the
 * listing of ports that can be opened. The first two tests are table-driven: each _data method
 * fills the rows its partner runs through. The listing test needs no hardware: it lets socat make
 * pseudo-terminals under chosen names, hands their paths over in an environment variable and
 * compares the result with the expected order.
 */
#include "system/serialports.h"

#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class tst_SerialPorts : public QObject
{
    Q_OBJECT
private slots:
    void comPortNumber_data();
    void comPortNumber();
    void deviceForComPortNumber_data();
    void deviceForComPortNumber();
    void listsOpenablePortsInNumberOrder();
};

void tst_SerialPorts::comPortNumber_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("number");
    // Each kind of device has its own block of numbers: ttyS n is n + 1 (1 to 32), ttyUSB n is n +
    // 33 (33 to 64) and ttyACM n is n + 65 (65 to 254). Anything else is 255.
    QTest::newRow("ttyS0") << "/dev/ttyS0" << 1;
    QTest::newRow("ttyS6") << "/dev/ttyS6" << 7;
    QTest::newRow("bare name") << "ttyS31" << 32;
    QTest::newRow("ttyUSB0") << "/dev/ttyUSB0" << 33;
    QTest::newRow("ttyUSB10") << "/dev/ttyUSB10" << 43;
    QTest::newRow("ttyACM0") << "/dev/ttyACM0" << 65;
    QTest::newRow("ttyACM189") << "/dev/ttyACM189" << 254;
    // The block would give 190 + 65 = 255 here, the same number as for any other path.
    QTest::newRow("ttyACM190") << "/dev/ttyACM190" << 255;
    // past its block a number would name a device of the next kind
    QTest::newRow("ttyS32 beyond") << "/dev/ttyS32" << 255;
    QTest::newRow("ttyUSB31") << "/dev/ttyUSB31" << 64;
    QTest::newRow("ttyUSB32 beyond") << "/dev/ttyUSB32" << 255;
    QTest::newRow("ttyACM191 beyond") << "/dev/ttyACM191" << 255;
    QTest::newRow("pty link") << "/tmp/x/host" << 255;
    QTest::newRow("ttyS without number") << "/dev/ttyS" << 255;
    QTest::newRow("ttyS with suffix") << "/dev/ttyS1a" << 255;
    QTest::newRow("empty") << "" << 255;
}

void tst_SerialPorts::comPortNumber()
{
    QFETCH(QString, location);
    QFETCH(int, number);
    QCOMPARE(SerialPorts::comPortNumber(location), number);
}

// "COM=n" back to the device; every listed number goes round the naming rule unchanged.
void tst_SerialPorts::deviceForComPortNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    QTest::newRow("1") << 1 << "/dev/ttyS0";
    QTest::newRow("7") << 7 << "/dev/ttyS6";
    QTest::newRow("32") << 32 << "/dev/ttyS31";
    QTest::newRow("33") << 33 << "/dev/ttyUSB0";
    QTest::newRow("36") << 36 << "/dev/ttyUSB3";
    QTest::newRow("64") << 64 << "/dev/ttyUSB31";
    QTest::newRow("65") << 65 << "/dev/ttyACM0";
    QTest::newRow("254") << 254 << "/dev/ttyACM189";
    // 255 stands for many paths, so it leads back to none; numbers outside the blocks give an
    // empty device as well.
    QTest::newRow("255: any other path") << 255 << "";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("negative") << -3 << "";
    QTest::newRow("1000") << 1000 << "";
}

void tst_SerialPorts::deviceForComPortNumber()
{
    QFETCH(int, number);
    QFETCH(QString, device);
    QCOMPARE(SerialPorts::deviceForComPortNumber(number), device);
    // The way back is checked only where a device exists, as an empty path would give 255 and not
    // the number asked for.
    if (!device.isEmpty())
        QCOMPARE(SerialPorts::comPortNumber(device), number);
}

// Pty links named like system ports sort by their numbers; a held port and a missing path are
// left out.
void tst_SerialPorts::listsOpenablePortsInNumberOrder()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    QTemporaryDir dir;
    const QStringList names{"ttyUSB0", "ttyS10", "ttyS9", "busy", "other"};
    QList<QProcess *> pairs;
    // Each socat process links two names: ttyUSB0 with ttyS10, then ttyS9 with busy. The fifth
    // name is left over and gets its partner "spare" below.
    for (int i = 0; i + 1 < names.size(); i += 2) {
        // Owned by the test object, so a check that fails and returns early still leaves the
        // process to be ended with it.
        auto *p = new QProcess(this);
        p->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(dir.filePath(names[i])),
                                           QStringLiteral("pty,raw,echo=0,link=%1").arg(dir.filePath(names[i + 1]))});
        pairs << p;
    }
    auto *last = new QProcess(this);
    last->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(dir.filePath("other")),
                                          QStringLiteral("pty,raw,echo=0,link=%1").arg(dir.filePath("spare"))});
    pairs << last;
    // Every link made, however long a loaded machine takes to start the socat processes.
    const auto linked = [&] {
        for (const QString &name : names + QStringList{QStringLiteral("spare")})
            if (!QFile::exists(dir.filePath(name)))
                return false;
        return true;
    };
    // Up to 1500 waits of 20 ms, about 30 seconds; it stops as soon as all the links are there.
    for (int i = 0; i < 1500 && !linked(); ++i)
        QThread::msleep(20);
    QVERIFY(linked());

    QSerialPort holder;
    holder.setPortName(dir.filePath("busy"));
    // QSerialPort opens a port exclusively, so while this one is held another open of "busy"
    // fails.
    QVERIFY(holder.open(QIODevice::ReadWrite));

    QStringList paths;
    // Deliberately out of order, with the held port and a path that does not exist among them.
    for (const char *n : {"busy", "ttyS10", "missing", "ttyUSB0", "ttyS9"})
        paths << dir.filePath(QLatin1String(n));
    qputenv("OPTRIX_SERIAL_PORTS", paths.join(QLatin1Char(':')).toLocal8Bit());
    QStringList listed;
    for (const SerialPorts::Entry &e : SerialPorts::availablePorts()) {
        // Real ports of the machine may be listed too; only those in the temporary folder count.
        if (e.location.startsWith(dir.path()))
            listed << QStringLiteral("%1=%2").arg(e.name).arg(e.number);
    }
    // Sorted as text, ttyS10 would come before ttyS9; by number 10 comes before 11.
    QCOMPARE(listed, (QStringList{"ttyS9=10", "ttyS10=11", "ttyUSB0=33"}));

    // the trial open let go: the port still opens
    QSerialPort again;
    again.setPortName(dir.filePath("ttyS9"));
    QVERIFY(again.open(QIODevice::ReadWrite));
    again.close();
    holder.close();
    for (QProcess *p : pairs) {
        p->kill();
        p->waitForFinished();
    }
}

// QProcess and QSerialPort need an application object, which this main provides without a display.
QTEST_GUILESS_MAIN(tst_SerialPorts)
#include "tst_serialports.moc"
