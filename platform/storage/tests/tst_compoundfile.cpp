/*
 * Exercises CompoundFile from outside, through files made in one temporary folder and through byte
 * arrays. Streams are filled from seeded pseudo-random data, so a test can rebuild the expected
 * bytes from size and seed instead of keeping them. Written files are judged by a second
 * implementation, olefile run in a python3 process, as well as by CompoundFile's own reader.
 * Damage tests take the bytes of a sound file, patch header, FAT or directory fields at their
 * offsets in the format, and open the result. Locking is checked within the process and against
 * the flock command. Since a held file cannot be opened again, tests close one object before
 * opening the next on the same path.
 */
#include "storage/compoundfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

// The same size and seed give the same bytes on every run, because the standard fixes the output
// of mt19937. With one seed, a shorter pattern is the beginning of a longer one, so streams that
// must differ in content need different seeds.
std::vector<uint8_t> pattern(size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(size);
    for (auto &b : v)
        b = uint8_t(gen());
    return v;
}

// Lowercase hex, the form Python's hexdigest() prints, so that the two can be compared as text.
QString sha(const std::vector<uint8_t> &v)
{
    return QString::fromLatin1(QCryptographicHash::hash(QByteArrayView(v.data(), qsizetype(v.size())),
                                                        QCryptographicHash::Sha256).toHex());
}

std::filesystem::path fsPath(const QString &p)
{
    return std::filesystem::path(p.toStdString());
}

// Runs Debian's python3 (not the pyenv one on PATH) on a script; stdout, or a failure with
// python's own words in *errors.
QString python(const QString &script, const QStringList &args, bool *ok, QString *errors = nullptr)
{
    QProcess p;
    // With -c, sys.argv[0] is "-c" itself, so the first element of args reaches the script as
    // sys.argv[1].
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    // Logged in addition to *errors, so callers that pass no errors pointer still leave python's
    // message in the test output.
    if (!*ok)
        qWarning("%s", qPrintable(stderrText));
    if (errors)
        *errors = stderrText;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One line per root stream, "name size sha256", sorted; then olefile's own list of defects.
const char *const OleListing = R"(
import sys, hashlib, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in sorted(ole.listdir()):
    data = ole.openstream(entry).read()
    print('/'.join(entry), len(data), hashlib.sha256(data).hexdigest())
print('issues', len(ole.parsing_issues))
print('difat', ole.num_difat_sectors)
)";

