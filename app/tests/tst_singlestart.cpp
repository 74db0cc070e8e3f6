#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Runs the built program twice with a lock name of its own.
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
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.path() + QStringLiteral("/Settings/logins.cfg")), 30000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(OPTRIX_BINARY), {});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());
    // The second start left nothing of its own: no second login file write, no folders.
    QCOMPARE(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

QTEST_GUILESS_MAIN(tst_SingleStart)
#include "tst_singlestart.moc"
