/*
 * Writes files through SafeSave::writeFile() and checks both its answer and what is left on disk.
 */
#include <QTest>

#include "safesave.h"

#include <csignal>
#include <sys/resource.h>

// A write that the system cuts short must fail and leave the previous file whole.
class tst_SafeSave : public QObject
{
    Q_OBJECT
private slots:
    void replacesWholeFile();
    void shortWriteKeepsOldFile();
    void missingFolderFails();
};

void tst_SafeSave::replacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    QVERIFY(SafeSave::writeFile(path, "first version, longer"));
    // Shorter than the first version, so any leftover tail of the old content would show.
    QVERIFY(SafeSave::writeFile(path, "second"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("second"));
}

void tst_SafeSave::shortWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.txt");
    QVERIFY(SafeSave::writeFile(path, "old"));

    // Root passes permissions but not a file-size limit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again. The 300 KiB write passes 64 KiB
    // and fails with an error, as the ignored signal no longer ends the process.
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = SafeSave::writeFile(path, QByteArray(300 * 1024, 'x'));
    // Restored before any check, because a failing check returns at once.
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!ok);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    // Hidden files are listed too, so a temporary file left behind would fail the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.txt"});
}

void tst_SafeSave::missingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY(!SafeSave::writeFile(dir.filePath("no/such/folder/c.txt"), "x"));
}

QTEST_GUILESS_MAIN(tst_SafeSave)
#include "tst_safesave.moc"
