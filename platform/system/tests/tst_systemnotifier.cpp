/*
 * Tests how device and power events become signals and status text, with a FIFO in place of the
 * real system services. Text lines go in, either written to the FIFO or handed straight to
 * handleLine(), and the notifier emits signals that spies count or that feed a PowerStatusText.
 * The FIFO tests run writer and reader in one thread, so the event loop must turn before a written
 * line can arrive. The last test covers the D-Bus notifier on a machine without buses.
 */
#include <QTest>
#include <QSignalSpy>

#include "system/fifonotifier.h"
#include "system/linuxnotifier.h"
#include "system/systemnotifier.h"

#include <QDBusConnection>
#include <QTemporaryDir>

class tst_SystemNotifier : public QObject
{
    Q_OBJECT
private slots:
    void classWords_data();
    void classWords();
    void powerTexts_data();
    void powerTexts();
    void fifoLines();
    void fifoKeepsReadingAfterAWriterCloses();
    void notAFifoStaysSilent();
    void environmentPicksTheFifo();
    void withoutBusesNothingHappens();
};

void tst_SystemNotifier::classWords_data()
{
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<QString>("devtype");
    QTest::addColumn<bool>("hasParent");
    QTest::addColumn<bool>("captures");
    QTest::addColumn<QString>("word");
    // For tty and net the parent decides: a device with one gets its word, a console or virtual
    // interface without one gets an empty word. For video4linux the capture flag decides as well,
    // which keeps the metadata node of a camera out. Sound has no word even when it captures.
    QTest::newRow("usb device") << "usb" << "usb_device" << true << false << "USB";
    QTest::newRow("usb interface") << "usb" << "usb_interface" << true << false << "";
    QTest::newRow("usb serial port") << "tty" << "" << true << false << "COM";
    QTest::newRow("console") << "tty" << "" << false << false << "";
    QTest::newRow("network adapter") << "net" << "" << true << false << "NETWORK";
    QTest::newRow("virtual interface") << "net" << "" << false << false << "";
    QTest::newRow("capture node") << "video4linux" << "" << true << true << "CAPTURE";
    QTest::newRow("metadata node") << "video4linux" << "" << true << false << "";
    QTest::newRow("sound card") << "sound" << "" << true << true << "";
}

void tst_SystemNotifier::classWords()
{
    QFETCH(QString, subsystem);
    QFETCH(QString, devtype);
    QFETCH(bool, hasParent);
    QFETCH(bool, captures);
    QTEST(deviceClassWord(subsystem, devtype, hasParent, captures), "word");
}

void tst_SystemNotifier::powerTexts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << QStringList() << " ACDC_POWER";
    // On mains, a charge of 100 or a value above it reads as plain mains power, while 95 reads as
    // charging.
    QTest::newRow("mains 100") << QStringList{"mains 100"} << " ACDC_POWER";
    QTest::newRow("mains 95") << QStringList{"mains 95"} << " BATTERY charging % 95";
    QTest::newRow("battery 95") << QStringList{"battery 95"} << " BATTERY % 95";
    // A line without a number changes only the source, so the 80 from the line before is still
    // shown.
    QTest::newRow("battery, last charge shown") << QStringList{"mains 80", "battery"} << " BATTERY % 80";
    // The charge is still 40, but the change of source alone gives the plain mains text; no new
    // percentage arrives to turn it into the charging one.
    QTest::newRow("back on mains") << QStringList{"battery 40", "mains"} << " ACDC_POWER";
    QTest::newRow("charged above 100") << QStringList{"mains 100", "mains 101"} << " ACDC_POWER";
    QTest::newRow("resume changes nothing") << QStringList{"battery 50", "resume", "sleep"} << " BATTERY % 50";
}

void tst_SystemNotifier::powerTexts()
{
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    FifoNotifier notifier(dir.filePath(QStringLiteral("events")));
    // Takes its first state from the notifier, which gives the "start" row its text before any
    // line is handled.
    PowerStatusText text(notifier.onMains(), notifier.batteryPercent());
    connect(&notifier, &SystemNotifier::powerSourceChanged, this, [&](bool mains) { text.sourceChanged(mains); });
    connect(&notifier, &SystemNotifier::batteryPercentChanged, this, [&](int p) { text.percentChanged(p); });
    for (const QString &line : std::as_const(lines))
        notifier.handleLine(line);
    QTEST(text.text(), "text");
}

