#include "xlsbook/sst.h"

#include <QTest>

using namespace XlsBook;
using Table = Globals::SharedStringTable;

namespace {

RichString narrowString(int length, char c = 'a')
{
    RichString s;
    s.setNarrow(std::string(std::size_t(length), c));
    return s;
}

RichString wideString(int length)
{
    RichString s;
    s = std::u16string(std::size_t(length), u'\x03A9');
    return s;
}

// Record lengths of the SST and each CONTINUE record in a written stream.
QList<int> pieceLengths(const Bytes& out)
{
    QList<int> lengths;
    for (std::size_t pos = 0; pos + 4 <= out.size();) {
        const int length = get16(ByteSpan(out), pos + 2);
        lengths << length;
        pos += 4 + std::size_t(length);
    }
    return lengths;
}

} // namespace

class TestXlsSst : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void surrogatePairsStayWhole_data();
    void surrogatePairsStayWhole();
    void emptyTable();
    void readsNarrowThenWidePieces();
    void damagedTables_data();
    void damagedTables();
};

void TestXlsSst::placement_data()
{
    QTest::addColumn<int>("fillerLength");   // 8-bit string placed first, 0 for none
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QList<int>>("boundaries");
    QTest::addColumn<int>("payload");

    QTest::newRow("11 bytes left: new record") << 8202 << 20 << false << QList<int>{8213} << 8236;
    QTest::newRow("12 bytes left: split") << 8201 << 20 << false << QList<int>{8224} << 8236;
    QTest::newRow("20 characters at 8210") << 8199 << 20 << false << QList<int>{8224} << 8234;
    QTest::newRow("16-bit, even bytes left") << 8199 << 20 << true << QList<int>{8223} << 8254;
    QTest::newRow("16-bit, odd bytes left") << 8200 << 20 << true << QList<int>{8224} << 8255;
    QTest::newRow("16-bit over three pieces") << 0 << 12428 << true << QList<int>{8223, 16446, 24669} << 24870;
    QTest::newRow("8-bit filling a fresh record") << 8202 << 8221 << false << QList<int>{8213} << 16437;
}

void TestXlsSst::placement()
{
    QFETCH(int, fillerLength);
    QFETCH(int, length);
    QFETCH(bool, wide);
    QFETCH(QList<int>, boundaries);
    QFETCH(int, payload);

    Table table;
    if (fillerLength > 0)
        table.strings.push_back(narrowString(fillerLength, 'f'));
    table.strings.push_back(wide ? wideString(length) : narrowString(length));
    table.strings.push_back(narrowString(3, 'z'));
    table.uniqueCount = table.totalCount = std::uint32_t(table.strings.size());
    table.payloadSize();
    QList<int> found(table.continueOffsets.begin(), table.continueOffsets.end());
    // The trailing short string may open one more record; the ones under test come first.
    QCOMPARE(found.mid(0, boundaries.size()), boundaries);
    QCOMPARE(int(table.stringOffsets().back()), payload);

    const std::uint32_t size = table.streamSize();
    Bytes out(size, 0);
    QCOMPARE(table.writeTo(out.data()), size);
    for (int piece : pieceLengths(out))
        QVERIFY(piece <= 8224);

    Table back;
    QCOMPARE(back.readFrom(out), size);
    QCOMPARE(back.strings.size(), table.strings.size());
    for (std::size_t i = 0; i < table.strings.size(); ++i)
        QVERIFY(back.strings[i].text() == table.strings[i].text());
}

void TestXlsSst::surrogatePairsStayWhole_data()
{
    QTest::addColumn<int>("fillerLength"); // 8-bit string placed first, 0 for none
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("boundaries");

    const QString pairs = QString::fromUtf8("\U0001F600").repeated(10);
    const QString omega = QString(QChar(0x03A9));
    // Five characters would fit before the cut; the fifth is the first half of a pair.
    QTest::newRow("even bytes left, pair at the cut") << 8199 << pairs << QList<int>{8221};
    QTest::newRow("odd bytes left, pair at the cut") << 8200 << pairs << QList<int>{8222};
    QTest::newRow("cut between two pairs") << 8199 << omega + pairs << QList<int>{8223};
    // The first piece ends between pairs (4106 characters); the 4111 of each later piece
    // are odd, so every further cut would fall inside a pair.
    QTest::newRow("continuation pieces") << 0 << QString::fromUtf8("\U0001F41F").repeated(6214)
                                         << QList<int>{8223, 16444, 24665};
}