// Little-endian, as the format stores its numbers: bytes 20 4E 00 00 give 0x4E20 = 20000. Each
// byte goes through uint8_t first, because where char is signed a byte such as 0xFE would
// otherwise widen to 0xFFFFFFFE and spoil the upper bits.
uint32_t get32(const QByteArray &b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16
        | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The inverse of get32(): the lowest byte goes first. Writing through the non-const QByteArray
// detaches it, so a copy of good can be patched without changing good.
void put32(QByteArray &b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(uint8_t(v >> (8 * i)));
}

// The header fills the first 512 bytes and sector 0 follows it, hence the + 1: sector 3 starts at
// (3 + 1) * 512 = 2048.
qsizetype sectorAt(uint32_t s) { return qsizetype(s + 1) * 512; }
// The header's DIFAT array begins at 0x4C, and its first element names the first FAT sector. Just
// that sector is looked up, so s must be below 128 (512 / 4 entries); the small files patched here
// stay within that.
qsizetype fatEntryAt(const QByteArray &b, uint32_t s) { return sectorAt(get32(b, 0x4C)) + 4 * s; }
// 0x30 in the header holds the first directory sector. The directory's chain is not followed, so i
// must be 0 to 3 (512 / 128 entries), where 0 is the root entry.
qsizetype dirEntryAt(const QByteArray &b, int i) { return sectorAt(get32(b, 0x30)) + 128 * i; }

std::vector<uint8_t> bytesOf(const QByteArray &b) { return std::vector<uint8_t>(b.begin(), b.end()); }

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name without the suffix. One object serves the whole run, so the
// tests share its folder.
class TestCompoundFile : public QObject
{
    Q_OBJECT

private slots:
    void writtenFilesReadByOlefile_data();
    void writtenFilesReadByOlefile();
    void readsFileOfAnotherWriter();
    void damagedFilesFail_data();
    void damagedFilesFail();
    void randomDamageNeverCrashes();
    void secondOpenerFailsAtOnce();
    void createReplacesWholeFile();
    void createKeepsFileHeldByOthers();
    void createWithStreamInOneWrite_data();
    void createWithStreamInOneWrite();
    void shorterWriteLeavesNoStaleBytes();
    void readOnlyRefusesChanges();
    void rewriteKeepsNestedStorages();

private:
    // Shared by the tests, so each uses file names of its own; the folder is removed when the
    // object is destroyed.
    QTemporaryDir dir;
    QByteArray goodFile(const QString &name, size_t small, size_t large);
};

// Writes a file with the streams "Small" (seed 1) and "Workbook" (seed 2) and returns its bytes,
// leaving it on disk under name for tests that go on with it. Any failure gives an empty array,
// which callers test for. A small size below 4096 and a large one from 4096 up put the two streams
// into the mini stream and into ordinary sectors.
QByteArray TestCompoundFile::goodFile(const QString &name, size_t small, size_t large)
{
    const QString path = dir.filePath(name);
    auto cf = CompoundFile::create(fsPath(path));
    if (!cf)
        return {};
    const auto a = pattern(small, 1), b = pattern(large, 2);
    if (!cf->createStream(u"Small") || !cf->writeStream(u"Small", a.data(), a.size())
        || !cf->createStream(u"Workbook") || !cf->writeStream(u"Workbook", b.data(), b.size()))
        return {};
    // Closed before reading, so the bytes are those a finished file leaves behind, and the path is
    // free for the caller to open.
    cf.reset();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestCompoundFile::writtenFilesReadByOlefile_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("no stream") << QList<int>{};
    QTest::newRow("empty stream") << QList<int>{0};
    // Sizes around the 64-byte mini sector, up to the last size that still belongs in the mini
    // stream.
    QTest::newRow("mini stream") << QList<int>{1, 63, 64, 65, 4095};
    QTest::newRow("at the cutoff") << QList<int>{4096, 4097};
    // Nine streams and the root make ten directory entries; at four to a sector the directory
    // needs a chain of three sectors.
    QTest::newRow("mixed, many entries") << QList<int>{10, 5000, 0, 700, 100000, 3, 9, 12, 4000};
    // The header has room for 109 FAT sectors, each covering 128 sectors of 512 bytes, which is
    // 7143424 bytes in total. This stream of 7352377 bytes exceeds that, so the remaining FAT
    // sectors have to be listed in a DIFAT sector.
    QTest::newRow("above 7 MB, with DIFAT") << QList<int>{7 * 1024 * 1024 + 12345, 200};
}

void TestCompoundFile::writtenFilesReadByOlefile()
{
    QFETCH(QList<int>, sizes);
    const QString path = dir.filePath(QStringLiteral("written.cfb"));
    QStringList expected;
    {
        // The scope ends the writer's hold on the file; the open() further down would fail while
        // it lasted.
        auto cf = CompoundFile::create(fsPath(path));
        QVERIFY(cf);
        for (int i = 0; i < sizes.size(); ++i) {
            const std::u16string name = i == 0 ? u"Workbook" : u"Stream " + std::u16string(1, char16_t(u'A' + i));
            const auto data = pattern(size_t(sizes[i]), unsigned(i + 7));
            QVERIFY(cf->createStream(name));
            QVERIFY(cf->writeStream(name, data.data(), data.size()));
            expected << QStringLiteral("%1 %2 %3").arg(QString::fromStdU16String(name)).arg(sizes[i]).arg(sha(data));
        }
    }
    // The script sorts by entry name. Sorting whole lines gives the same order here, as the names
    // are distinct and none is the beginning of another.
    expected.sort();
    bool ok = false;
    QStringList lines = python(QString::fromLatin1(OleListing), {path}, &ok).split(u'\n', Qt::SkipEmptyParts);
    // Must come before takeLast(), which may not be called on an empty list, the likely result of
    // a failed script.
    QVERIFY(ok);
    // The script prints the difat line last and the issues line before it, so they are taken off
    // in that order and leave just the streams. value(0) yields 0 for the row without streams,
    // where sizes[0] would be out of range.
    QCOMPARE(lines.takeLast(), QStringLiteral("difat %1").arg(sizes.value(0) > 7 * 1024 * 1024 ? 1 : 0));
    QCOMPARE(lines.takeLast(), QStringLiteral("issues 0"));
    QCOMPARE(lines, expected);

    // And our own reader, opened afresh.
    auto cf = CompoundFile::open(fsPath(path), false);
    QVERIFY(cf);
    QCOMPARE(int(cf->streamNames().size()), int(sizes.size()));
    for (int i = 0; i < sizes.size(); ++i) {
        // The case is the reverse of what was written ("Stream B" is asked for as "stream b"), so
        // this also checks that names match without regard to case.
        const std::u16string name = i == 0 ? u"WORKBOOK" : u"stream " + std::u16string(1, char16_t(u'a' + i));
        std::vector<uint8_t> back;
        QVERIFY(cf->readStream(name, back));
        QCOMPARE(sha(back), sha(pattern(size_t(sizes[i]), unsigned(i + 7))));
    }
}

void TestCompoundFile::readsFileOfAnotherWriter()
{
    // A workbook from python3-xlwt, whose stream bytes olefile also reports.
    const QString path = dir.filePath(QStringLiteral("other.xls"));
    bool ok = false;
    QString errors;
    const QString digest = python(QStringLiteral(R"(
import sys, hashlib, xlwt, olefile
wb = xlwt.Workbook()
ws = wb.add_sheet('Sheet1')
for r in range(3000):
    ws.write(r, 0, 'row %d' % r)
    ws.write(r, 1, r * 1.5)
wb.save(sys.argv[1])
data = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()
print(len(data), hashlib.sha256(data).hexdigest())
)"), {path}, &ok, &errors).trimmed();
    // scripts/setup.sh installs python3-xlwt: under CI its absence is a failure, not a skip.
    // Any other failure of the writer fails the test with its reasons.
    const bool missing = !QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
        || errors.contains(QLatin1String("No module named 'xlwt'"))
        || errors.contains(QLatin1String("No module named 'olefile'"));
    // A failed script is skipped just when python or a module is absent and CI is unset or empty.
    // With CI set, or with any other error, it counts as a failure.
    if (!ok && (!missing || !qEnvironmentVariableIsEmpty("CI")))
        QFAIL(qPrintable(QStringLiteral("python3-xlwt did not write the workbook: ") + errors));
    if (!ok)
        QSKIP("python3-xlwt is not installed");
    auto cf = CompoundFile::open(fsPath(path), false);
    QVERIFY(cf);
    std::vector<uint8_t> data;
    QVERIFY(cf->readStream(u"Workbook", data));
    QCOMPARE(QStringLiteral("%1 %2").arg(data.size()).arg(sha(data)), digest);
}

void TestCompoundFile::damagedFilesFail_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = goodFile(QStringLiteral("good.cfb"), 300, 20000);
    QVERIFY(!good.isEmpty());
    QVERIFY(CompoundFile::openMemory(bytesOf(good)));
    // Finds Workbook by its size, as the order of the entries in the directory is not assumed. In
    // a directory entry 0x74 holds the start sector and 0x78 the size. A result of 0 means not
    // found and is caught by the check on bigStart below.
    const uint32_t bigStart = [&] {
        for (int i = 1; i < 4; ++i)
            if (get32(good, dirEntryAt(good, i) + 0x78) == 20000)
                return get32(good, dirEntryAt(good, i) + 0x74);
        return 0u;
    }();
    const int bigEntry = get32(good, dirEntryAt(good, 1) + 0x78) == 20000 ? 1 : 2;
    // The root is entry 0 and the two streams are entries 1 and 2, so the numbers of the streams
    // add up to 3.
    const int smallEntry = 3 - bigEntry;
    const uint32_t smallStart = get32(good, dirEntryAt(good, smallEntry) + 0x74);
    // 0x3C in the header names the first mini FAT sector. The entries patched below lie in it,
    // since Small's 300 bytes take just five mini sectors of 64 bytes.
    const qsizetype miniFatAt = sectorAt(get32(good, 0x3C));
    QVERIFY(bigStart > 0);

    QByteArray b = good;
    b.truncate(good.size() / 2);
    QTest::newRow("truncated in the stream") << b;
    QTest::newRow("header only") << good.left(512);
    QTest::newRow("shorter than a header") << good.left(100);
    QTest::newRow("empty") << QByteArray();
    b = good;
    b[3] = 0;
    QTest::newRow("bad signature") << b;
    b = good;
    // Workbook needs 40 sectors for its 20000 bytes. With its sectors in a row, bigStart + 3 is
    // the fourth, and linking it back to the first makes a chain that never ends.
    put32(b, fatEntryAt(good, bigStart + 3), bigStart);
    QTest::newRow("FAT cycle") << b;
    b = good;
    put32(b, fatEntryAt(good, bigStart + 3), 0x00FFFFFF);
    QTest::newRow("FAT sector past the end") << b;
    b = good;
    // 0xFFFFFFFE marks the end of a chain: four sectors hold 2048 bytes while the entry still
    // claims 20000.
    put32(b, fatEntryAt(good, bigStart + 3), 0xFFFFFFFE);
    QTest::newRow("chain shorter than the size") << b;
    b = good;
    put32(b, dirEntryAt(good, bigEntry) + 0x74, 0xFFFFFFF0);
    QTest::newRow("start sector out of range") << b;
    b = good;
    put32(b, 0x30, 0x7FFFFFF0);
    QTest::newRow("directory sector out of range") << b;
    b = good;
    // The directory's first sector is made its own successor.
    put32(b, fatEntryAt(good, get32(good, 0x30)), get32(good, 0x30));
    QTest::newRow("directory chain loop") << b;
    b = good;
    put32(b, 0x2C, 0xFFFFFFFF);
    QTest::newRow("huge FAT count") << b;
    b = good;
    // 200 FAT sectors are more than the 109 the header can list, so a reader must go on to the
    // DIFAT chain. Its start, at 0x44, is pointed at the directory sector, whose content is no
    // list of FAT sectors.
    put32(b, 0x2C, 200);
    put32(b, 0x44, get32(good, 0x30));
    QTest::newRow("FAT count beyond the DIFAT") << b;
    b = good;
    put32(b, dirEntryAt(good, bigEntry) + 0x78, 0xFFFFFFF0);
    QTest::newRow("huge stream size") << b;
    b = good;
    // 4000 stays below the 4096 cutoff, so the stream is still looked up in the mini stream, where
    // its chain of five mini sectors provides 320 bytes.
    put32(b, dirEntryAt(good, smallEntry) + 0x78, 4000);
    QTest::newRow("mini stream size beyond the mini stream") << b;
    b = good;
    // The second mini sector of Small links back to the first.
    put32(b, miniFatAt + 4 * (smallStart + 1), smallStart);
    QTest::newRow("mini FAT cycle") << b;
    b = good;
    put32(b, miniFatAt + 4 * (smallStart + 1), 5000);
    QTest::newRow("mini sector out of range") << b;
    b = good;
    // 0x4C is the child field of an entry, the top of the tree of names below it; 0x44 and 0x48,
    // used in the next rows, are the left and right siblings.
    put32(b, dirEntryAt(good, 0) + 0x4C, 0);
    QTest::newRow("root is its own child") << b;
    b = good;
    put32(b, dirEntryAt(good, bigEntry) + 0x44, uint32_t(bigEntry));
    QTest::newRow("entry is its own sibling") << b;
    b = good;
    put32(b, dirEntryAt(good, bigEntry) + 0x48, 100000);
    QTest::newRow("sibling past the directory") << b;
    b = good;
    // 0x42 is the entry type: 0 is unused, 1 a storage, 2 a stream and 5 the root.
    b[dirEntryAt(good, bigEntry) + 0x42] = 0;
    QTest::newRow("unused entry in the tree") << b;
    b = good;
    // 0x40 holds the length of the name in bytes. 0xC8 is 200, while the name field has 64.
    b[dirEntryAt(good, bigEntry) + 0x40] = char(0xC8);
    QTest::newRow("name length beyond the entry") << b;
    b = good;
    b[dirEntryAt(good, 0) + 0x42] = 2;
    QTest::newRow("root entry not a root") << b;
}

void TestCompoundFile::damagedFilesFail()
{
    QFETCH(QByteArray, bytes);
    // Damage must show as a failed open or a failed read, never as garbage read as success.
    auto cf = CompoundFile::openMemory(bytesOf(bytes));
    // A refused open is already a pass. The reads below concern damage that shows only once a
    // stream's chain is followed.
    if (!cf)
        return;
    std::vector<uint8_t> big, small;
    // One failed read is enough, since each row damages at most one of the streams and the other
    // may still be read in full.
    const bool both = cf->readStream(u"Workbook", big) && cf->readStream(u"Small", small);
    QVERIFY(!both);

    // The same bytes as a file on disk behave alike.
    const QString path = dir.filePath(QStringLiteral("damaged.cfb"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    cf = CompoundFile::open(fsPath(path), false);
    QVERIFY(!cf || !(cf->readStream(u"Workbook", big) && cf->readStream(u"Small", small)));
}

void TestCompoundFile::randomDamageNeverCrashes()
{
    // Small random damage to the structural sectors: every outcome is a result, none a crash.
    const QByteArray good = goodFile(QStringLiteral("fuzz.cfb"), 1000, 6000);
    QVERIFY(!good.isEmpty());
    std::mt19937 gen(12345);
    // The first 2048 bytes: the header and the three sectors after it.
    const qsizetype structural = std::min<qsizetype>(good.size(), 512 * 4);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray b = good;
        const int flips = 1 + int(gen() % 4);
        for (int i = 0; i < flips; ++i) {
            const qsizetype at = qsizetype(gen() % uint32_t(structural));
            // Half of the changes write 0xFF, which random bytes would seldom produce and which
            // makes very large numbers and the format's special sector marks more likely.
            b[at] = (gen() % 2) ? char(gen()) : char(0xFF);
        }
        auto cf = CompoundFile::openMemory(bytesOf(b));
        if (!cf)
            continue;
        ++opened;
        for (const auto &name : cf->streamNames()) {
            std::vector<uint8_t> v;
            // streamSize() returns an optional, and an empty one is unequal to any size, so a
            // stream that can be read but has no size fails here too.
            if (cf->readStream(name, v))
                QVERIFY(v.size() == cf->streamSize(name));
        }
    }
    // Keeps the test from passing without having read anything, as it would if every damaged file
    // were refused at open.
    QVERIFY(opened > 0);
}

void TestCompoundFile::secondOpenerFailsAtOnce()
{
    const QString path = dir.filePath(QStringLiteral("held.cfb"));
    QVERIFY(!goodFile(QStringLiteral("held.cfb"), 10, 5000).isEmpty());
    {
        auto first = CompoundFile::open(fsPath(path), true);
        QVERIFY(first);
        QVERIFY(!CompoundFile::open(fsPath(path), false));
        QVERIFY(!CompoundFile::open(fsPath(path), true));
        QVERIFY(!CompoundFile::create(fsPath(path)));
        // Another process sees the lock too, also after a write has replaced the file.
        const auto data = pattern(6000, 3);
        // The write renames a new file over the path. A lock left on the old file would no longer
        // guard the name, so the flock call after it shows that the new file is locked as well.
        QVERIFY(first->writeStream(u"Workbook", data.data(), data.size()));
        // flock -n gives up at once with exit code 1 when the lock is taken; otherwise it runs
        // "true" and returns 0.
        QCOMPARE(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")}), 1);
    }
    QCOMPARE(QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")}), 0);

    // Held by another process: we fail at once instead of waiting.
    QProcess holder;
    // With -o the lock is not passed on to the command, so flock itself is the sole holder and
    // killing it frees the file, even if the sleep lives on. The echo runs once the lock is held,
    // so waiting for output means waiting for the lock.
    holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), path, QStringLiteral("-c"), QStringLiteral("echo held; exec sleep 60")});
    QVERIFY(holder.waitForReadyRead(10000));
    QVERIFY(!CompoundFile::open(fsPath(path), false));
    QVERIFY(!CompoundFile::create(fsPath(path)));
    holder.kill();
    holder.waitForFinished();
    QVERIFY(CompoundFile::open(fsPath(path), false));

    // No temporary files are left beside it.
    QDir folder(dir.path());
    // QDir::Hidden is needed to see names that begin with a dot. The folder is shared, so
    // leftovers of the tests run earlier would show as well.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")), QStringList());
}

void TestCompoundFile::createReplacesWholeFile()
{
    const QString path = dir.filePath(QStringLiteral("replaced.cfb"));
    QVERIFY(!goodFile(QStringLiteral("replaced.cfb"), 10, 5000).isEmpty());
    auto cf = CompoundFile::create(fsPath(path));
    QVERIFY(cf);
    QVERIFY(cf->streamNames().empty());
    QVERIFY(!cf->streamSize(u"Workbook"));
    // Gives up the file, without which the open() on the next line would return null.
    cf.reset();
    QVERIFY(CompoundFile::open(fsPath(path), false)->streamNames().empty());

    // A file that is not a compound file is replaced too; a folder is not.
    QFile text(path);
    QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write("plain text");
    text.close();
    QVERIFY(!CompoundFile::open(fsPath(path), false));
    QVERIFY(CompoundFile::create(fsPath(path)));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.cfb")));
    QVERIFY(!CompoundFile::create(fsPath(dir.filePath(QStringLiteral("folder.cfb")))));
    QVERIFY(!CompoundFile::create(fsPath(dir.filePath(QStringLiteral("missing/x.cfb")))));
}

void TestCompoundFile::createKeepsFileHeldByOthers()
{
    const QString path = dir.filePath(QStringLiteral("kept.cfb"));
    const QByteArray before = goodFile(QStringLiteral("kept.cfb"), 10, 5000);
    // A read-only holder is enough to keep create() from replacing the file.
    auto holder = CompoundFile::open(fsPath(path), false);
    QVERIFY(holder);
    QVERIFY(!CompoundFile::create(fsPath(path)));
    const auto data = pattern(100, 3);
    QVERIFY(!CompoundFile::create(fsPath(path), u"Workbook", data.data(), data.size()));
    // QFile does not ask for the lock, so the content can be compared while holder still has the
    // file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestCompoundFile::createWithStreamInOneWrite_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty stream") << 0;
    QTest::newRow("mini stream") << 100;
    QTest::newRow("at the mini stream cutoff") << 4096;
    QTest::newRow("large stream") << 300000;
}

// The file made in one write is the file made step by step: same bytes, same stream.
void TestCompoundFile::createWithStreamInOneWrite()
{
    QFETCH(int, size);
    const auto data = pattern(size_t(size), 5);
    const QString stepwise = dir.filePath(QStringLiteral("stepwise.cfb"));
    const QString once = dir.filePath(QStringLiteral("once.cfb"));
    {
        auto cf = CompoundFile::create(fsPath(stepwise));
        QVERIFY(cf);
        QVERIFY(cf->createStream(u"Workbook"));
        QVERIFY(cf->writeStream(u"Workbook", data.data(), data.size()));
    }
    {
        auto cf = CompoundFile::create(fsPath(once), u"Workbook", data.data(), data.size());
        QVERIFY(cf);
        std::vector<uint8_t> held;
        // Read from the object create() returned, before any reopening, so its state in memory is
        // checked apart from the file.
        QVERIFY(cf->readStream(u"Workbook", held));
        QVERIFY(held == data);
    }
    QFile a(stepwise), b(once);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The files can be equal only if nothing that varies between runs, such as a time, is written
    // into them.
    QCOMPARE(b.readAll(), a.readAll());
    // The format forbids "/" in entry names. The scope above has released the path, so it is the
    // name, not a lock, that makes this fail.
    QVERIFY(!CompoundFile::create(fsPath(once), u"bad/name", data.data(), data.size()));
}

void TestCompoundFile::shorterWriteLeavesNoStaleBytes()
{
    const QString path = dir.filePath(QStringLiteral("shorter.cfb"));
    QVERIFY(!goodFile(QStringLiteral("shorter.cfb"), 300, 20000).isEmpty());
    auto cf = CompoundFile::open(fsPath(path), true);
    QVERIFY(cf);
    // Both new sizes stay on their stream's side of the 4096 cutoff: 20000 to 5000 in ordinary
    // sectors, 300 to 10 in the mini stream.
    const auto shorter = pattern(5000, 9), tiny = pattern(10, 10);
    QVERIFY(cf->writeStream(u"Workbook", shorter.data(), shorter.size()));
    QVERIFY(cf->writeStream(u"Small", tiny.data(), tiny.size()));
    // A separate step, because in a plain assignment open() would run while the old object still
    // held the file, and would fail.
    cf.reset();
    cf = CompoundFile::open(fsPath(path), false);
    QVERIFY(cf);
    std::vector<uint8_t> a, b;
    QVERIFY(cf->readStream(u"Workbook", a));
    QVERIFY(cf->readStream(u"Small", b));
    QVERIFY(a == shorter);
    QVERIFY(b == tiny);
    std::vector<uint8_t> prefix(4000, 0);
    QCOMPARE(cf->readStream(u"Workbook", prefix.data(), 4), std::optional<size_t>(4));
    QVERIFY(std::equal(prefix.begin(), prefix.begin() + 4, shorter.begin()));
    // Asking for 4000 bytes of a 10-byte stream is no error: the count returned is what the stream
    // had.
    QCOMPARE(cf->readStream(u"Small", prefix.data(), prefix.size()), std::optional<size_t>(10));
}

void TestCompoundFile::readOnlyRefusesChanges()
{
    const QString path = dir.filePath(QStringLiteral("readonly.cfb"));
    const QByteArray before = goodFile(QStringLiteral("readonly.cfb"), 10, 5000);
    auto cf = CompoundFile::open(fsPath(path), false);
    QVERIFY(cf);
    const uint8_t x = 1;
    QVERIFY(!cf->writeStream(u"Workbook", &x, 1));
    QVERIFY(!cf->createStream(u"Other"));
    QVERIFY(!cf->streamSize(u"Missing"));
    // Filled beforehand, so that the check below proves a failed read empties the vector.
    std::vector<uint8_t> v{1, 2};
    QVERIFY(!cf->readStream(u"Missing", v));
    QVERIFY(v.empty());
    cf.reset();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestCompoundFile::rewriteKeepsNestedStorages()
{
    // Root streams W, S, X; then S is made a storage holding X, as files of other writers have.
    const QString path = dir.filePath(QStringLiteral("nested.cfb"));
    {
        auto cf = CompoundFile::create(fsPath(path));
        QVERIFY(cf);
        const auto x = pattern(6000, 4);
        for (const char16_t *name : {u"W", u"S", u"X"})
            QVERIFY(cf->createStream(name));
        QVERIFY(cf->writeStream(u"X", x.data(), x.size()));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    int ids[3] = {};
    for (int i = 1; i < 4; ++i)
        ids[QByteArrayLiteral("WSX").indexOf(b[dirEntryAt(b, i)])] = i;
    const qsizetype w = dirEntryAt(b, ids[0]), st = dirEntryAt(b, ids[1]);
    QCOMPARE(get32(b, dirEntryAt(b, 0) + 0x4C), uint32_t(ids[0])); // W is the middle of three
    // 0xFFFFFFFF means no sibling. It cuts X, the right sibling of W, out of the root's tree; S
    // stays as the left one and takes X as its child below.
    put32(b, w + 0x48, 0xFFFFFFFF);
    b[st + 0x42] = 1;
    put32(b, st + 0x4C, uint32_t(ids[2]));
    put32(b, st + 0x74, 0);
    // readAll() left the position at the end, so without this the patched copy would be appended.
    // The length is unchanged, so overwriting in place is enough.
    f.seek(0);
    f.write(b);
    f.close();

    auto cf = CompoundFile::open(fsPath(path), true);
    QVERIFY(cf);
    // S is now a storage and X lies inside it, so neither counts as a stream of the root.
    QCOMPARE(cf->streamNames(), std::vector<std::u16string>{u"W"});
    const auto w2 = pattern(100, 5);
    QVERIFY(cf->writeStream(u"W", w2.data(), w2.size()));
    cf.reset();
    bool ok = false;
    const QStringList lines = python(QString::fromLatin1(OleListing), {path}, &ok).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(ok);
    // X cannot be reached through streamNames(), yet the rewrite caused by changing W has to carry
    // it along with its bytes. mid(0, 2) leaves out the issues and difat lines.
    QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("S/X 6000 ") + sha(pattern(6000, 4)),
                                           QStringLiteral("W 100 ") + sha(w2)}));
}

// The tests need an application object for Qt but no windows, so they run without a display.
QTEST_GUILESS_MAIN(TestCompoundFile)
#include "tst_compoundfile.moc"
