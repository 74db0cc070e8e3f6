/*
 * Checks the parsing of raw reply buffers, without a port or a camera. A reply is parsed in two
 * steps: valuePos finds where the value starts, just after the first blank or at 0 if there is
 * none, and number or beginsWith then reads from that position. The functions get the buffer's
 * size with each call and must respect both a NUL and that size as the end.
 */
#include "replyparse.h"

#include <QTest>

#include <array>
#include <cstring>

class tst_ReplyParse : public QObject
{
    Q_OBJECT
private slots:
    void number_data();
    void number();
    void beginsWith_data();
    void beginsWith();
    void unterminatedBufferStaysInside();
};

void tst_ReplyParse::number_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("pos");
    QTest::addColumn<qint32>("value");
    // The keyword takes bytes 0 to 8 and the blank byte 9, so the value starts at 10.
    QTest::newRow("keyword and number") << QByteArray("RZOOM_POS 1234") << 10 << 1234;
    QTest::newRow("number alone") << QByteArray("1234") << 0 << 1234;
    QTest::newRow("no digits") << QByteArray("RZOOM_POS abc") << 10 << 0;
    QTest::newRow("digits then text") << QByteArray("RZOOM_POS 12ab") << 10 << 12;
    // Only the first blank counts for the position, which is 2; number() itself skips the second
    // blank before reading -7.
    QTest::newRow("two blanks") << QByteArray("A  -7") << 2 << -7;
    QTest::newRow("sign") << QByteArray("X +5") << 2 << 5;
    QTest::newRow("empty value part") << QByteArray("RZOOM_POS ") << 10 << 0;
    // A tab does not separate keyword and value, so the position stays 0 and number() skips the
    // tab.
    QTest::newRow("tab before digits") << QByteArray("\t42") << 0 << 42;
    QTest::newRow("largest") << QByteArray("V 2147483647") << 2 << 2147483647;
    QTest::newRow("above 32 bits clamps") << QByteArray("V 99999999999999999999") << 2 << 2147483647;
    QTest::newRow("below 32 bits clamps") << QByteArray("V -99999999999") << 2
                                          << std::numeric_limits<qint32>::min();
    QTest::newRow("smallest") << QByteArray("V -2147483648") << 2 << std::numeric_limits<qint32>::min();
}

void tst_ReplyParse::number()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, pos);
    QFETCH(qint32, value);
    // Zero-filled, so the NUL that ends the text is already there after the copy.
    std::array<char, 1024> buffer{};
    std::memcpy(buffer.data(), reply.constData(), std::size_t(reply.size()));
    QCOMPARE(int(ReplyParse::valuePos(buffer.data(), buffer.size())), pos);
    QCOMPARE(ReplyParse::number(buffer.data(), buffer.size(), std::size_t(pos)), value);
}

void tst_ReplyParse::beginsWith_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("alive");
    QTest::newRow("bare ALIVE") << QByteArray("ALIVE") << true;
    QTest::newRow("two letters then ALIVE") << QByteArray("xx ALIVE") << true;
    // only eight bytes are read after ISALIVE: nothing follows the blank
    QTest::newRow("echoed keyword cut at 8") << QByteArray("ISALIVE ") << false;
    QTest::newRow("ALIV") << QByteArray("ok ALIV") << false;
    // A prefix is enough; what follows ALIVE does not matter.
    QTest::newRow("ALIVE with more") << QByteArray("ALIVE_1") << true;
    QTest::newRow("lower case") << QByteArray("alive") << false;
}

void tst_ReplyParse::beginsWith()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, alive);
    std::array<char, 1024> buffer{};
    std::memcpy(buffer.data(), reply.constData(), std::size_t(reply.size()));
    const std::size_t pos = ReplyParse::valuePos(buffer.data(), buffer.size());
    QCOMPARE(ReplyParse::beginsWith(buffer.data(), buffer.size(), pos, "ALIVE"), alive);
}

// Garbage without any NUL: every function stops at the size it was given (ASan builds check).
void tst_ReplyParse::unterminatedBufferStaysInside()
{
    auto heap = std::make_unique<char[]>(8);
    std::memset(heap.get(), '7', 8);
    QCOMPARE(ReplyParse::valuePos(heap.get(), 8), std::size_t(0));
    QCOMPARE(ReplyParse::number(heap.get(), 8, 0), 77777777);
    // A position equal to the size is a valid argument and yields 0, since nothing is left to
    // read.
    QCOMPARE(ReplyParse::number(heap.get(), 8, 8), 0);
    // From 6 only two bytes remain, too few for three characters; from 5 the three end exactly at
    // the size, 5 + 3 = 8.
    QVERIFY(!ReplyParse::beginsWith(heap.get(), 8, 6, "777"));
    QVERIFY(ReplyParse::beginsWith(heap.get(), 8, 5, "777"));
    // A blank in the last byte puts the value position one past the end, the very case number()
    // has to accept.
    heap[7] = ' ';
    QCOMPARE(ReplyParse::valuePos(heap.get(), 8), std::size_t(8));
    QCOMPARE(ReplyParse::number(heap.get(), 8, 8), 0);
}

QTEST_APPLESS_MAIN(tst_ReplyParse)
#include "tst_replyparse.moc"
