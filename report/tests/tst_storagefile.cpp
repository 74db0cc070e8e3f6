/*
 * Tests StorageFile by writing compound files into a temporary folder and reading them back, both
 * through StorageFile and through an independent reader, python3-olefile. Patterned content from
 * bytes() is put on disk by savedWorkbook(), and what oleWorkbookDigest() reports is compared with
 * the text digest() builds from the same bytes. Other tests pin down the refusals: files that
 * cannot be opened, calls the open mode forbids, and calls while no file is open. A file has to be
 * closed, or its StorageFile destroyed, before another StorageFile can open it.
 */
#include "xlsbook/storagefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using XlsBook::OpenMode;
using XlsBook::StorageFile;
using XlsBook::StorageResult;

Q_DECLARE_METATYPE(XlsBook::OpenMode)

namespace {

std::filesystem::path fsPath(const QString &p)
{
    return std::filesystem::path(p.toStdString());
}

// The i >> 8 term shifts the pattern by one every 256 bytes: with seed 5, byte 0 is 5 and byte 256
// is 5 + 7936 + 1, which wraps to 6. Neighbouring 256-byte blocks therefore differ, and swapping
// them changes the digest.
std::vector<uint8_t> bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = uint8_t(seed + i * 31 + (i >> 8));
    return v;
}

// The "Workbook" stream as python3-olefile reads it, as hex of its SHA-256 and its size.
QString oleWorkbookDigest(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, hashlib, olefile\n"
                            "ole = olefile.OleFileIO(sys.argv[1])\n"
                            "print([ '/'.join(e) for e in ole.listdir() ])\n"
                            "d = ole.openstream('Workbook').read()\n"
                            "print(len(d), hashlib.sha256(d).hexdigest())\n"),
             path});
    // On a timeout or a nonzero exit the result is Python's error text, which does not match
    // digest() and so shows up in the failed comparison.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Builds the same text the Python script prints, listing included, so an extra stream or a
// different stream name fails the comparison just as wrong bytes do.
QString digest(const std::vector<uint8_t> &v)
{
    return QStringLiteral("['Workbook']\n%1 %2")
        .arg(v.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(QByteArrayView(v.data(), qsizetype(v.size())),
                                                          QCryptographicHash::Sha256).toHex()));
}

} // namespace

class TestStorageFile : public QObject
{
    Q_OBJECT

private slots:
    void saveAndLoad_data();
    void saveAndLoad();
    void shorterSaveLeavesNoStaleBytes();
    void createReplacesWholeFile();
    void missingWorkbookStreamFails();
    void openFails_data();
    void openFails();
    void modesLimitAccess();
    void readOnlyFileLoadsForReading();
    void nothingOpenFails();

private:
    // One folder serves the whole class, so a file name used twice means the same file.
    // saveAndLoad() relies on create() replacing book.xls for each of its rows.
    QTemporaryDir dir;
    QString savedWorkbook(const QString &name, const std::vector<uint8_t> &content);
};

// Returns the path of a file holding a Workbook stream, or an empty string when a step fails. The
// local StorageFile is destroyed on return, which releases the file for the next opener.
QString TestStorageFile::savedWorkbook(const QString &name, const std::vector<uint8_t> &content)
{
    const QString path = dir.filePath(name);
    StorageFile file;
    if (!file.create(fsPath(path)) || file.makeStream(u"Workbook") != StorageResult::Success
        || file.writeStream(u"Workbook", content.data(), content.size()) != StorageResult::Success)
        return QString();
    return path;
}

void TestStorageFile::saveAndLoad_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty stream") << 0;
    QTest::newRow("in the mini stream") << 1000;
    QTest::newRow("in sectors") << 70000;
    QTest::newRow("above 7 MB") << 7500000;
}

void TestStorageFile::saveAndLoad()
{
    QFETCH(int, size);
    const auto content = bytes(size_t(size), 5);
    const QString path = savedWorkbook(QStringLiteral("book.xls"), content);
    QVERIFY(!path.isEmpty());
    QCOMPARE(oleWorkbookDigest(path), digest(content));

    StorageFile file;
    QVERIFY(file.open(fsPath(path), OpenMode::Read));
    // Starts with stale values, so the row with the empty stream shows that readStream() replaces
    // the vector's content.
    std::vector<uint8_t> back{9, 9, 9};
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Success);
    QVERIFY(back == content);
    std::vector<uint8_t> head(16, 0);
    // Asks for 16 bytes even of the empty stream: a stream shorter than the request still gives
    // Success, and only min(16, size) bytes are compared.
    QCOMPARE(file.readStreamBytes(u"Workbook", head.data(), head.size()), StorageResult::Success);
    QVERIFY(std::equal(head.begin(), head.begin() + std::min<qsizetype>(16, size), content.begin()));
}

void TestStorageFile::shorterSaveLeavesNoStaleBytes()
{
    const QString path = savedWorkbook(QStringLiteral("shorter.xls"), bytes(9000, 1));
    QVERIFY(!path.isEmpty());
    StorageFile file;
    QVERIFY(file.open(fsPath(path)));
    const auto shorter = bytes(3000, 2);
    QCOMPARE(file.writeStream(u"Workbook", shorter.data(), shorter.size()), StorageResult::Success);
    file.close();
    QCOMPARE(oleWorkbookDigest(path), digest(shorter));
}

