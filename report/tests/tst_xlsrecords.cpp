/*
 * Checks at byte level how single records are written and read back. Most tests build a record,
 * pass it through serialise and compare the bytes, the announced size or what a second record
 * reads from them; others start from hand-written hex. serialise can't fail a test itself, so it
 * sets sizeMismatch, which cleanup looks at after each test function and data row. The last test
 * feeds damaged records to the readers and checks that they neither read past the input nor build
 * oversized lists.
 */
#include "xlsbook/cellrecords.h"
#include "xlsbook/globalsrecords.h"
#include "xlsbook/sst.h"
#include "xlsbook/streamassembly.h"
#include "xlsbook/worksheetrecords.h"

#include <QTest>

#include <memory>

using namespace XlsBook;

namespace {

// Set when a record writes another size than it announced; fails the running test.
bool sizeMismatch = false;

// Returns the bytes actually written, not the announced number, so a comparison shows the real
// output. QVERIFY leaves its function with a plain return and so can't be used here, where a value
// is returned; the flag stands in for it.
Bytes serialise(Record& record)
{
    const std::uint32_t size = record.streamSize();
    Bytes out(size + 16, 0xEE);  // guard bytes show an overrun
    const std::uint32_t written = record.writeTo(out.data());
    if (written != size) {
        qWarning("streamSize %u, written %u", size, written);
        sizeMismatch = true;
    }
    out.resize(written);
    return out;
}

// Compared as spaced hex text, differing bytes can be read directly in the failure message.
QByteArray hex(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(' ');
}

// Spaces serve only to group the bytes in the test data, for instance to set one record apart from
// the next.
Bytes fromHex(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return Bytes(raw.begin(), raw.end());
}

// Gives a new record for a name used in the data rows, with default values except for the fields
// set here. The expected bytes in writesExactBytes_data depend on both. An unknown name gives
// null.
std::unique_ptr<Record> makeRecord(const QString& kind)
{
    using namespace Cells;
    if (kind == "font")
        return std::make_unique<Globals::Font>();
    if (kind == "xf")
        return std::make_unique<Globals::XF>();
    if (kind == "boundsheet")
        return std::make_unique<Globals::BoundSheet>();
    if (kind == "format 0.00") {
        auto r = std::make_unique<Globals::Format>();
        r->formatIndex = 2;
        r->formatText.setNarrow("0.00");
        return r;
    }
    if (kind == "builtin style")
        return std::make_unique<Globals::Style>();
    if (kind == "user style") {
        auto r = std::make_unique<Globals::Style>();
        // The default style starts with 0x8000 and has two more bytes in place of a name. With the
        // top bit clear, as in 0x0010, the name is expected after it: 2 bytes of count, 1 option
        // byte and 5 characters, which makes a payload of 10.
        r->styleXf = 0x0010;
        r->name.setNarrow("Mine1");
        return r;
    }
    if (kind == "blank") {
        auto r = std::make_unique<Blank>();
        r->rowIndex = 2;
        r->colIndex = 3;
        r->xfIndex = 15;
        return r;
    }
    if (kind == "number 1.5") {
        auto r = std::make_unique<Number>();
        r->value = 1.5;
        return r;
    }
    if (kind == "rk 7") {
        auto r = std::make_unique<RK>();
        r->rkValue = (7u << 2) | 2u;
        return r;
    }
    if (kind == "window2")
        return std::make_unique<Sheet::Window2>();
    if (kind == "colinfo")
        return std::make_unique<Sheet::ColInfo>();
    if (kind == "row")
        return std::make_unique<Sheet::Row>();
    if (kind == "index")
        return std::make_unique<Sheet::Index>();
    if (kind == "dbcell") {
        auto r = std::make_unique<Sheet::DBCell>();
        // The payload is this 4-byte offset and three 2-byte offsets, 10 bytes, which is the 0a in
        // the expected header.
        r->firstRowOffset = 0x30;
        r->cellOffsets = {20, 18, 7};
        return r;
    }
    if (kind == "mulrk 1-3") {
        auto r = std::make_unique<MulRK>();
        r->firstColumn = 1;
        r->lastColumn = 3;
        // Pairs of XF index and RK value: 30, 34 and 38 are the integers 7, 8 and 9. There has to
        // be one pair for each column from firstColumn to lastColumn. The payload is 2 + 2 + 3 * 6
        // + 2 = 24 bytes, as the last column follows the pairs.
        r->rkCells = {{15, 30}, {15, 34}, {15, 38}};
        return r;
    }
    if (kind == "mulblank 0-4") {
        auto r = std::make_unique<MulBlank>();
        r->lastColumn = 4;
        // Columns 0 to 4 need five indices, since lastColumn is inclusive.
        r->xfIndices.assign(5, 15);
        return r;
    }
    if (kind == "bof")
        return std::make_unique<BOF>(0x0010);
    if (kind == "eof")
        return std::make_unique<XlsEOF>();
    return nullptr;
}

} // namespace

