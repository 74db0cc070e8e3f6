#include <QTest>

#include "fifowatch.h"
#include "regularfile.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

// Whatever stands at a path, a reader ends at once: a FIFO is not even opened (its writer never
// comes), a device is refused before its endless bytes, a file over the limit is not read.
class tst_RegularFile : public QObject
{
    Q_OBJECT
private slots:
    void readFile_data();
    void readFile();
    void readImageOfAFifo();
};

void tst_RegularFile::readFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a part of it
    const int read = int(RegularFile::ReadResult::Read);
    const int missing = int(RegularFile::ReadResult::Missing);
    const int refused = int(RegularFile::ReadResult::Refused);
    QTest::newRow("regular file") << "file" << qint64(64) << read << QByteArray("LANGUAGE=fr\n") << "";
    QTest::newRow("at the limit") << "file" << qint64(12) << read << QByteArray("LANGUAGE=fr\n") << "";
    QTest::newRow("one byte over the limit") << "file" << qint64(11) << refused << QByteArray() << "larger than 11 bytes";
    QTest::newRow("empty file") << "empty" << qint64(64) << read << QByteArray() << "";
    QTest::newRow("nothing there") << "missing" << qint64(64) << missing << QByteArray() << "";
    QTest::newRow("FIFO") << "fifo" << qint64(64) << refused << QByteArray() << "not a regular file";
    QTest::newRow("link to /dev/zero") << "zero" << (qint64(1) << 30) << refused << QByteArray() << "not a regular file";
    QTest::newRow("folder") << "folder" << qint64(64) << refused << QByteArray() << "not a regular file";
    // Regular, of size 0, and endless: the limit still ends the read.
    QTest::newRow("endless regular file") << "proc" << qint64(16) << refused << QByteArray() << "larger than 16 bytes";
}

void tst_RegularFile::readFile()
{
    QFETCH(QString, kind);
    QFETCH(qint64, maxBytes);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("maincfg.cfg"));
    if (kind == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("LANGUAGE=fr\n");
    } else if (kind == "empty") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "proc") {
        path = QStringLiteral("/proc/self/maps");
    }
    std::unique_ptr<FifoWatch> watch(kind == "fifo" ? new FifoWatch(path) : nullptr);
    QByteArray bytes("left over");
    QString why;
    const RegularFile::ReadResult result = RegularFile::readFile(path, maxBytes, &bytes, &why);
    QTEST(int(result), "result");
    QTEST(bytes, "bytes");
    QFETCH(QString, reason);
    QVERIFY2(why.contains(reason), qPrintable(why));
    if (watch)
        QVERIFY(!watch->opened());
}

// The picture is decoded from what was checked; a FIFO in its place gives no picture and no wait.
void tst_RegularFile::readImageOfAFifo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));
    QCOMPARE(RegularFile::readImage(path), picture);
    QVERIFY(QFile::remove(path));
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const FifoWatch watch(path);
    QVERIFY(RegularFile::readImage(path).isNull());
    QVERIFY(!watch.opened());
}

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_regularfile.moc"
