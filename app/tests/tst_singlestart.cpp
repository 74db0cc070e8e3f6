#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the built program twice with a lock name of its own. The second start is given a data
// root and a home of its own, so that whatever it wrote would be found there.
class tst_SingleStart : public QObject
{
    Q_OBJECT
private slots:
    void secondStartEndsAtOnce();
};

void tst_SingleStart::secondStartEndsAtOnce()
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString lockName = QStringLiteral("optrix-single-%1").arg(QCoreApplication::applicationPid());
    env.insert(QStringLiteral("OPTRIX_INSTANCE_LOCK"), lockName);
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Tester"));
    env.insert(QStringLiteral("OPTRIX_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(OPTRIX_BINARY), {});
    QVERIFY(first.waitForStarted());
    // The first instance holds its lock once the Settings folder exists (the login wrote there).
    const QString logins = home.path() + QStringLiteral("/Settings/logins.cfg");
    // The file is made empty and owner-only first, then replaced with the entries: wait for those.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(logins).size() > 0, 30000);
    auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray loginsBefore = contents(logins);
    const QDateTime loginsWritten = QFileInfo(logins).lastModified();

    // Started on its own, the program fills an empty data root with its folders and a login file.
    QTemporaryDir secondHome;
    QProcessEnvironment secondEnv = env;
    secondEnv.insert(QStringLiteral("OPTRIX_HOME"), secondHome.path());
    secondEnv.insert(QStringLiteral("HOME"), secondHome.path());
    QProcess second;
    second.setProcessEnvironment(secondEnv);
    second.start(QStringLiteral(OPTRIX_BINARY), {});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());
    // The second start left nothing of its own: no folders, no login file, and the first
    // instance's login file was not written again.
    QCOMPARE(QDir(secondHome.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(contents(logins), loginsBefore);
    QCOMPARE(QFileInfo(logins).lastModified(), loginsWritten);
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(tst_SingleStart)
#include "tst_singlestart.moc"