class TestXlsRecords : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and, for data-driven ones, after every row, so a
    // mismatch is reported with the row that caused it.
    void cleanup()
    {
        QVERIFY2(!sizeMismatch, "a record wrote another size than its streamSize");
        sizeMismatch = false;
    }
    void writesExactBytes_data();
    void writesExactBytes();
    void roundTrips_data();
    void roundTrips();
    void splitsAtLimit_data();
    void splitsAtLimit();
    void joinsContinueRecords();
    void longGlobalsRecordsContinue_data();
    void longGlobalsRecordsContinue();
    void richStringSkipsRuns();
    void richStringLongCount();
    void shortStringWide();
    void formulaSizes();
    void formulaReadsFollowingRecords();
    void mergedCellsReadTwoRecords();
    void mergedCellsSplitAt1027();
    void indexPositionCount_data();
    void indexPositionCount();
    void damagedRecordsStayInside_data();
    void damagedRecordsStayInside();
};

// Each row names a kind for makeRecord and the full record in little-endian order: 2 bytes of
// record code, 2 bytes of payload length, then the payload. For "format 0.00" the code is 0x041E
// and the length 9: 2 for the index, 2 for the count, 1 option byte and 4 characters.
void TestXlsRecords::writesExactBytes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected");
    auto row = [](const char* name, const char* kind, const char* bytes) {
        QTest::newRow(name) << QString(kind) << QByteArray(bytes);
    };
    // The name here has a one-byte count, 05, and the option byte 01 for 16-bit characters, so
    // Arial takes 2 + 10 bytes after the 14 fixed ones: 26, or 1a.
    row("default font", "font",
        "31 00 1a 00 c8 00 00 00 ff 7f 90 01 00 00 00 00 00 00 05 01 41 00 72 00 69 00 61 00 6c 00");
    row("default xf", "xf", "e0 00 14 00 00 00 00 00 f5 ff 20 00 00 00 00 00 00 00 00 00 00 00 c0 20");
    row("default boundsheet", "boundsheet", "85 00 0e 00 00 00 00 00 00 00 06 00 53 68 65 65 74 31");
    row("format 0.00", "format 0.00", "1e 04 09 00 02 00 04 00 00 30 2e 30 30");
    row("builtin style", "builtin style", "93 02 04 00 00 80 00 ff");
    row("user style", "user style", "93 02 0a 00 10 00 05 00 00 4d 69 6e 65 31");
    row("blank", "blank", "01 02 06 00 02 00 03 00 0f 00");
    // 1.5 is the double 0x3FF8000000000000, so just its last two bytes in the stream are not zero.
    row("number 1.5", "number 1.5", "03 02 0e 00 00 00 00 00 00 00 00 00 00 00 00 00 f8 3f");
    row("rk integer 7", "rk 7", "7e 02 0a 00 00 00 00 00 00 00 1e 00 00 00");
    row("window2", "window2", "3e 02 12 00 b6 06 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00");
    row("colinfo", "colinfo", "7d 00 0c 00 00 00 ff 00 00 0a 00 00 00 00 00 00");
    row("row", "row", "08 02 10 00 00 00 00 00 00 00 ff 00 00 00 00 00 00 01 00 00");
    // Even with no rows there is one 4-byte position after the 16 fixed bytes, hence the length
    // 0x14. indexPositionCount expects the same when reading.
    row("new index", "index", "0b 02 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    row("dbcell", "dbcell", "d7 00 0a 00 30 00 00 00 14 00 12 00 07 00");
    row("mulrk", "mulrk 1-3",
        "bd 00 18 00 00 00 01 00 0f 00 1e 00 00 00 0f 00 22 00 00 00 0f 00 26 00 00 00 03 00");
    row("mulblank", "mulblank 0-4", "be 00 10 00 00 00 00 00 0f 00 0f 00 0f 00 0f 00 0f 00 04 00");
    row("worksheet bof", "bof", "09 08 10 00 00 06 10 00 a0 19 cd 07 c9 c0 00 00 06 03 00 00");
    row("eof", "eof", "0a 00 00 00");
}