void TestStorageFile::createReplacesWholeFile()
{
    const QString path = savedWorkbook(QStringLiteral("again.xls"), bytes(9000, 1));
    QVERIFY(!path.isEmpty());
    StorageFile file;
    QVERIFY(file.create(fsPath(path)));
    std::vector<uint8_t> back{1};
    // The old file held 9000 bytes in this stream; after create() the stream is gone until
    // makeStream() adds it again.
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Failure);
    QVERIFY(back.empty());
    QCOMPARE(file.makeStream(u"Workbook"), StorageResult::Success);
    const auto content = bytes(100, 3);
    QCOMPARE(file.writeStream(u"Workbook", content.data(), content.size()), StorageResult::Success);
    file.close();
    QCOMPARE(oleWorkbookDigest(path), digest(content));
}

void TestStorageFile::missingWorkbookStreamFails()
{
    const QString path = dir.filePath(QStringLiteral("nostream.xls"));
    StorageFile file;
    QVERIFY(file.create(fsPath(path)));
    QCOMPARE(file.makeStream(u"Book"), StorageResult::Success);
    file.close();
    QVERIFY(file.open(fsPath(path), OpenMode::Read));
    std::vector<uint8_t> back{1, 2, 3};
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Failure);
    QVERIFY(back.empty());
    // A stream that was made but never written reads as Success with no bytes, which sets it apart
    // from a stream that is absent.
    QCOMPARE(file.readStream(u"Book", back), StorageResult::Success);
    QVERIFY(back.empty());
}

void TestStorageFile::openFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    // A null QByteArray makes openFails() write no file, while the empty but non-null one of the
    // "empty file" row makes it create a file of zero bytes.
    QTest::newRow("missing file") << QStringLiteral("missing.xls") << QByteArray();
    QTest::newRow("text file") << QStringLiteral("text.xls") << QByteArray("NAME;D1\nx;1\n");
    QTest::newRow("empty file") << QStringLiteral("empty.xls") << QByteArray("");
    QTest::newRow("folder") << QStringLiteral("folder.xls") << QByteArray();
    QTest::newRow("held by another opener") << QStringLiteral("held.xls") << QByteArray();
    QTest::newRow("named pipe, no waiting") << QStringLiteral("fifo.xls") << QByteArray();
}

void TestStorageFile::openFails()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = dir.filePath(name);
    // Declared outside the branches so that its hold on held.xls lasts through both open attempts
    // below. Holding the file in Read mode is enough to keep out a second reader.
    StorageFile holder;
    if (name == QLatin1String("folder.xls")) {
        QVERIFY(QDir(dir.path()).mkpath(name));
    } else if (name == QLatin1String("held.xls")) {
        QVERIFY(!savedWorkbook(name, bytes(10, 1)).isEmpty());
        QVERIFY(holder.open(fsPath(path), OpenMode::Read));
    } else if (name == QLatin1String("fifo.xls")) {
        // Opening a FIFO for reading normally blocks until a writer appears, so open() has to
        // refuse it without waiting or the test would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (!content.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
        StorageFile file;
        QVERIFY(!file.open(fsPath(path), mode));
        QVERIFY(!file.isOpen());
    }
}

void TestStorageFile::modesLimitAccess()
{
    const auto content = bytes(500, 4);
    const QString path = savedWorkbook(QStringLiteral("modes.xls"), content);
    QVERIFY(!path.isEmpty());
    StorageFile file;
    std::vector<uint8_t> back;

    QVERIFY(file.open(fsPath(path), OpenMode::Read));
    QCOMPARE(file.writeStream(u"Workbook", content.data(), 10), StorageResult::Failure);
    QCOMPARE(file.makeStream(u"Other"), StorageResult::Failure);

    // The object is still open in Read mode here; open() succeeds all the same, so no close() is
    // needed between modes.
    QVERIFY(file.open(fsPath(path), OpenMode::Write));
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Failure);
    QCOMPARE(file.writeStream(u"Workbook", content.data(), 10), StorageResult::Success);

    QVERIFY(file.open(fsPath(path), OpenMode::None));
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Success);
    // The 10-byte write replaced the whole 500-byte stream, so just those ten bytes come back.
    QVERIFY(back == std::vector<uint8_t>(content.begin(), content.begin() + 10));
    QCOMPARE(file.writeStream(u"Missing", content.data(), 10), StorageResult::Failure);
}

void TestStorageFile::readOnlyFileLoadsForReading()
{
    const auto content = bytes(5000, 6);
    const QString path = savedWorkbook(QStringLiteral("readonly.xls"), content);
    QVERIFY(!path.isEmpty());
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    StorageFile file;
    QVERIFY(file.open(fsPath(path), OpenMode::Read));
    std::vector<uint8_t> back;
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Success);
    QVERIFY(back == content);
    file.close();
    // Root bypasses permission bits, so the refusals are checked for ordinary users only.
    if (::geteuid() != 0) {
        QVERIFY(!file.open(fsPath(path), OpenMode::ReadWrite));
        QVERIFY(!file.create(fsPath(path)));
    }
}

void TestStorageFile::nothingOpenFails()
{
    StorageFile file;
    std::vector<uint8_t> back{1};
    uint8_t b = 0;
    QCOMPARE(file.makeStream(u"Workbook"), StorageResult::Failure);
    QCOMPARE(file.readStream(u"Workbook", back), StorageResult::Failure);
    QVERIFY(back.empty());
    QCOMPARE(file.readStreamBytes(u"Workbook", &b, 1), StorageResult::Failure);
    QCOMPARE(file.writeStream(u"Workbook", &b, 1), StorageResult::Failure);
    // Missing parent folders are not created, and the failed create() leaves the object closed.
    QVERIFY(!file.create(fsPath(dir.filePath(QStringLiteral("no/such/folder.xls")))));
    QVERIFY(!file.isOpen());
}

// Nothing here needs a display, so a core application is enough. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStorageFile)
#include "tst_storagefile.moc"
