/*
 * Checks helpers for paths, names, size texts, sorting, copying and encoding against fixed
 * results. Helpers that turn one value into text go through tables: a _data slot calls the helper
 * while filling its rows, and the slot of the same name then compares two finished strings, so the
 * row name is what points to the failing call. Tests that touch the disk work in a local
 * QTemporaryDir, which is deleted with its content when the test returns, so no test relies on
 * files left by another.
 */
#include "shell/fileutils.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class tst_FileUtils : public QObject
{
    Q_OBJECT
private slots:
    // QTest pairs these slots by name: the one ending in _data fills the table, then its partner
    // runs once for each row. Rename both or neither.
    void nameTexts_data();
    void nameTexts();
    void sizeTexts_data();
    void sizeTexts();
    void sortByNumber();
    void uniqueFileNameSplitsAtFirstAndLastDot();
    void copyFileNameWithoutDot();
    void copyFileMakesFoldersAndHonoursOverwrite();
    void imageFolderSizeCountsSubFolders();
    void listFilesWithSuffixSkipsMissingFolders();
    void base64RoundTrip();
    void xorWithKey();
};

// Each function's result beside what it should be.
void tst_FileUtils::nameTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Folder and new suffix stay fixed, so the rows differ only in the file name.
    const auto pdfIn = [](const char *name) {
        return ::defaultFilePath(QStringLiteral("/home/u/D"), QString::fromUtf8(name), QStringLiteral(".pdf"));
    };
    // Only the part after the last dot is replaced, and what remains is lower-cased:
    // Report.Final.cvn becomes report.final, then .pdf is added.
    QTest::newRow("default path, two dots") << pdfIn("Report.Final.cvn") << "/home/u/D/report.final.pdf";
    // A dot in first place starts no suffix, so nothing is cut off before .pdf is added.
    QTest::newRow("default path, leading dot only") << pdfIn(".cfg") << "/home/u/D/.cfg.pdf";
    QTest::newRow("default path, no dot keeps case") << pdfIn("Untitled") << "/home/u/D/Untitled.pdf";
    QTest::newRow("suffix, upper case") << ::suffixOfPath(QStringLiteral("/tmp/x.JPG")) << "jpg";
    QTest::newRow("suffix, only leading dot") << ::suffixOfPath(QStringLiteral(".bashrc")) << "";
    QTest::newRow("suffix, no dot") << ::suffixOfPath(QStringLiteral("/tmp/readme")) << "";
    QTest::newRow("suffix, trailing slash dropped") << ::suffixOfPath(QStringLiteral("/tmp/a.Dir/")) << "dir";
    QTest::newRow("url, file url") << ::localPathFromUrl(QStringLiteral("file:///home/u/a.png")) << "/home/u/a.png";
    QTest::newRow("url, plain path") << ::localPathFromUrl(QStringLiteral("/home/u/a.png")) << "/home/u/a.png";
    // The scheme is matched with its case, so an upper-case one counts as a plain path and comes
    // back unchanged.
    QTest::newRow("url, case matters") << ::localPathFromUrl(QStringLiteral("FILE:///x")) << "FILE:///x";
    QTest::newRow("numbered, no number") << ::nextNumberedName(QStringLiteral("img")) << "img 1";
    QTest::newRow("numbered, carry") << ::nextNumberedName(QStringLiteral("img9")) << "img10";
    // A name made only of digits is not counted up to 13; it is treated like one without a number
    // and gets " 1".
    QTest::newRow("numbered, only digits") << ::nextNumberedName(QStringLiteral("12")) << "12 1";
    QTest::newRow("numbered, last run") << ::nextNumberedName(QStringLiteral("img7_3")) << "img7_4";
    QTest::newRow("numbered, digit before letter") << ::nextNumberedName(QStringLiteral("a3_3")) << "a3_4";
    // 99999999999 is beyond the 2147483647 an int can hold, so the number counts as 0 and the
    // digits are replaced by 0 + 1.
    QTest::newRow("numbered, too large counts as 0") << ::nextNumberedName(QStringLiteral("x99999999999")) << "x1";
    // The limit includes the three dots: 5 - 3 leaves two letters.
    QTest::newRow("elided, cut") << ::elideText(QStringLiteral("abcdefgh"), 5) << "ab...";
    // With no room for letters the dots still come whole, so the result may be longer than the
    // limit.
    QTest::newRow("elided, length below 3") << ::elideText(QStringLiteral("abcd"), 2) << "...";
    QTest::newRow("elided, fits") << ::elideText(QStringLiteral("abc"), 5) << "abc";
}