void TestXlsRecords::writesExactBytes()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    auto record = makeRecord(kind);
    QVERIFY(record);
    // Taken before anything is written, so it is the size a caller would reserve.
    const std::uint32_t announced = record->streamSize();
    const Bytes written = serialise(*record);
    QCOMPARE(hex(written), expected);
    QCOMPARE(written.size(), std::size_t(announced));
}

void TestXlsRecords::roundTrips_data()
{
    // Both tests share the same rows; a kind added there is also read back here.
    writesExactBytes_data();
}

// Reading what was written and writing it again gives the same bytes.
void TestXlsRecords::roundTrips()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    auto record = makeRecord(kind);
    const Bytes first = serialise(*record);
    auto again = makeRecord(kind);
    // The return value of readFrom counts the 4 header bytes as well, so it has to equal the whole
    // length.
    QCOMPARE(again->readFrom(first), std::uint32_t(first.size()));
    QCOMPARE(hex(serialise(*again)), expected);
}

// A BIFF8 record holds at most 8224 bytes of payload; the rest goes into CONTINUE records with a
// header of their own. 8225 bytes thus take 4 + 8224 + 4 + 1 = 8233. A full last piece is not
// followed by an empty CONTINUE, while an empty record still writes its header.
void TestXlsRecords::splitsAtLimit_data()
{
    QTest::addColumn<int>("payload");
    QTest::addColumn<QList<int>>("pieces");
    QTest::newRow("exactly the limit") << 8224 << QList<int>{8224};
    QTest::newRow("one byte more") << 8225 << QList<int>{8224, 1};
    QTest::newRow("twice the limit") << 16448 << QList<int>{8224, 8224};
    QTest::newRow("empty") << 0 << QList<int>{0};
}

void TestXlsRecords::splitsAtLimit()
{
    QFETCH(int, payload);
    QFETCH(QList<int>, pieces);
    Record record(0x00FC, std::uint32_t(payload));
    record.data.assign(std::size_t(payload), 0x5A);
    const Bytes out = serialise(record);
    std::size_t pos = 0;
    for (int k = 0; k < pieces.size(); ++k) {
        // Only the first piece carries the record's own code; 0x003C is CONTINUE.
        QCOMPARE(get16(ByteSpan(out), pos), std::uint16_t(k == 0 ? 0x00FC : 0x003C));
        QCOMPARE(int(get16(ByteSpan(out), pos + 2)), pieces[k]);
        pos += 4 + std::size_t(pieces[k]);
    }
    // Nothing may follow the last expected piece, which also catches a piece too many.
    QCOMPARE(pos, out.size());
}

