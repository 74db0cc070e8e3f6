/*
 * Tests the dialog that asks for a serial port, from the startup file that preselects one to the
 * fields that receive the answer. Each test starts with an empty home directory, writes a startup
 * file if it needs one, and then lets run() build the dialog over a port list and act on it while
 * exec() blocks. The results are read from a WindowFields, which OK fills in and closing leaves
 * alone apart from its confirmation. The home directory and the environment variables are shared
 * by the whole process, so they are set before the dialog is built.
 */
#include "viscaport.h"
#include "clippedtexts.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

// The window's fields as the plug-in hands them to the question: its port's device and number.
struct WindowFields : PortChoice
{
    // closingWithoutOkChoosesNothing expects this location and number back unchanged, while
    // emptyListChoosesNothing expects both cleared.
    WindowFields()
    {
        location = QStringLiteral("COM4");
        portNumber = 1;
        confirmed = true; // a stale confirmation must not survive a new question
    }
};

using PortList = std::function<QList<SerialPorts::Entry>()>;

class tst_ViscaSelector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void form();
    void textsShowWhole();
    void startupFilePreselects_data();
    void startupFilePreselects();
    void busyPortIsNotListed();
    void closingWithoutOkChoosesNothing();
    void emptyListChoosesNothing();

private:
    void writeStartupFile(const QByteArray &text);
    static QList<SerialPorts::Entry> ports(const QStringList &locations);
    // Runs the dialog as the plug-in does; `during` acts on it while exec() runs.
    static QPointer<selector> run(WindowFields &w, const PortList &list,
                                  const std::function<void(selector *)> &during);
    // One directory serves all tests and goes away with the test object; between tests init()
    // removes only the startup file.
    QTemporaryDir home;
};

// Runs before every test function and data row, so a row that writes no file really finds none.
void tst_ViscaSelector::init()
{
    qputenv("OPTRIX_HOME", home.path().toLocal8Bit());
    QFile::remove(home.filePath(QStringLiteral("Settings/maincfg.cfg")));
}

void tst_ViscaSelector::writeStartupFile(const QByteArray &text)
{
    QDir(home.path()).mkpath(QStringLiteral("Settings"));
    QFile f(home.filePath(QStringLiteral("Settings/maincfg.cfg")));
    // WriteOnly truncates, so the new text replaces an earlier file completely.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QList<SerialPorts::Entry> tst_ViscaSelector::ports(const QStringList &locations)
{
    QList<SerialPorts::Entry> list;
    // "/dev/ttyUSB3" gives the name "ttyUSB3", the full path and the number 36. Numbers come from
    // the same function as for real ports.
    for (const QString &l : locations)
        list.append({l.section(QLatin1Char('/'), -1), l, SerialPorts::comPortNumber(l)});
    return list;
}

QPointer<selector> tst_ViscaSelector::run(WindowFields &w, const PortList &list,
                                          const std::function<void(selector *)> &during)
{
    // A QPointer, because the dialog deletes itself on closing and a plain pointer would dangle;
    // callers check the returned one for null. The timer fires only once exec() runs its event
    // loop, and `during` has to end the dialog or exec() would not return.
    QPointer<selector> dialog = viscaPortSelector(&w, list());
    QTimer::singleShot(0, dialog, [dialog, during] { during(dialog); });
    dialog->exec();
    return dialog;
}

void tst_ViscaSelector::form()
{
    WindowFields w;
    auto *dialog = viscaPortSelector(&w, ports({"/dev/ttyS0", "/dev/ttyUSB3"}));
    QCOMPARE(dialog->objectName(), QStringLiteral("Dialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Visca Config"));
    // The form's size, or larger where the font needs it.
    QCOMPARE(dialog->size().expandedTo(QSize(284, 98)), dialog->size());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->comboBoxBAUD->count(), 3);
    QCOMPARE(dialog->comboBoxBAUD->currentText(), QStringLiteral("9600"));
    QVERIFY(!dialog->comboBoxBAUD->isEnabled());
    QCOMPARE(dialog->comboBoxCOM->itemText(1), QStringLiteral("ttyUSB3"));
    QCOMPARE(dialog->comboBoxCOM->itemData(1).toInt(), 36);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // This dialog was never run or closed, so WA_DeleteOnClose doesn't act and the test has to
    // delete it.
    delete dialog;
}

// At the default font every text shows whole, and nothing reaches out of the dialog's bottom.
void tst_ViscaSelector::textsShowWhole()
{
    WindowFields w;
    // The texts are measured inside the callback, when the dialog is on screen and laid out at its
    // final size.
    QPointer<selector> dialog = run(w, [] { return ports({"/dev/ttyS0", "/dev/ttyUSB3"}); }, [](selector *d) {
        QVERIFY2(clippedTexts(d).isEmpty(), qPrintable(clippedTexts(d).join(QStringLiteral("; "))));
        d->close();
    });
    QVERIFY(dialog.isNull());
}