void tst_FileUtils::nameTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void tst_FileUtils::sizeTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // The step to KB comes above 1024, not at it. 1025 / 1024 is 1.00098, shown as 1.00.
    QTest::newRow("1024 bytes") << byteCountText(1024) << "1024 B";
    QTest::newRow("1025 bytes") << byteCountText(1025) << "1.00 KB";
    QTest::newRow("3 MB") << byteCountText(3 * 1048576) << "3.00 MB";
    // The LL suffix matters: 2 * 1073741824 does not fit a 32-bit int.
    QTest::newRow("2 GB") << byteCountText(2LL * 1073741824 + 1) << "2.00 GB";
    // 20480 / 1024 is 20, above 10, so the two decimals asked for are left out; 2048 gives 2 and
    // keeps them.
    QTest::newRow("kilobytes above 10 drop decimals") << kilobyteCountText(20480, 2) << "20 MB";
    QTest::newRow("kilobytes keep decimals") << kilobyteCountText(2048, 2) << "2.00 MB";
    QTest::newRow("kilobytes plain") << kilobyteCountText(1024, 2) << "1024 KB";
    QTest::newRow("1023 bytes") << formatByteSize(1023) << "1023 Bytes";
    // Unlike byteCountText, this function changes unit at 1024 itself and shows three decimals.
    QTest::newRow("1024 bytes unit") << formatByteSize(1024) << "1.000 KB";
    QTest::newRow("1 MiB") << formatByteSize(1048576) << "1.000 MB";
    QTest::newRow("1 GiB") << formatByteSize(1073741824ULL) << "1.000 GB";
    QTest::newRow("pixels") << formatPixelCount(1000) << "1000 Pixels";
    // Pixels are divided by 1000, not 1024, and exactly 1000 still counts as plain pixels.
    QTest::newRow("kilopixels") << formatPixelCount(2000) << "2.000 Kp";
}

void tst_FileUtils::sizeTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void tst_FileUtils::sortByNumber()
{
    const QStringList in{"b10.png", "a2.png", "x.png", "c2.png", "a2.png"};
    // Five names go in and four come out: the second a2.png is dropped, while c2.png stays
    // although it has the same number. A name without a number comes first, and 10 follows 2
    // because values are compared, not characters.
    QCOMPARE(::sortByNumber(in), (QStringList{"x.png", "a2.png", "c2.png", "b10.png"}));
}

void tst_FileUtils::uniqueFileNameSplitsAtFirstAndLastDot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.tar.gz"));
    // The temporary QFile closes at the end of the statement and leaves an empty file; its
    // existence is all that counts here.
    QFile(path).open(QIODevice::WriteOnly);
    // The base ends at the first dot and the suffix starts after the last, so b.tar.gz gives b and
    // gz, and "tar" is lost.
    QCOMPARE(uniqueFileName(path, QStringLiteral("_v")), dir.filePath(QStringLiteral("b_v1.gz")));
    QFile(dir.filePath(QStringLiteral("b_v1.gz"))).open(QIODevice::WriteOnly);
    QCOMPARE(uniqueFileName(path, QStringLiteral("_v")), dir.filePath(QStringLiteral("b_v2.gz")));
    // A path not yet taken comes back as it is, without the marker or a number.
    QCOMPARE(uniqueFileName(dir.filePath(QStringLiteral("free.png")), QStringLiteral("_v")),
             dir.filePath(QStringLiteral("free.png")));
}