void TestXlsRecords::joinsContinueRecords()
{
    const Bytes stream = fromHex("fc 00 02 00 01 02  3c 00 01 00 03  3c 00 03 00 04 05 06  3c 00 01 00 07  0a 00 00 00");
    Record record;
    // The last 4 bytes are an EOF record, which has to end the joining and stay unread.
    QCOMPARE(record.readFrom(stream), std::uint32_t(stream.size() - 4));
    QCOMPARE(hex(record.data), QByteArray("01 02 03 04 05 06 07"));
    // Offsets into the joined data at which a CONTINUE began: after 2 bytes, after 2 + 1 = 3 and
    // after 3 + 3 = 6.
    QCOMPARE(record.continueOffsets, (std::vector<std::uint32_t>{2, 3, 6}));
    // Writing keeps the pieces as they were read, although all seven bytes would fit into one
    // record.
    QCOMPARE(hex(serialise(record)), hex(Bytes(stream.begin(), stream.end() - 4)));
}

// Each length passes 8224 bytes: 5000 and 6000 characters of 2 bytes give 10000 and 12000, and
// 9000 characters of 1 byte give 9000.
void TestXlsRecords::longGlobalsRecordsContinue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("length");
    QTest::newRow("format of 16-bit characters") << "format" << 5000;
    QTest::newRow("format of 8-bit characters") << "format8" << 9000;
    QTest::newRow("user style name") << "style" << 6000;
}

// Records whose text passes the limit are sized with their CONTINUE headers.
void TestXlsRecords::longGlobalsRecordsContinue()
{
    QFETCH(QString, kind);
    QFETCH(int, length);
    // U+2211 doesn't fit into 8 bits, so the text has to be stored with 16-bit characters.
    std::u16string text(std::size_t(length), u'\x2211');
    Bytes out;
    if (kind.startsWith("format")) {
        Globals::Format f;
        f.formatIndex = 170;
        if (kind == "format8")
            f.formatText.setNarrow(std::string(std::size_t(length), '0'));
        else
            f.formatText = text;
        out = serialise(f);
        QCOMPARE(out.size(), std::size_t(f.streamSize()));
        Globals::Format back;
        QCOMPARE(back.readFrom(out), std::uint32_t(out.size()));
        QVERIFY(back.formatText.text() == f.formatText.text());
    } else {
        Globals::Style s;
        s.styleXf = 0x0015;
        s.name = text;
        out = serialise(s);
        QCOMPARE(out.size(), std::size_t(s.streamSize()));
        Globals::Style back;
        QCOMPARE(back.readFrom(out), std::uint32_t(out.size()));
        QVERIFY(back.name.text() == text);
    }
    QVERIFY(out.size() > 8228);
    // The first record is full after 4 + 8224 = 8228 bytes, so the header of the first CONTINUE
    // starts there.
    QCOMPARE(get16(ByteSpan(out), 8228), std::uint16_t(0x003C));
}

void TestXlsRecords::richStringSkipsRuns()
{
    // Option bit 08 announces formatting runs: a 2-byte run count comes before the text and 4
    // bytes per run after it. Reading has to pass over 2 + 1 + 2 + 3 + 4 = 12 bytes, or whatever
    // follows the string would be read from the wrong place.
    const Bytes bytes = fromHex("03 00 08 01 00 61 62 63 00 00 00 00");
    RichString s;
    QCOMPARE(s.read(bytes), 12u);
    Bytes out(16, 0);
    // The runs are not kept, so the option byte is written as 00 and 2 + 1 + 3 = 6 bytes remain.
    QCOMPARE(s.write(out.data()), 6u);
    QCOMPARE(hex(Bytes(out.begin(), out.begin() + 6)), QByteArray("03 00 00 61 62 63"));
}

void TestXlsRecords::richStringLongCount()
{
    // 40000 is 0x9C40 and lies above 32767, so the count must not be taken as a signed 16-bit
    // number.
    Bytes bytes = {0x40, 0x9C, 0x00};  // 40000 characters
    bytes.resize(3 + 40000, 'x');
    RichString s;
    QCOMPARE(s.read(bytes), 40003u);
    QCOMPARE(s.narrow.size(), std::size_t(40000));
    // A count beyond the data takes only the characters present.
    bytes.resize(3 + 100);
    QVERIFY(s.read(bytes) <= bytes.size());
    QCOMPARE(s.narrow.size(), std::size_t(100));
}

