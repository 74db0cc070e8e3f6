#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fifowatch.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Starts the built program unattended with one of its own files replaced by what cannot be read:
// the window still comes (its first paint reported), the program ends normally, the file passed
// over is named on standard error, and it is left as it was.
class tst_SettingsFileStart : public QObject
{
    Q_OBJECT
private slots:
    void startsAndLeavesTheFile_data();
    void startsAndLeavesTheFile();
};

void tst_SettingsFileStart::startsAndLeavesTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    for (const char *file : {"Settings/maincfg.cfg", "Settings/logins.cfg", "Settings/Tester.cfg", "Settings/dash.txt",
                             "Settings/trait.txt", "Calibrations/Monitor.cal"})
        QTest::addRow("%s, FIFO", file) << file << "fifo";
    QTest::newRow("maincfg.cfg, link to /dev/zero") << "Settings/maincfg.cfg" << "zero";
    QTest::newRow("maincfg.cfg, mode 000") << "Settings/maincfg.cfg" << "mode 000";
    QTest::newRow("Tester.cfg, mode 000") << "Settings/Tester.cfg" << "mode 000";
}

void tst_SettingsFileStart::startsAndLeavesTheFile()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QTemporaryDir home;
    const QString path = home.filePath(file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray own = "Optrix v1.04.00 x\nLANGUAGE=fr\nUSER=Tester\nCOM=3\n";
    // The user's calibration is read at the start.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Settings"))));
    QFile settings(home.filePath(QStringLiteral("Settings/Tester.xml")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("<?xml version=\"1.0\"?>\n<Optrix><application><settings CALIB=\"Monitor\"/></application></Optrix>\n");
    settings.close();
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(own);
        written.close();
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    // A program blocked in the FIFO's open is let go (with an empty file) and the test fails.
    const std::unique_ptr<FifoWatch> watch(kind == "fifo" ? new FifoWatch(path) : nullptr);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPTRIX_INSTANCE_LOCK"),
               QStringLiteral("optrix-settings-%1").arg(QCoreApplication::applicationPid()));
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Tester"));
    env.insert(QStringLiteral("OPTRIX_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OPTRIX_CAPTURE"), QStringLiteral("simulated"));
    // After the camera plug-ins have loaded: their loader reads the user's text file.
    env.insert(QStringLiteral("OPTRIX_QUIT_AFTER_FIRST_PAINT"), QStringLiteral("3000"));
    QProcess program;
    program.setProcessEnvironment(env);
    // Root reads a file of mode 000: the program runs without the capabilities that allow it.
    if (::geteuid() == 0)
        program.start(QStringLiteral("setpriv"), {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                                                  QStringLiteral(OPTRIX_BINARY)});
    else
        program.start(QStringLiteral(OPTRIX_BINARY), {});
    QVERIFY(program.waitForStarted());
    QVERIFY2(program.waitForFinished(60000), "the program did not end");
    const QByteArray output = program.readAllStandardOutput();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    const QString said = QStringLiteral("stdout:\n%1\nstderr:\n%2").arg(QString::fromLocal8Bit(output), errors);
    QVERIFY2(output.contains("painted"), qPrintable(said));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(said));
    if (watch)
        QVERIFY2(!watch->opened(), "the FIFO was opened");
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
        QCOMPARE(read.readAll(), own);
    }
}

QTEST_GUILESS_MAIN(tst_SettingsFileStart)
#include "tst_settingsfilestart.moc"
