#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fifowatch.h"

#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Case
{
    const char *row;
    const char *file;
    const char *kind;
};
const Case cases[] = {
    {"Settings/maincfg.cfg, FIFO", "Settings/maincfg.cfg", "fifo"},
    {"Settings/logins.cfg, FIFO", "Settings/logins.cfg", "fifo"},
    {"Settings/Tester.cfg, FIFO", "Settings/Tester.cfg", "fifo"},
    {"Settings/dash.txt, FIFO", "Settings/dash.txt", "fifo"},
    {"Settings/trait.txt, FIFO", "Settings/trait.txt", "fifo"},
    {"Calibrations/Monitor.cal, FIFO", "Calibrations/Monitor.cal", "fifo"},
    {"maincfg.cfg, link to /dev/zero", "Settings/maincfg.cfg", "zero"},
    {"maincfg.cfg, mode 000", "Settings/maincfg.cfg", "mode 000"},
    {"Tester.cfg, mode 000", "Settings/Tester.cfg", "mode 000"},
};

const QByteArray ownSettings = "Optrix v1.04.00 x\nLANGUAGE=fr\nUSER=Tester\nCOM=3\n";

} // namespace

// Starts the built program unattended with one of its own files replaced by what cannot be read:
// the window still comes (its first paint reported), the program ends normally, the file passed
// over is named on standard error, and it is left as it was. Each case has a program of its own;
// they all run at once, as each waits seconds after its first paint for the camera plug-ins.
class tst_SettingsFileStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startsAndLeavesTheFile_data();
    void startsAndLeavesTheFile();

private:
    struct Start
    {
        QTemporaryDir home;
        QString path;
        std::unique_ptr<FifoWatch> watch;
        QProcess program;
    };
    void prepare(const Case &c, Start &start);
    std::map<QString, std::unique_ptr<Start>> m_starts;
};

void tst_SettingsFileStart::prepare(const Case &c, Start &start)
{
    const QString kind = QString::fromLatin1(c.kind);
    QVERIFY(start.home.isValid());
    start.path = start.home.filePath(QString::fromLatin1(c.file));
    QVERIFY(QDir().mkpath(QFileInfo(start.path).path()));
    // The user's calibration is read at the start.
    QVERIFY(QDir().mkpath(start.home.filePath(QStringLiteral("Settings"))));
    QFile settings(start.home.filePath(QStringLiteral("Settings/Tester.xml")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?>\n<Optrix><application><settings CALIB=\"Monitor\"/></application></Optrix>\n");
    settings.close();
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(start.path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), start.path));
    } else {
        QFile written(start.path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(ownSettings);
        written.close();
        QVERIFY(QFile::setPermissions(start.path, QFileDevice::Permissions()));
    }
    // A program blocked in the FIFO's open is let go (with an empty file) and the test fails.
    if (kind == "fifo")
        start.watch = std::make_unique<FifoWatch>(start.path);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPTRIX_INSTANCE_LOCK"), QStringLiteral("optrix-settings-%1-%2")
                                                           .arg(QCoreApplication::applicationPid())
                                                           .arg(m_starts.size()));
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Tester"));
    env.insert(QStringLiteral("OPTRIX_HOME"), start.home.path());
    env.insert(QStringLiteral("HOME"), start.home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OPTRIX_CAPTURE"), QStringLiteral("simulated"));
    // After the camera plug-ins have loaded: their loader reads the user's text file.
    env.insert(QStringLiteral("OPTRIX_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("3000"));
    start.program.setProcessEnvironment(env);
    // Root reads a file of mode 000: the program runs without the capabilities that allow it.
    if (::geteuid() == 0)
        start.program.start(QStringLiteral("setpriv"), {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                                                        QStringLiteral(OPTRIX_BINARY)});
    else
        start.program.start(QStringLiteral(OPTRIX_BINARY), {});
    QVERIFY(start.program.waitForStarted());
}

void tst_SettingsFileStart::initTestCase()
{
    for (const Case &c : cases) {
        auto start = std::make_unique<Start>();
        prepare(c, *start);
        m_starts[QString::fromLatin1(c.row)] = std::move(start);
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_SettingsFileStart::startsAndLeavesTheFile_data()
{
    QTest::addColumn<QString>("kind");
    for (const Case &c : cases)
        QTest::newRow(c.row) << QString::fromLatin1(c.kind);
}

void tst_SettingsFileStart::startsAndLeavesTheFile()
{
    QFETCH(QString, kind);
    Start &start = *m_starts.at(QString::fromLatin1(QTest::currentDataTag()));
    QProcess &program = start.program;
    const QString &path = start.path;
    QVERIFY2(program.waitForFinished(60000), "the program did not end");
    const QByteArray output = program.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    const QString said = QStringLiteral("stdout:\n%1\nstderr:\n%2").arg(QString::fromLocal8Bit(output), errors);
    QVERIFY2(output.contains("painted"), qPrintable(said));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(said));
    if (start.watch)
        QVERIFY2(!start.watch->opened(), "the FIFO was opened");
    QVERIFY2(errors.contains(QFileInfo(path).fileName()), qPrintable(said));

    const QFileInfo after(path);
    if (kind == "fifo") {
        QVERIFY(after.exists() && !after.isFile() && !after.isSymLink());
    } else if (kind == "zero") {
        QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
    } else {
        QCOMPARE(int(after.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner)), 0);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile read(path);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), ownSettings);
    }
}

QTEST_GUILESS_MAIN(tst_SettingsFileStart)
#include "tst_settingsfilestart.moc"