void TestXlsSst::surrogatePairsStayWhole()
{
    QFETCH(int, fillerLength);
    QFETCH(QString, text);
    QFETCH(QList<int>, boundaries);

    Table table;
    if (fillerLength > 0)
        table.strings.push_back(narrowString(fillerLength, 'f'));
    table.strings.emplace_back();
    table.strings.back() = text.toStdU16String();
    table.strings.push_back(narrowString(3, 'z'));
    table.uniqueCount = table.totalCount = std::uint32_t(table.strings.size());
    const std::uint32_t size = table.streamSize();
    QList<int> found(table.continueOffsets.begin(), table.continueOffsets.end());
    QCOMPARE(found.mid(0, boundaries.size()), boundaries);

    Bytes out(size, 0);
    QCOMPARE(table.writeTo(out.data()), size);
    // Each piece ends on a whole character: the last one before a cut is no first half.
    for (int b : boundaries)
        QVERIFY2((get16(table.data, std::size_t(b) - 2) & 0xFC00) != 0xD800, qPrintable(QString::number(b)));
    for (int length : pieceLengths(out))
        QVERIFY(length <= 8224);

    Table back;
    QCOMPARE(back.readFrom(out), size);
    QCOMPARE(back.strings.size(), table.strings.size());
    for (std::size_t i = 0; i < table.strings.size(); ++i)
        QVERIFY(back.strings[i].text() == table.strings[i].text());
}

void TestXlsSst::emptyTable()
{
    Table table;
    QCOMPARE(table.streamSize(), 12u);

    // 633 strings of 10 characters: the last one opens a record, with no option byte.
    for (int i = 0; i < 633; ++i)
        table.strings.push_back(narrowString(10, char('a' + i % 26)));
    table.uniqueCount = 633;
    table.payloadSize();
    QCOMPARE(table.continueOffsets, std::vector<std::uint32_t>{8224});
    Bytes out(table.streamSize(), 0);
    table.writeTo(out.data());
    QCOMPARE(pieceLengths(out), (QList<int>{8224, 13}));
    QCOMPARE(out[8228 + 4], std::uint8_t(10));
}

void TestXlsSst::readsNarrowThenWidePieces()
{
    // "ab" in the SST record, then a CONTINUE holding option 1 and "cd" as 16-bit.
    Bytes stream = {0xFC, 0x00, 0x0D, 0x00, 1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 'a', 'b',
                    0x3C, 0x00, 0x05, 0x00, 1, 'c', 0, 'd', 0};
    // Make the first record end right after "ab".
    stream[2] = 13;
    Table table;
    QCOMPARE(table.readFrom(stream), std::uint32_t(stream.size()));
    QCOMPARE(table.strings.size(), std::size_t(1));
    QVERIFY(!table.strings[0].isWide());
    QCOMPARE(QString::fromStdString(table.strings[0].narrow), QString("abcd"));

    // A continued character beyond 8 bits keeps the whole string as 16-bit text.
    stream[25] = 0x26;
    table.readFrom(stream);
    QVERIFY(table.strings[0].isWide());
    QVERIFY(table.strings[0].wide == u"abc\x2664");
}

void TestXlsSst::damagedTables_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("strings");
    QTest::newRow("huge unique count") << QByteArray("fc 00 0e 00 05 00 00 00 ff ff ff ff 02 00 00 61 62 02") << 2;
    QTest::newRow("count past data") << QByteArray("fc 00 0b 00 01 00 00 00 01 00 00 00 ff ff 00") << 1;
    QTest::newRow("runs past data") << QByteArray("fc 00 0e 00 01 00 00 00 01 00 00 00 01 00 08 ff ff 61") << 1;
    QTest::newRow("boundary inside a header")
        << QByteArray("fc 00 0a 00 01 00 00 00 02 00 00 00 05 00 3c 00 04 00 00 61 62 63") << 2;
}

void TestXlsSst::damagedTables()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, strings);
    const QByteArray raw = QByteArray::fromHex(bytes);
    const Bytes stream(raw.begin(), raw.end());
    Table table;
    QVERIFY(table.readFrom(stream) <= stream.size());
    QVERIFY(int(table.strings.size()) <= strings);
}

QTEST_GUILESS_MAIN(TestXlsSst)
#include "tst_xlssst.moc"
