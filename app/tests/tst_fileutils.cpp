#include "shell/fileutils.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class tst_FileUtils : public QObject
{
    Q_OBJECT
private slots:
    void defaultFilePath_data();
    void defaultFilePath();
    void suffixOfPath_data();
    void suffixOfPath();
    void localPathFromUrl_data();
    void localPathFromUrl();
    void nextNumberedName_data();
    void nextNumberedName();
    void sizeTexts_data();
    void sizeTexts();
    void elideText_data();
    void elideText();
    void sortByNumber();
    void uniqueFileNameSplitsAtFirstAndLastDot();
    void copyFileNameWithoutDot();
    void copyFileMakesFoldersAndHonoursOverwrite();
    void imageFolderSizeCountsSubFolders();
    void listFilesWithSuffixSkipsMissingFolders();
    void base64RoundTrip();
    void xorWithKey();
};

void tst_FileUtils::defaultFilePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two dots") << "Report.Final.cvn" << "/home/u/D/report.final.pdf";
    QTest::newRow("leading dot only") << ".cfg" << "/home/u/D/.cfg.pdf";
    QTest::newRow("no dot keeps case") << "Untitled" << "/home/u/D/Untitled.pdf";
}

void tst_FileUtils::defaultFilePath()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::defaultFilePath(QStringLiteral("/home/u/D"), name, QStringLiteral(".pdf")), expected);
}

void tst_FileUtils::suffixOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper case") << "/tmp/x.JPG" << "jpg";
    QTest::newRow("only leading dot") << ".bashrc" << "";
    QTest::newRow("no dot") << "/tmp/readme" << "";
    QTest::newRow("trailing slash dropped") << "/tmp/a.Dir/" << "dir";
}

void tst_FileUtils::suffixOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(::suffixOfPath(path), expected);
}

void tst_FileUtils::localPathFromUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file url") << "file:///home/u/a.png" << "/home/u/a.png";
    QTest::newRow("plain path") << "/home/u/a.png" << "/home/u/a.png";
    QTest::newRow("case matters") << "FILE:///x" << "FILE:///x";
}

void tst_FileUtils::localPathFromUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::localPathFromUrl(text), expected);
}

void tst_FileUtils::nextNumberedName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no number") << "img" << "img 1";
    QTest::newRow("carry") << "img9" << "img10";
    QTest::newRow("only digits") << "12" << "12 1";
    QTest::newRow("last run") << "img7_3" << "img7_4";
    QTest::newRow("digit before letter") << "a3_3" << "a3_4";
    QTest::newRow("too large counts as 0") << "x99999999999" << "x1";
}

void tst_FileUtils::nextNumberedName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(::nextNumberedName(name), expected);
}

void tst_FileUtils::sizeTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1024 bytes") << byteCountText(1024) << "1024 B";
    QTest::newRow("1025 bytes") << byteCountText(1025) << "1.00 KB";
    QTest::newRow("3 MB") << byteCountText(3 * 1048576) << "3.00 MB";
    QTest::newRow("2 GB") << byteCountText(2LL * 1073741824 + 1) << "2.00 GB";
    QTest::newRow("kilobytes above 10 drop decimals") << kilobyteCountText(20480, 2) << "20 MB";
    QTest::newRow("kilobytes keep decimals") << kilobyteCountText(2048, 2) << "2.00 MB";
    QTest::newRow("kilobytes plain") << kilobyteCountText(1024, 2) << "1024 KB";
    QTest::newRow("1023 bytes") << formatByteSize(1023) << "1023 Bytes";
    QTest::newRow("1024 bytes unit") << formatByteSize(1024) << "1.000 KB";
    QTest::newRow("1 MiB") << formatByteSize(1048576) << "1.000 MB";
    QTest::newRow("1 GiB") << formatByteSize(1073741824ULL) << "1.000 GB";
    QTest::newRow("pixels") << formatPixelCount(1000) << "1000 Pixels";
    QTest::newRow("kilopixels") << formatPixelCount(2000) << "2.000 Kp";
}

void tst_FileUtils::sizeTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void tst_FileUtils::elideText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cut") << "abcdefgh" << 5 << "ab...";
    QTest::newRow("length below 3") << "abcd" << 2 << "...";
    QTest::newRow("fits") << "abc" << 5 << "abc";
}