void tst_SystemNotifier::fifoLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events"));
    // Must come before the writer: nothing exists at this path yet, and opening a FIFO for writing
    // blocks until it has a reader, which here lives in the same thread.
    FifoNotifier notifier(path);
    QSignalSpy arrived(&notifier, &SystemNotifier::deviceArrived);
    QSignalSpy removed(&notifier, &SystemNotifier::deviceRemoved);
    QSignalSpy source(&notifier, &SystemNotifier::powerSourceChanged);
    QSignalSpy percent(&notifier, &SystemNotifier::batteryPercentChanged);
    QFile fifo(path);
    QVERIFY(fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    // A line in two writes, an unknown line, a blank one, a charge out of range.
    fifo.write("remove CAPTURE vid");
    fifo.flush();
    // Runs the event loop so that the first half, "remove CAPTURE vid", is read alone. The
    // notifier has to keep it until "eo0" and the line break arrive.
    QTest::qWait(20);
    fifo.write("eo0\nwhatever\n\nadd USB 1-1.2\nbattery 95\nmains 300\n");
    fifo.flush();
    // The second source change comes from "mains 300", the last line written, so once it is there
    // the earlier lines have been handled too.
    QTRY_COMPARE(source.size(), 2);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first(), (QVariantList{"CAPTURE", "video0"}));
    QCOMPARE(arrived.size(), 1);
    QCOMPARE(arrived.first(), (QVariantList{"USB", "1-1.2"}));
    QCOMPARE(source.at(0).first().toBool(), false);
    QCOMPARE(source.at(1).first().toBool(), true);
    // 300 is dropped as a charge although its line still switches the source, which leaves 95 as
    // the single percentage.
    QCOMPARE(percent.size(), 1);
    QCOMPARE(percent.first().first().toInt(), 95);
}

void tst_SystemNotifier::fifoKeepsReadingAfterAWriterCloses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events"));
    FifoNotifier notifier(path);
    QSignalSpy removed(&notifier, &SystemNotifier::deviceRemoved);
    // The second round opens the FIFO anew after the first writer has closed it. A reader that
    // took the end of file as final would miss the second line.
    for (int i = 0; i < 2; ++i) {
        QFile fifo(path);
        QVERIFY(fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        fifo.write("remove COM ttyUSB0\n");
        fifo.close();
        QTRY_COMPARE(removed.size(), i + 1);
    }
}

void tst_SystemNotifier::notAFifoStaysSilent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("remove CAPTURE video0\n");
    file.close();
    FifoNotifier notifier(path);
    QSignalSpy removed(&notifier, &SystemNotifier::deviceRemoved);
    // Gives the event loop time to deliver a signal, so that an empty spy means something.
    QTest::qWait(50);
    QCOMPARE(removed.size(), 0);
    // The line written above is 22 bytes long; the same size afterwards shows that the notifier
    // neither cut nor extended the file.
    QCOMPARE(QFileInfo(path).size(), qint64(22));
}

void tst_SystemNotifier::environmentPicksTheFifo()
{
    QTemporaryDir dir;
    qputenv("OPTRIX_DEVICE_EVENTS", dir.filePath(QStringLiteral("events")).toLocal8Bit());
    auto notifier = SystemNotifier::create();
    // Cleared before the first check, so a failing one cannot leave the variable set for the next
    // test.
    qunsetenv("OPTRIX_DEVICE_EVENTS");
    QVERIFY(qobject_cast<FifoNotifier *>(notifier.get()));
    QVERIFY(!notifier->keepingAwake());
    notifier->keepAwake();
    QVERIFY(notifier->keepingAwake());
    notifier->releaseKeepAwake();
    QVERIFY(!notifier->keepingAwake());
}

void tst_SystemNotifier::withoutBusesNothingHappens()
{
    if (QDBusConnection::systemBus().isConnected() || QDBusConnection::sessionBus().isConnected())
        QSKIP("a bus is present here; the dbusmock test covers the real services");
    LinuxNotifier notifier;
    // With no service to ask, the state stays at mains and 100 %. Keeping awake cannot take hold,
    // and releasing it when nothing is held must do no harm.
    QVERIFY(notifier.onMains());
    QCOMPARE(notifier.batteryPercent(), 100);
    notifier.keepAwake();
    QVERIFY(!notifier.keepingAwake());
    notifier.releaseKeepAwake();
}

QTEST_GUILESS_MAIN(tst_SystemNotifier)
#include "tst_systemnotifier.moc"