void TestXlsRecords::shortStringWide()
{
    ShortString s;
    s = u"Sheet";
    Bytes out(12, 0);
    // One byte of count, one option byte and 5 * 2 bytes of text fill the buffer exactly.
    QCOMPARE(s.write(out.data()), 12u);
    QCOMPARE(hex(out), QByteArray("05 01 53 00 68 00 65 00 65 00 74 00"));
    // A count of 200 needs an unsigned byte. The same object held wide text before, and reading
    // has to leave it with the narrow text.
    Bytes font(2 + 200, 'F');
    font[0] = 200;
    font[1] = 0;
    QCOMPARE(s.read(font), 202u);
    QCOMPARE(s.narrow->size(), std::size_t(200));
}

void TestXlsRecords::formulaSizes()
{
    Cells::Formula f;
    f.formulaBytes.assign(5, 1);
    // 20 fixed bytes and 5 formula bytes; streamSize adds the 4 header bytes.
    QCOMPARE(f.payloadSize(), 25u);
    QCOMPARE(f.streamSize(), 29u);
    // This code makes the shared formula record count as part of the formula: 29 + 4 header bytes
    // + 8 fixed bytes + 7 formula bytes = 48.
    f.followingRecordCode = 0x04BC;
    f.sharedFormula1Record.formulaBytes.assign(7, 2);
    QCOMPARE(f.streamSize(), 48u);
    f.stringRecord.text = u"ab";
    // The STRING record adds 4 header bytes, 2 of count, 1 option byte and 2 narrow characters, 9
    // in all.
    QCOMPARE(f.streamSize(), 57u);
    f.reserved = 5;
    const Bytes out = serialise(f);
    QCOMPARE(out.size(), std::size_t(57));
    // The field at payload offset 16 has to be written as 0, although reserved was set to 5 above.
    QCOMPARE(get16(ByteSpan(out), 4 + 16), std::uint16_t(0));

    // An empty text result still writes a STRING record of 3 data bytes.
    Cells::Formula g;
    g.stringRecord.text = u"";
    QCOMPARE(g.streamSize(), 24u + 7u);
}

void TestXlsRecords::formulaReadsFollowingRecords()
{
    Cells::Formula f;
    // formulaBytes includes its own length: 3, 0 is the count of the three bytes after it. A
    // reader needs it to find the end of the formula.
    f.formulaBytes = {3, 0, 0x1E, 1, 0};
    f.followingRecordCode = 0x0221;
    f.arrayRecord.formulaBytes = {1, 2, 3};
    f.stringRecord.text = u"ab";
    Bytes stream = serialise(f);
    const std::size_t size = stream.size();
    // An EOF record behind the formula shows that reading takes in the ARRAY and STRING records
    // belonging to it and stops there.
    for (auto b : fromHex("0a 00 00 00"))
        stream.push_back(b);
    Cells::Formula back;
    QCOMPARE(back.readFrom(stream), std::uint32_t(size));
    QCOMPARE(back.followingRecordCode, std::uint16_t(0x0221));
    QCOMPARE(back.arrayRecord.formulaBytes, f.arrayRecord.formulaBytes);
    QVERIFY(back.stringRecord.text && *back.stringRecord.text == u"ab");

    // A long text result continues with an option byte in front of each piece.
    Cells::Formula longText;
    longText.stringRecord.text = std::u16string(9000, u'\x263A');
    const Bytes written = serialise(longText);
    Cells::Formula read;
    QCOMPARE(read.readFrom(written), std::uint32_t(written.size()));
    // If the option byte of a later piece were taken as text, the characters after it would shift
    // and this comparison would fail.
    QVERIFY(read.stringRecord.text && *read.stringRecord.text == *longText.stringRecord.text);
}