void tst_FileUtils::elideText()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(::elideText(text, length), expected);
}

void tst_FileUtils::sortByNumber()
{
    const QStringList in{"b10.png", "a2.png", "x.png", "c2.png", "a2.png"};
    QCOMPARE(::sortByNumber(in), (QStringList{"x.png", "a2.png", "c2.png", "b10.png"}));
}

void tst_FileUtils::uniqueFileNameSplitsAtFirstAndLastDot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.tar.gz"));
    QFile(path).open(QIODevice::WriteOnly);
    QCOMPARE(uniqueFileName(path, QStringLiteral("_v")), dir.filePath(QStringLiteral("b_v1.gz")));
    QFile(dir.filePath(QStringLiteral("b_v1.gz"))).open(QIODevice::WriteOnly);
    QCOMPARE(uniqueFileName(path, QStringLiteral("_v")), dir.filePath(QStringLiteral("b_v2.gz")));
    QCOMPARE(uniqueFileName(dir.filePath(QStringLiteral("free.png")), QStringLiteral("_v")),
             dir.filePath(QStringLiteral("free.png")));
}

void tst_FileUtils::copyFileNameWithoutDot()
{
    QTemporaryDir dir;
    QCOMPARE(copyFileName(dir.path(), QStringLiteral("readme")), QStringLiteral("readme_copy_1.readme"));
    QFile(dir.filePath(QStringLiteral("a_copy_1.txt"))).open(QIODevice::WriteOnly);
    QCOMPARE(copyFileName(dir.path(), QStringLiteral("a.txt")), QStringLiteral("a_copy_2.txt"));
}

void tst_FileUtils::copyFileMakesFoldersAndHonoursOverwrite()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.txt"));
    QFile s(source);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("new");
    s.close();
    const QString target = dir.filePath(QStringLiteral("deep/er/t.txt"));
    QVERIFY(copyFile(source, target, false));
    QFile t(target);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("old");
    t.close();
    QVERIFY(!copyFile(source, target, false));
    QVERIFY(copyFile(source, target, true));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), QByteArray("new"));
    QVERIFY(!copyFile(dir.filePath(QStringLiteral("missing")), target, true));

    QFile::setPermissions(target, QFile::ReadOwner);
    QVERIFY(forceRemoveFile(target));
    QVERIFY(!QFile::exists(target));
}

void tst_FileUtils::imageFolderSizeCountsSubFolders()
{
    QTemporaryDir dir;
    auto write = [](const QString &path, int bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    write(dir.filePath(QStringLiteral("a.png")), 1024);
    write(dir.filePath(QStringLiteral("sub/b.jpg")), 2048);
    write(dir.filePath(QStringLiteral("notes.txt")), 4096);
    QCOMPARE(imageFolderSize(dir.path()), qint64(3));
}

void tst_FileUtils::listFilesWithSuffixSkipsMissingFolders()
{
    QTemporaryDir dir;
    for (const char *name : {"B.pdf", "a.pdf", "c.txt"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    const QStringList folders{dir.filePath(QStringLiteral("missing")), dir.path()};
    QCOMPARE(listFilesWithSuffix(folders, QStringLiteral("pdf"), false), (QStringList{"a.pdf", "B.pdf"}));
    QCOMPARE(listFilesWithSuffix(folders, QStringLiteral("pdf"), true).first(), dir.filePath(QStringLiteral("a.pdf")));
}

void tst_FileUtils::base64RoundTrip()
{
    const QString text = QStringLiteral("clé été");
    QCOMPARE(encodeBase64(QStringLiteral("qorvt")), QStringLiteral("cW9ydnQ="));
    QCOMPARE(decodeBase64(encodeBase64(text)), text);
}

void tst_FileUtils::xorWithKey()
{
    char buffer[] = {'a', 'b', 'c'};
    ::xorWithKey("k", buffer, 3);
    QCOMPARE(buffer[0], char('a' ^ 'k'));
    QCOMPARE(buffer[2], char('c' ^ 'k'));
    // An empty key once divided by zero; now the buffer stays as it is.
    char same[] = {'x', 'y'};
    ::xorWithKey("", same, 2);
    QCOMPARE(same[0], 'x');
    QCOMPARE(same[1], 'y');
}

QTEST_GUILESS_MAIN(tst_FileUtils)
#include "tst_fileutils.moc"