void tst_FileUtils::copyFileNameWithoutDot()
{
    QTemporaryDir dir;
    // Without a dot the whole name serves as both base and suffix. The result is a bare name, not
    // a path.
    QCOMPARE(copyFileName(dir.path(), QStringLiteral("readme")), QStringLiteral("readme_copy_1.readme"));
    // a.txt itself is not created: the number depends on which copies exist, and copy 1 is taken.
    QFile(dir.filePath(QStringLiteral("a_copy_1.txt"))).open(QIODevice::WriteOnly);
    QCOMPARE(copyFileName(dir.path(), QStringLiteral("a.txt")), QStringLiteral("a_copy_2.txt"));
}

void tst_FileUtils::copyFileMakesFoldersAndHonoursOverwrite()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.txt"));
    writeFile(source, "new");
    // Neither deep nor deep/er exists yet, so the copy has to create both levels.
    const QString target = dir.filePath(QStringLiteral("deep/er/t.txt"));
    QVERIFY(copyFile(source, target, false));
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly));
    // Other content than the source's, so that the later overwrite can be told from the first
    // copy.
    t.write("old");
    // Closing flushes the text and lets the same QFile be opened again for reading below.
    t.close();
    QVERIFY(!copyFile(source, target, false));
    QVERIFY(copyFile(source, target, true));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), QByteArray("new"));
    QVERIFY(!copyFile(dir.filePath(QStringLiteral("missing")), target, true));

    // Windows refuses to delete a read-only file as it stands, so forceRemoveFile has to cope with
    // the permission as well.
    QFile::setPermissions(target, QFile::ReadOwner);
    QVERIFY(forceRemoveFile(target));
    QVERIFY(!QFile::exists(target));
}

void tst_FileUtils::imageFolderSizeCountsSubFolders()
{
    QTemporaryDir dir;
    auto write = [](const QString &path, int bytes) {
        writeFile(path, QByteArray(bytes, 'x'));
    };
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    write(dir.filePath(QStringLiteral("a.png")), 1024);
    write(dir.filePath(QStringLiteral("sub/b.jpg")), 2048);
    write(dir.filePath(QStringLiteral("notes.txt")), 4096);
    // The result is in KB: (1024 + 2048) / 1024 = 3. Counting notes.txt too would give 7.
    QCOMPARE(imageFolderSize(dir.path()), qint64(3));
}

void tst_FileUtils::listFilesWithSuffixSkipsMissingFolders()
{
    QTemporaryDir dir;
    for (const char *name : {"B.pdf", "a.pdf", "c.txt"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    // The missing folder stands first, so a listing that gave up there would come back empty.
    const QStringList folders{dir.filePath(QStringLiteral("missing")), dir.path()};
    // Order ignores case: by character code B (66) would come before a (97). The last argument
    // chooses between bare names and full paths.
    QCOMPARE(listFilesWithSuffix(folders, QStringLiteral("pdf"), false), (QStringList{"a.pdf", "B.pdf"}));
    QCOMPARE(listFilesWithSuffix(folders, QStringLiteral("pdf"), true).first(), dir.filePath(QStringLiteral("a.pdf")));
}

void tst_FileUtils::base64RoundTrip()
{
    // Accented letters take more than one byte in UTF-8, so the round trip holds only if both
    // directions use the same text encoding.
    const QString text = QStringLiteral("clé été");
    QCOMPARE(encodeBase64(QStringLiteral("qorvt")), QStringLiteral("cW9ydnQ="));
    QCOMPARE(decodeBase64(encodeBase64(text)), text);
}

void tst_FileUtils::xorWithKey()
{
    // There is no terminating zero, so the length passed along is the only bound.
    char buffer[] = {'a', 'b', 'c'};
    ::xorWithKey("k", buffer, 3);
    // The operands are promoted to int by ^, and QCOMPARE wants the same type on both sides, hence
    // the cast. The one-byte key is used again for each byte of the buffer.
    QCOMPARE(buffer[0], char('a' ^ 'k'));
    QCOMPARE(buffer[2], char('c' ^ 'k'));
    // An empty key once divided by zero; now the buffer stays as it is.
    char same[] = {'x', 'y'};
    ::xorWithKey("", same, 2);
    QCOMPARE(same[0], 'x');
    QCOMPARE(same[1], 'y');
}

// A QCoreApplication is enough, as no test creates a widget. The moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_FileUtils)
#include "tst_fileutils.moc"
