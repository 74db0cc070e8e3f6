/*
 * Runs the built program as a child process and judges it only by what it prints and how it ends.
 * Each data row gives the value that sets when the program quits, the capture source and how many
 * starts share one home folder. The environment is built once per row; the starts then follow one
 * another, each having ended before the next begins.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the built program unattended (the login pre-answered, quitting after its first paint) and
// checks how it ends: a window closed before the camera plug-ins load, or after, ends the program
// with status 0, its paint reported.
class tst_ProgramExit : public QObject
{
    Q_OBJECT
private slots:
    void endsWithStatusZero_data();
    void endsWithStatusZero();
};

void tst_ProgramExit::endsWithStatusZero_data()
{
    QTest::addColumn<QString>("quitAfter");
    QTest::addColumn<QString>("capture");
    QTest::addColumn<int>("starts");

    QTest::newRow("at first paint, fresh data root") << "1" << "v4l2" << 1;
    QTest::newRow("at first paint, data root of an earlier start") << "1" << "v4l2" << 2;
    QTest::newRow("at first paint, simulated camera") << "1" << "simulated" << 1;
    QTest::newRow("after the plug-ins loaded") << "3000" << "v4l2" << 1;
    QTest::newRow("after the plug-ins loaded, simulated camera") << "3000" << "simulated" << 1;
}

void tst_ProgramExit::endsWithStatusZero()
{
    QFETCH(QString, quitAfter);
    QFETCH(QString, capture);
    QFETCH(int, starts);

    // One folder serves every start of the row, so a second start finds what the first one left.
    // It is deleted when the row ends.
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The process id keeps the name apart from that of another test process running at the same
    // time.
    env.insert(QStringLiteral("OPTRIX_INSTANCE_LOCK"),
               QStringLiteral("optrix-exit-%1").arg(QCoreApplication::applicationPid()));
    env.insert(QStringLiteral("OPTRIX_LOGIN_USER"), QStringLiteral("Tester"));
    env.insert(QStringLiteral("OPTRIX_HOME"), home.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OPTRIX_CAPTURE"), capture);
    env.insert(QStringLiteral("OPTRIX_QUIT_AFTER_FIRST_PAINT"), quitAfter);

    for (int start = 1; start <= starts; ++start) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(OPTRIX_BINARY), {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(program.waitForFinished(60000), "the program did not end");
        const QByteArray output = program.readAllStandardOutput();
        const QByteArray errors = program.readAllStandardError();
        // Both outputs go in through one arg call, so a percent mark inside them is not taken for
        // a placeholder.
        const QString said = QStringLiteral("start %1, stdout:\n%2\nstderr:\n%3")
                                 .arg(start)
                                 .arg(QString::fromLocal8Bit(output), QString::fromLocal8Bit(errors));
        QVERIFY2(output.contains("painted"), qPrintable(said));
        // Checked before the exit code, which means nothing after a crash.
        QVERIFY2(program.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("killed by a signal; ") + said));
        QVERIFY2(program.exitCode() == 0, qPrintable(QStringLiteral("status %1; ").arg(program.exitCode()) + said));
    }
}

QTEST_GUILESS_MAIN(tst_ProgramExit)
#include "tst_programexit.moc"