// "COM=n" picks the device of that number; OK hands its path and number over, and COM1 is a
// port like any other.
void tst_ViscaSelector::startupFilePreselects_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("number");
    // ttyS numbers count from one: ttyS6 is 7 and ttyS0 is 1. The next rows also cover a CRLF
    // ending and a last line without a newline.
    QTest::newRow("COM=7") << QByteArray("LANGUAGE=en\nCOM=7\n") << "ttyS6" << "/dev/ttyS6" << 7;
    QTest::newRow("COM=1 (ttyS0)") << QByteArray("COM=1\r\n") << "ttyS0" << "/dev/ttyS0" << 1;
    QTest::newRow("COM=36") << QByteArray("COM=36") << "ttyUSB3" << "/dev/ttyUSB3" << 36;
    QTest::newRow("no file: first port") << QByteArray() << "ttyS0" << "/dev/ttyS0" << 1;
    QTest::newRow("COM=255: first port") << QByteArray("COM=255\n") << "ttyS0" << "/dev/ttyS0" << 1;
    // A search anywhere in the line would find COM=36 here and show ttyUSB3 instead.
    QTest::newRow("key only at a line start") << QByteArray("XCOM=36\n") << "ttyS0" << "/dev/ttyS0" << 1;
}

void tst_ViscaSelector::startupFilePreselects()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    QFETCH(QString, path);
    QFETCH(int, number);
    if (!file.isEmpty())
        writeStartupFile(file);
    WindowFields w;
    QString shownText;
    const QPointer<selector> dialog =
        run(w, [] { return ports({"/dev/ttyS0", "/dev/ttyS6", "/dev/ttyUSB3"}); }, [&](selector *d) {
            // Read before the click, since the dialog and its combo box are gone once run()
            // returns.
            shownText = d->comboBoxCOM->currentText();
            d->pushButtonOK->click();
        });
    QCOMPARE(shownText, shown);
    QCOMPARE(w.location, path);
    QCOMPARE(w.portNumber, number);
    QVERIFY(w.confirmed);
    QVERIFY(dialog.isNull());
}

// Real ports through the system list: a socat link named ttyS6 that another program holds is not
// offered; the window keeps the file's name until OK picks a listed one.
void tst_ViscaSelector::busyPortIsNotListed()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    QTemporaryDir dir;
    const QString busy = dir.filePath(QStringLiteral("ttyS6"));
    const QString free = dir.filePath(QStringLiteral("ttyS9"));
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(busy),
                                          QStringLiteral("pty,raw,echo=0,link=%1").arg(free)});
    // socat creates the links some time after it starts, so this polls for both, for up to 30
    // seconds.
    for (int i = 0; i < 1500 && !(QFile::exists(busy) && QFile::exists(free)); ++i)
        QThread::msleep(20);
    QVERIFY(QFile::exists(free));
    QSerialPort holder;
    holder.setPortName(busy);
    // QSerialPort opens a port for exclusive use, which is what makes it busy for the dialog's
    // list.
    QVERIFY(holder.open(QIODevice::ReadWrite));
    qputenv("OPTRIX_SERIAL_PORTS", (busy + QLatin1Char(':') + free).toLocal8Bit());
    writeStartupFile("COM=7\n");

    WindowFields w;
    QStringList ours;
    QString nameWhileOpen;
    run(w, SerialPorts::availablePorts, [&](selector *d) {
        for (int i = 0; i < d->comboBoxCOM->count(); ++i) {
            // The machine's own ports may be listed too, so only paths inside the temporary
            // directory count. The role after UserRole holds the path, UserRole itself the number.
            if (d->comboBoxCOM->itemData(i, Qt::UserRole + 1).toString().startsWith(dir.path()))
                ours << d->comboBoxCOM->itemText(i);
        }
        nameWhileOpen = w.location;
        d->comboBoxCOM->setCurrentIndex(d->comboBoxCOM->findText(QStringLiteral("ttyS9")));
        d->pushButtonOK->click();
    });
    // Unset before the comparisons, because a failing QCOMPARE returns at once and would leave the
    // variable to later tests.
    qunsetenv("OPTRIX_SERIAL_PORTS");
    QCOMPARE(ours, QStringList{"ttyS9"});
    QCOMPARE(nameWhileOpen, QStringLiteral("/dev/ttyS6"));
    QCOMPARE(w.location, free);
    QCOMPARE(w.portNumber, 10);
    QVERIFY(w.confirmed);
    holder.close();
    socat.kill();
    socat.waitForFinished();
}

void tst_ViscaSelector::closingWithoutOkChoosesNothing()
{
    WindowFields w;
    const QPointer<selector> dialog =
        run(w, [] { return ports({"/dev/ttyS0", "/dev/ttyUSB0"}); }, [](selector *d) { d->close(); });
    QVERIFY(!w.confirmed);
    QCOMPARE(w.location, QStringLiteral("COM4"));
    QCOMPARE(w.portNumber, 1);
    // No event loop is running here, so a deletion still queued is carried out now, before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

void tst_ViscaSelector::emptyListChoosesNothing()
{
    WindowFields w;
    // Starts true so that the test fails if the callback never runs; it turns false only when the
    // combo box and both labels are disabled.
    bool combosEnabled = true;
    const QPointer<selector> dialog = run(w, [] { return QList<SerialPorts::Entry>(); }, [&](selector *d) {
        combosEnabled = d->comboBoxCOM->isEnabled() || d->label_4->isEnabled() || d->label_3->isEnabled();
        // With nothing to pick, OK still ends the dialog but doesn't confirm. Unlike closing, it
        // empties the location and sets the number to 0.
        d->pushButtonOK->click();
    });
    QVERIFY(!combosEnabled);
    QVERIFY(!w.confirmed);
    QCOMPARE(w.portNumber, 0);
    QVERIFY(w.location.isEmpty());
    QVERIFY(dialog.isNull());
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_ViscaSelector)
#include "tst_viscaselector.moc"
