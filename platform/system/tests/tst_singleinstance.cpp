/*
 * Exercises the single-instance lock inside one process, with two SingleInstance objects of the
 * same name standing for two program runs. The first three tests put the process id into the name,
 * so parallel runs of this test do not fight over one lock file. The last test lets an environment
 * variable supply the name instead.
 */
#include "system/singleinstance.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

class tst_SingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void secondHolderRefused();
    void releasedLockCanBeTaken();
    void staleLockTakenOver();
    void environmentNamesTheLock();
};

static QString uniqueName(const char *tag)
{
    return QStringLiteral("optrix-test-%1-%2").arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid());
}

void tst_SingleInstance::secondHolderRefused()
{
    SingleInstance first(uniqueName("a"));
    SingleInstance second(uniqueName("a"));
    QVERIFY(first.tryAcquire());
    QVERIFY(!second.tryAcquire());
    QVERIFY(first.isHeld());
    QVERIFY(!second.isHeld());
}

void tst_SingleInstance::releasedLockCanBeTaken()
{
    SingleInstance first(uniqueName("b"));
    QVERIFY(first.tryAcquire());
    first.release();
    QVERIFY(!QFile::exists(first.lockPath()));
    SingleInstance second(uniqueName("b"));
    QVERIFY(second.tryAcquire());
}

// A crashed run leaves its lock file behind; its process id no longer runs.
void tst_SingleInstance::staleLockTakenOver()
{
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    QVERIFY(gone.waitForFinished());
    // QProcess answers id 0 once its child has ended, in which case the 999999 below is written as
    // the dead id.
    const qint64 deadPid = gone.processId();
    SingleInstance probe(uniqueName("c"));
    QFile file(probe.lockPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(deadPid > 0 ? deadPid : 999999) + "\nOptrix\n"
               + QSysInfo::machineHostName().toUtf8() + "\n");
    file.close();
    QVERIFY(probe.tryAcquire());
}

void tst_SingleInstance::environmentNamesTheLock()
{
    qputenv("OPTRIX_INSTANCE_LOCK", "custom/../name");
    const QString name = SingleInstance::defaultName();
    // Built while the variable is still set, so its path comes from the custom name. Slashes
    // become underscores in the file name: "custom/../name" gives "custom_.._name.lock".
    SingleInstance lock;
    qunsetenv("OPTRIX_INSTANCE_LOCK");
    QCOMPARE(name, QStringLiteral("custom/../name"));
    // The name never leaves the runtime folder.
    QVERIFY(lock.lockPath().endsWith(QStringLiteral("/custom_.._name.lock")));
    QCOMPARE(SingleInstance::defaultName(), QStringLiteral("Optrix"));
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