void TestXlsRecords::mergedCellsReadTwoRecords()
{
    Sheet::MergedCells list;
    // An area takes 8 bytes after a 2-byte count, so two areas give a length of 0x12 = 18 and
    // three give 0x1a = 26. Both records with their headers make 22 + 30 = 52 bytes; the EOF at
    // the end is not consumed.
    const Bytes stream = fromHex("e5 00 12 00 02 00 00 00 01 00 00 00 01 00  02 00 03 00 00 00 00 00"
                                 " e5 00 1a 00 03 00 " "05 00 05 00 00 00 02 00 06 00 06 00 00 00 02 00"
                                 " 07 00 07 00 00 00 02 00  0a 00 00 00");
    QCOMPARE(list.readFrom(stream), 52u);
    QCOMPARE(list.size(), std::size_t(5));
    QCOMPARE(list[4].firstRow, std::uint16_t(7));
    // Zero tells the caller that the stream doesn't start with merged cells and nothing was
    // consumed.
    QCOMPARE(list.readFrom(fromHex("0a 00 00 00")), 0u);
}

void TestXlsRecords::mergedCellsSplitAt1027()
{
    Sheet::MergedCells list;
    // 1027 areas take 2 + 1027 * 8 = 8218 bytes, and one more would pass the limit of 8224. The
    // 1028th therefore goes into a second record with a count of its own, 2 + 8 = 10 bytes long,
    // and not into a CONTINUE.
    for (int k = 0; k < 1028; ++k) {
        Sheet::MergedCell m;
        m.firstRow = std::uint16_t(k);
        m.lastRow = std::uint16_t(k);
        m.lastColumn = 1;
        list.push_back(m);
    }
    Bytes out(list.streamSize(), 0);
    QCOMPARE(list.writeTo(out.data()), std::uint32_t(out.size()));
    QCOMPARE(get16(ByteSpan(out), 2), std::uint16_t(8218));
    const std::size_t second = 4 + 8218;
    QCOMPARE(get16(ByteSpan(out), second + 2), std::uint16_t(10));
    // Behind the 4 header bytes and the 2-byte count lies the first row of the only area in this
    // record.
    QCOMPARE(get16(ByteSpan(out), second + 6), std::uint16_t(1027));
    Sheet::MergedCells back;
    QCOMPARE(back.readFrom(out), std::uint32_t(out.size()));
    QCOMPARE(back.size(), std::size_t(1028));
}

// One position stands for a block of up to 32 rows, rounded up, and there is at least one: 33 rows
// need 2 and 100 rows need 4.
void TestXlsRecords::indexPositionCount_data()
{
    QTest::addColumn<int>("endRow");
    QTest::addColumn<int>("positions");
    QTest::newRow("empty sheet") << 0 << 1;
    QTest::newRow("32 rows") << 32 << 1;
    QTest::newRow("33 rows") << 33 << 2;
    QTest::newRow("100 rows") << 100 << 4;
}

void TestXlsRecords::indexPositionCount()
{
    QFETCH(int, endRow);
    QFETCH(int, positions);
    Bytes stream = fromHex("0b 02 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // Offset 12 is the low byte of the end row, behind 4 header bytes, 4 unused bytes and the
    // 4-byte first row. The payload ends before any position, so their number can only come from
    // the rows.
    stream[12] = std::uint8_t(endRow);
    Sheet::Index index;
    QCOMPARE(index.readFrom(stream), 20u);
    QCOMPARE(int(index.dbCellPositions.size()), positions);
}

// Each row breaks one promise of the format: a length, count or column range larger than the data,
// a range that runs backwards, or a payload too short for its fixed fields. In "sst huge count",
// for example, 0xFFFFFFFF strings are announced and 3 bytes follow.
void TestXlsRecords::damagedRecordsStayInside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("length beyond data") << QByteArray("fd 00 ff 7f 01 00");
    QTest::newRow("header cut") << QByteArray("fd 00 0a");
    QTest::newRow("mulrk range past data") << QByteArray("bd 00 08 00 00 00 00 00 01 00 ff 00");
    QTest::newRow("mulrk negative range") << QByteArray("bd 00 06 00 00 00 09 00 02 00");
    QTest::newRow("mulblank reversed") << QByteArray("be 00 06 00 00 00 ff 00 00 00");
    QTest::newRow("index huge rows") << QByteArray("0b 02 10 00 00 00 00 00 00 00 00 00 ff ff ff 7f 00 00 00 00");
    QTest::newRow("index negative rows") << QByteArray("0b 02 10 00 00 00 00 00 ff 00 00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("dbcell short") << QByteArray("d7 00 02 00 01 02");
    QTest::newRow("short formula") << QByteArray("06 00 04 00 01 00 02 00 07 02 ff 7f 00");
    QTest::newRow("string count past data") << QByteArray("07 02 04 00 ff ff 01 41");
    QTest::newRow("sst huge count") << QByteArray("fc 00 0b 00 00 00 00 00 ff ff ff ff 05 00 00");
    QTest::newRow("continue past end") << QByteArray("fc 00 08 00 00 00 00 00 01 00 00 00 3c 00 ff 00 02");
    QTest::newRow("font of no data") << QByteArray("31 00 00 00");
    QTest::newRow("sheet of no data") << QByteArray("85 00 00 00");
    QTest::newRow("sheet name past data") << QByteArray("85 00 08 00 00 00 00 00 00 00 09 00");
}

void TestXlsRecords::damagedRecordsStayInside()
{
    QFETCH(QByteArray, bytes);
    const Bytes stream = fromHex(bytes.constData());
    // The record code selects the reader; every row has at least these two bytes.
    const std::uint16_t code = get16(ByteSpan(stream), 0);
    std::uint32_t consumed = 0;
    if (code == 0x020B) {
        Sheet::Index index;
        consumed = index.readFrom(stream);
        // 65536 rows in blocks of 32 give 2048 positions, the most a BIFF8 sheet can need. The row
        // count 0x7FFFFFFF must not size the list.
        QVERIFY(index.dbCellPositions.size() <= 2048);
    } else if (code == 0x00D7) {
        Sheet::DBCell cell;
        consumed = cell.readFrom(stream);
        QVERIFY(cell.cellOffsets.empty());
    } else if (code == 0x0207) {
        Cells::FormulaString s;
        consumed = s.readFrom(stream);
        QVERIFY(s.text && s.text->size() <= 1);
    } else if (code == 0x0031) {
        Globals::Font font;
        consumed = font.readFrom(stream);
        QVERIFY(font.name.text().empty());
    } else if (code == 0x0085) {
        Globals::BoundSheet sheet;
        consumed = sheet.readFrom(stream);
        QVERIFY(sheet.name.text().empty());
    } else if (code == 0x00FC) {
        Globals::SharedStringTable table;
        consumed = table.readFrom(stream);
        QVERIFY(table.strings.size() <= 1);
    } else {
        // The remaining codes go through CellBlock, whose record member then holds a type that
        // fits the code. The casts below rely on that.
        Cells::CellBlock slot;
        consumed = slot.readFrom(stream);
        if (code == 0x00BD)
            QVERIFY(static_cast<Cells::MulRK&>(*slot.record).rkCells.size() <= 1);
        if (code == 0x00BE)
            QVERIFY(static_cast<Cells::MulBlank&>(*slot.record).xfIndices.empty());
    }
    // Consuming nothing would keep a loop over the records on the same spot, and consuming more
    // than the stream holds would carry it past the end.
    QVERIFY(consumed > 0);
    QVERIFY(consumed <= stream.size());
}

// The include below is needed because the Q_OBJECT class is declared in a .cpp file, so its moc
// output has to be compiled here.
QTEST_GUILESS_MAIN(TestXlsRecords)
#include "tst_xlsrecords.moc"
