/*
 * Tests the workbook code end to end: documents are built in memory, turned into a byte stream by
 * buildStream, checked at the level of single records, and loaded again with loadStream. Records
 * in that stream are a 16-bit code, a 16-bit length and the payload, and the helpers at the top
 * walk and cut out such records. Later tests edit a freshly built stream by hand, with foreign,
 * cut or damaged records, before loading it. One test also stores the stream in a file and
 * compares the outcome with the Python library xlrd. The tests share no state: each one makes its
 * own documents.
 */
#include "xlsbook/formatregistry.h"
#include "xlsbook/storagefile.h"
#include "xlsbook/xlsdocument.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <limits>

using namespace XlsBook;

namespace {

// Records of one kind, in stream order, over the whole stream.
std::vector<std::size_t> findRecords(const Bytes& stream, std::uint16_t code)
{
    std::vector<std::size_t> found;
    // Needs only a complete four-byte header, so a last record whose payload is cut off is still
    // listed. Each step moves on by at least 4 bytes, so the loop ends even on records of length
    // zero.
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
        if (get16(ByteSpan(stream), pos) == code)
            found.push_back(pos);
        pos += 4 + get16(ByteSpan(stream), pos + 2);
    }
    return found;
}

// Copies the payload without its four-byte header. The caller must pass the start of a record that
// lies whole within the stream, because the length field is not checked against the stream's end.
Bytes recordData(const Bytes& stream, std::size_t pos)
{
    const std::size_t length = get16(ByteSpan(stream), pos + 2);
    return Bytes(stream.begin() + std::ptrdiff_t(pos + 4), stream.begin() + std::ptrdiff_t(pos + 4 + length));
}

// Builds a one-sheet workbook whose row 0 holds the given cells from column 0 on, and returns its
// stream. An empty row still gives a sheet with one empty cell, as a new sheet has that much.
Bytes oneRowStream(const std::vector<XlsCell>& row)
{
    XlsDocument doc;
    doc.newWorkbook(1);
    for (std::size_t c = 0; c < row.size(); ++c)
        *doc.sheet(0)->cell(0, std::int32_t(c)) = row[c];
    return doc.buildStream();
}

// Makes an Integer cell by way of the packed RK form: the number sits above two flag bits, where
// bit 1 means integer and bit 0, clear here, would mean divide by 100. So 7 becomes 7 * 4 + 2 =
// 30. The shift is done unsigned to keep negative numbers well defined, and it drops the top two
// bits, so only values of 30 signed bits survive.
XlsCell intCell(std::int32_t v)
{
    XlsCell c;
    c.setRK((static_cast<std::uint32_t>(v) << 2) | 2u);
    return c;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table of rows for the
// test of the same name, which then runs once for each row. A new test has to be declared here as
// a slot to be run.
class TestXlsDocument : public QObject
{
    Q_OBJECT

private slots:
    void cellTableGrows();
    void setRK_data();
    void setRK();
    void cellGetters();
    void formulaSharedByCopies();
    void sheetsAndNames();
    void writesEveryCellOfTheTable();
    void numberRecords_data();
    void numberRecords();
    void sharedStringsOnce();
    void positionsPointAtRecords();
    void readsBackWhatItWrote();
    void formatRegistry();
    void readsRecordsOfOtherWriters();
    void truncatedStreamsLoad();
    void truncatedStreamsWriteBack_data();
    void truncatedStreamsWriteBack();
    void damagedStreams_data();
    void damagedStreams();
    void shortCellRecordsRefused_data();
    void shortCellRecordsRefused();
    void farCellStaysSmall();
};

void TestXlsDocument::cellTableGrows()
{
    XlsDocument doc;
    doc.newWorkbook(1);
    XlsSheet* s = doc.sheet(0);
    // A new sheet starts as a table of one row and one column, not as an empty one.
    QCOMPARE(s->totalRows(), 1);
    QCOMPARE(s->totalColumns(), 1);
    // cellAt only looks and gives null outside the table, while cell extends the table to reach
    // the position asked for.
    QVERIFY(s->cellAt(3, 0) == nullptr);
    QVERIFY(s->cell(3, 0));
    QCOMPARE(s->totalRows(), 4);
    QVERIFY(s->cell(0, 5));
    QCOMPARE(s->totalColumns(), 6);
    // Nobody asked for this cell: the table is rectangular, so growing to row 3 and, separately,
    // to column 5 brings it into being.
    QVERIFY(s->cellAt(3, 5));
    // The highest position is row 65535, column 255. A request outside that gives null and must
    // leave the table's size as it was, which the last check confirms.
    QVERIFY(!s->cell(65536, 0));
    QVERIFY(!s->cell(0, 256));
    QVERIFY(!s->cell(-1, 0));
    QCOMPARE(s->totalRows(), 4);
}

void TestXlsDocument::setRK_data()
{
    QTest::addColumn<quint32>("rk");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    // Packs an integer RK value. With by100 set, bit 0 asks the reader to divide: 1234 is packed
    // as 1234 * 4 + 3 and reads as 12.34.
    auto intForm = [](std::int32_t n, bool by100) { return quint32((static_cast<std::uint32_t>(n) << 2) | 2u | (by100 ? 1u : 0u)); };
    QTest::newRow("integer 7") << intForm(7, false) << int(Integer) << 7.0;
    QTest::newRow("integer -1") << intForm(-1, false) << int(Integer) << -1.0;
    // A division by 100 that comes out whole gives an Integer cell (1200 to 12), and one that
    // leaves a fraction gives a Double (1234 to 12.34).
    QTest::newRow("1200 by 100") << intForm(1200, true) << int(Integer) << 12.0;
    QTest::newRow("1234 by 100") << intForm(1234, true) << int(Double) << 12.34;
    QTest::newRow("-150 by 100") << intForm(-150, true) << int(Double) << -1.5;
    QTest::newRow("-1200 by 100") << intForm(-1200, true) << int(Integer) << -12.0;
    // In the floating form the RK value is the upper 32 bits of the double, with its two lowest
    // bits used as flags. It works for 6000.0 because everything below those upper bits is zero.
    // An RK in this form stays a Double even when its value is whole.
    QTest::newRow("double 6000") << quint32(std::bit_cast<std::uint64_t>(6000.0) >> 32) << int(Double) << 6000.0;
    QTest::newRow("double 150 by 100") << quint32((std::bit_cast<std::uint64_t>(150.0) >> 32) | 1u) << int(Double) << 1.5;
}

void TestXlsDocument::setRK()
{
    QFETCH(quint32, rk);
    QFETCH(int, type);
    QFETCH(double, value);
    XlsCell c;
    c.setRK(rk);
    QCOMPARE(int(c.getType()), type);
    // QCOMPARE allows doubles a tiny relative difference, so this does not prove equal bits;
    // numberRecords does that by comparing the raw 64 bits.
    QCOMPARE(c.getDouble(), value);
}

void TestXlsDocument::cellGetters()
{
    XlsCell c;
    QCOMPARE(c.getType(), Empty);
    QVERIFY(!c.getString() && !c.getWideString());
    c.setString("abc");
    QCOMPARE(QString(c.getString()), QString("abc"));
    // The narrow and the wide getter each answer for their own kind of text only and give null for
    // the other, so callers have to know or test the cell's type.
    QVERIFY(!c.getWideString());
    c.setWideString(u"x\x2603");
    QVERIFY(!c.getString());
    // Setting an empty text clears the cell to Empty; it does not leave a text cell of length
    // zero.
    c.setString("");
    QCOMPARE(c.getType(), Empty);
    // Conversion to integer cuts towards zero, so -2.9 gives -2. NaN and values beyond the integer
    // range give 0, since casting them directly would be undefined behaviour.
    c.setDouble(-2.9);
    QCOMPARE(c.getInteger(), -2);
    c.setDouble(std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(c.getInteger(), 0);
    c.setDouble(1e300);
    QCOMPARE(c.getInteger(), 0);
}

// Copies are made both by constructor and by assignment, and the original is then deleted, so the
// formula data has to outlive the cell it was first set on.
void TestXlsDocument::formulaSharedByCopies()
{
    Cells::Formula record;
    const double value = 3.75;
    // A numeric formula result is stored as the eight raw bytes of a double, which getDouble and
    // getInteger must turn back into 3.75 and 3.
    std::memcpy(record.result, &value, 8);
    record.formulaBytes = {3, 0, 0x1E, 7, 0};
    XlsCell* first = new XlsCell;
    first->setFormula(record);
    XlsCell second(*first);
    XlsCell third;
    third = second;
    delete first;
    QCOMPARE(third.getDouble(), 3.75);
    QCOMPARE(second.getInteger(), 3);
    // A formula with a numeric result has no text. Comparing as QString accepts a null pointer and
    // an empty string alike.
    QCOMPARE(QString(third.getString()), QString());
    Cells::Formula out;
    QVERIFY(third.fillFormulaRecord(out));
    QCOMPARE(out.formulaBytes, record.formulaBytes);
}

void TestXlsDocument::sheetsAndNames()
{
    XlsDocument doc;
    doc.newWorkbook(3);
    QCOMPARE(doc.sheetCount(), 3);
    QVERIFY(doc.sheetName(2) == u"Sheet3");
    QVERIFY(doc.sheetByName("Sheet1") == doc.sheet(0));
    // Names are looked up with case taken into account, and adding a sheet under a name already in
    // use gives null.
    QVERIFY(!doc.sheetByName("sheet1"));
    QVERIFY(!doc.addSheet("Sheet2"));
    // Inserting at index 0 moves the other sheets back by one. Their stored sheetIndex has to
    // follow, and the worksheets and the workbook's sheetList must grow together, as both are
    // addressed by the same index.
    XlsSheet* first = doc.addSheet("Front", 0);
    QVERIFY(first);
    QCOMPARE(first->sheetIndex, 0u);
    QCOMPARE(doc.sheet(1)->sheetIndex, 1u);
    QCOMPARE(doc.worksheets.size(), std::size_t(4));
    QCOMPARE(doc.workbook.sheetList.size(), std::size_t(4));
    // The sheet put in front is the selected, shown one; the sheet it displaced no longer is.
    for (std::size_t k = 0; k < 4; ++k)
        QCOMPARE(doc.worksheets[k].window2Record.options & 0x0600, k == 0 ? 0x0600 : 0);

    // Names stored as 16-bit characters compare as text.
    doc.workbook.sheetList[1].name = u"Sheet1";
    // After the insertion at the front, entry 1 is the old Sheet1, so changing its stored name to
    // wide characters must alter neither the lookup nor the refusal of a duplicate.
    QVERIFY(doc.sheetByName("Sheet1") == doc.sheet(1));
    QVERIFY(!doc.addSheet("Sheet1"));

    const Bytes stream = doc.buildStream();
    const auto windows = findRecords(stream, 0x023E);
    QCOMPARE(windows.size(), std::size_t(4));
    // The two flags for selected and shown are 0x0600 together: 0x00B6 with them set gives 0x06B6
    // for the front sheet, and the displaced one is back to 0x00B6.
    QCOMPARE(get16(recordData(stream, windows[0]), 0), std::uint16_t(0x06B6));
    QCOMPARE(get16(recordData(stream, windows[1]), 0), std::uint16_t(0x00B6));

    XlsDocument one;
    // A count below one still gives a workbook with one sheet.
    one.newWorkbook(-2);
    QCOMPARE(one.sheetCount(), 1);
}

void TestXlsDocument::writesEveryCellOfTheTable()
{
    XlsDocument doc;
    doc.newWorkbook(1);
    // Touching row 2, column 1 makes a table of 3 rows by 2 columns, so the stream must hold 3 ROW
    // and 6 BLANK records although no cell was given a value.
    doc.sheet(0)->cell(2, 1);
    const Bytes stream = doc.buildStream();
    QCOMPARE(findRecords(stream, 0x0208).size(), std::size_t(3));
    QCOMPARE(findRecords(stream, 0x0201).size(), std::size_t(6));
    const Bytes dims = recordData(stream, findRecords(stream, 0x0200).front());
    // DIMENSIONS stores the row and column just past the last used ones, hence 3 and 2 for a last
    // cell at row 2, column 1.
    QCOMPARE(get32(dims, 4), 3u);
    QCOMPARE(get16(dims, 10), std::uint16_t(2));
    const Bytes dbcell = recordData(stream, findRecords(stream, 0x00D7).front());
    // A DBCELL payload is a 4-byte distance followed by a 2-byte offset for each row in its block,
    // here 4 + 2 * 3 = 10 bytes.
    QCOMPARE(dbcell.size(), std::size_t(4 + 2 * 3));
    // Blank cells carry the default cell format, not a style format.
    QCOMPARE(get16(recordData(stream, findRecords(stream, 0x0201).front()), 4), std::uint16_t(15));

    // Rows are written in blocks of 32. Row 32 is the 33rd and opens a second block, so there are
    // two DBCELL records, and INDEX has two 4-byte positions after its 16 fixed bytes.
    doc.sheet(0)->cell(32, 0);
    const Bytes more = doc.buildStream();
    QCOMPARE(findRecords(more, 0x00D7).size(), std::size_t(2));
    QCOMPARE(recordData(more, findRecords(more, 0x020B).front()).size(), std::size_t(16 + 8));
}

// Each row names the records expected for one row of cells: codes lists RK (0x27E), MULRK (0xBD)
// and NUMBER (0x203) in stream order, and rks the packed values inside the first two. NUMBER holds
// a full double and so adds nothing to rks.
void TestXlsDocument::numberRecords_data()
{
    QTest::addColumn<QList<double>>("values");   // NaN-free doubles; integers marked by isInt
    QTest::addColumn<QList<bool>>("isInt");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<quint32>>("rks");
    // The doubles 1.5 and 2.25 are expected in their times-100 form, as the upper half of 150.0
    // and 225.0 with the divide flag set, whereas 6000 is stored without scaling.
    const quint32 rk150 = quint32(std::bit_cast<std::uint64_t>(150.0) >> 32) | 1u;
    const quint32 rk225 = quint32(std::bit_cast<std::uint64_t>(225.0) >> 32) | 1u;
    const quint32 rk6000 = quint32(std::bit_cast<std::uint64_t>(6000.0) >> 32);
    // Neighbouring packable cells of the same kind share one MULRK, and a cell on its own gets a
    // plain RK. The packed integers are 7 * 4 + 2 = 30 and 8 * 4 + 2 = 34.
    QTest::newRow("integers 7 and 8") << QList<double>{7, 8} << QList<bool>{true, true} << QList<int>{0xBD} << QList<quint32>{30, 34};
    QTest::newRow("integer 7 alone") << QList<double>{7} << QList<bool>{true} << QList<int>{0x27E} << QList<quint32>{30};
    // The first two values are joined in a MULRK; 3.125 is not packed and follows as a NUMBER.
    QTest::newRow("1.5 2.25 3.125") << QList<double>{1.5, 2.25, 3.125} << QList<bool>{false, false, false}
                                    << QList<int>{0xBD, 0x203} << QList<quint32>{rk150, rk225};
    QTest::newRow("6000") << QList<double>{6000} << QList<bool>{false} << QList<int>{0x27E} << QList<quint32>{rk6000};
    QTest::newRow("6000.01 stays exact") << QList<double>{6000.01} << QList<bool>{false} << QList<int>{0x203} << QList<quint32>{};
    // An integer between two doubles ends the run on both sides, so three single RK records are
    // expected instead of one MULRK.
    QTest::newRow("integer breaks doubles") << QList<double>{1.5, 7, 2.25} << QList<bool>{false, true, false}
                                            << QList<int>{0x27E, 0x27E, 0x27E} << QList<quint32>{rk150, 30, rk225};
    // This is 2 to the power 30. A signed 30-bit field ends at 536870911, so packing would lose
    // the value and it has to go out as a full double.
    QTest::newRow("integer beyond 30 bits") << QList<double>{1073741824.0} << QList<bool>{true} << QList<int>{0x203} << QList<quint32>{};
    QTest::newRow("infinity") << QList<double>{HUGE_VAL} << QList<bool>{false} << QList<int>{0x203} << QList<quint32>{};
}

void TestXlsDocument::numberRecords()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<bool>, isInt);
    QFETCH(QList<int>, codes);
    QFETCH(QList<quint32>, rks);
    std::vector<XlsCell> row;
    for (int i = 0; i < values.size(); ++i) {
        XlsCell c;
        if (isInt[i]) {
            // intCell is used only to give the cell the Integer type. The value is then set
            // directly, because the shift in intCell would cut off the upper bits of 1073741824.
            c = intCell(0);
            c.intValue = std::int32_t(values[i]);
        } else {
            c.setDouble(values[i]);
        }
        row.push_back(c);
    }
    const Bytes stream = oneRowStream(row);
    QList<int> found;
    QList<quint32> foundRks;
    // Starts at the first ROW record, which skips the workbook globals and looks only at what the
    // sheet wrote.
    for (std::size_t pos = findRecords(stream, 0x0208).front(); pos + 4 <= stream.size();) {
        const std::uint16_t code = get16(ByteSpan(stream), pos);
        const Bytes d = recordData(stream, pos);
        if (code == 0x27E || code == 0xBD || code == 0x203)
            found << code;
        if (code == 0x27E)
            foundRks << get32(d, 6);
        // A MULRK payload is row and first column (4 bytes), then 6 bytes for each cell, a format
        // index and an RK, and last the closing column (2 bytes). The loop bound leaves out those
        // last two: with two cells the payload is 18 bytes, RKs are read at 6 and 12, and 18 is
        // past the end.
        if (code == 0xBD)
            for (std::size_t k = 0; 6 + 6 * k + 4 <= d.size() - 2; ++k)
                foundRks << get32(d, 6 + 6 * k);
        pos += 4 + d.size();
    }
    QCOMPARE(found, codes);
    QCOMPARE(foundRks, rks);

    // Every value reads back bit for bit.
    XlsDocument back;
    QVERIFY(back.loadStream(stream));
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(std::bit_cast<std::uint64_t>(back.sheet(0)->cell(0, i)->getDouble()), std::bit_cast<std::uint64_t>(values[i]));
}

void TestXlsDocument::sharedStringsOnce()
{
    XlsDocument doc;
    doc.newWorkbook(1);
    for (int c = 0; c < 5; ++c)
        doc.sheet(0)->cell(0, c)->setString("same");
    doc.sheet(0)->cell(1, 0)->setWideString(u"same");
    doc.buildStream();
    // The string table is filled during buildStream, so its counters are read only afterwards. Six
    // cells refer to it, but it has two entries: the narrow and the wide "same" are kept apart,
    // while equal texts of one kind are shared.
    QCOMPARE(doc.workbook.stringTable.totalCount, 6u);
    QCOMPARE(doc.workbook.stringTable.uniqueCount, 2u);
}

void TestXlsDocument::positionsPointAtRecords()
{
    XlsDocument doc;
    doc.newWorkbook(2);
    // Forty rows make two row blocks, 0 to 31 and 32 to 39, so the second sheet has two DBCELL
    // records to be found through its INDEX.
    for (int r = 0; r < 40; ++r)
        doc.sheet(1)->cell(r, 1)->setDouble(r + 0.5);
    const Bytes stream = doc.buildStream();
    const auto sheets = findRecords(stream, 0x0085);
    QCOMPARE(sheets.size(), std::size_t(2));
    // A sheet entry begins with the stream position of its sheet's BOF. The first sheet follows
    // the globals directly, so its position equals the computed size of the globals; a wrong size
    // would shift every position after it.
    QCOMPARE(get32(recordData(stream, sheets[0]), 0), doc.workbook.streamSize());
    for (std::size_t s : sheets) {
        const std::uint32_t bof = get32(recordData(stream, s), 0);
        QCOMPARE(get16(ByteSpan(stream), bof), std::uint16_t(0x0809));
        // Four header bytes and a 2-byte version come before the kind of substream, so it is read
        // at offset 6; 0x0010 is a worksheet.
        QCOMPARE(get16(ByteSpan(stream), bof + 6), std::uint16_t(0x0010));
    }
    // INDEX of the second sheet lists its own two DBCELL records.
    const auto indexes = findRecords(stream, 0x020B);
    const Bytes index = recordData(stream, indexes[1]);
    QCOMPARE(index.size(), std::size_t(24));
    for (std::size_t k = 0; k < 2; ++k) {
        const std::uint32_t pos = get32(index, 16 + 4 * k);
        QVERIFY(pos > indexes[1]);
        QCOMPARE(get16(ByteSpan(stream), pos), std::uint16_t(0x00D7));
        // The DBCELL points back at the first ROW of its block.
        const std::uint32_t back = get32(recordData(stream, pos), 0);
        // The DBCELL stores a distance, not a position: it is subtracted from the DBCELL's own
        // start.
        QCOMPARE(get16(ByteSpan(stream), pos - back), std::uint16_t(0x0208));
    }
    // EXTSST buckets point at the strings of the table, also past a CONTINUE record.
    XlsDocument texts;
    texts.newWorkbook(1);
    // Twenty texts of 700 to 719 characters come to over 14,000 bytes, more than one record may
    // hold, so the table runs on into a CONTINUE. Different lengths and letters let each text be
    // recognised where it lies.
    for (int r = 0; r < 20; ++r)
        texts.sheet(0)->cell(r, 0)->setString(std::string(std::size_t(700 + r), char('a' + r)));
    const Bytes withTexts = texts.buildStream();
    const auto ext = findRecords(withTexts, 0x00FF);
    QCOMPARE(ext.size(), std::size_t(1));
    const Bytes buckets = recordData(withTexts, ext.front());
    QCOMPARE(get16(buckets, 0), std::uint16_t(8));
    // One bucket covers 8 strings, so 20 strings need 3 buckets of 8 bytes each, after the 2-byte
    // count.
    QCOMPARE(buckets.size(), std::size_t(2 + 3 * 8));
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t pos = get32(buckets, 2 + 8 * k);
        // Bucket k points at string 8 * k, which starts with a 2-byte length and a flag byte
        // before its characters. For k = 1 that is length 708 and the letter 'i'.
        QCOMPARE(get16(ByteSpan(withTexts), pos), std::uint16_t(700 + 8 * k));
        QCOMPARE(withTexts[pos + 3], std::uint8_t('a' + 8 * k));
        // A bucket also holds the string's offset within its record, counted from the record
        // header. Taking it off the stream position must land on the header of the SST or of a
        // CONTINUE.
        const std::size_t recordStart = pos - get16(buckets, 6 + 8 * k);
        const std::uint16_t code = get16(ByteSpan(withTexts), recordStart);
        QVERIFY(code == 0x00FC || code == 0x003C);
    }
}

void TestXlsDocument::readsBackWhatItWrote()
{
    XlsDocument doc;
    doc.newWorkbook(3);
    FormatRegistry registry(doc);
    CellStyle bold(&registry);
    FontSpec font;
    font.weight = 700;
    bold.setFontIndex(registry.findOrAddFont(font));
    CellStyle threeDecimals(&registry);
    threeDecimals.setFormatIndex(registry.findOrAddFormat(u"0.000"));
    XlsSheet* s = doc.sheet(1);
    s->cell(0, 0)->setString("plain");
    bold.applyTo(*s->cell(0, 0));
    // One byte above 127, to show that narrow text comes back as the same Latin-1 byte.
    s->cell(0, 1)->setString("caf\xE9");
    s->cell(0, 2)->setWideString(u"\x65E5\x672C");
    *s->cell(1, 0) = intCell(-42);
    s->cell(1, 1)->setDouble(0.1);
    s->cell(1, 2)->setDouble(12.5);
    threeDecimals.applyTo(*s->cell(1, 2));
    s->cell(3, 1)->mergedRows = 2;
    s->cell(3, 1)->mergedColumns = 3;
    // Longer than the 8,224 bytes a record may hold, so this single text has to be split when
    // written and joined again when read.
    std::string longText(9000, 'L');
    s->cell(5, 0)->setString(longText);
    const Bytes stream = doc.buildStream();

    XlsDocument back;
    QVERIFY(back.loadStream(stream));
    QCOMPARE(back.sheetCount(), 3);
    XlsSheet* t = back.sheetByName("Sheet2");
    QVERIFY(t);
    QCOMPARE(t->totalRows(), 6);
    QCOMPARE(QString(t->cell(0, 0)->getString()), QString("plain"));
    QCOMPARE(QString::fromLatin1(t->cell(0, 1)->getString()), QString::fromUtf8("café"));
    QVERIFY(t->cell(0, 2)->wideTextValue() == u"\x65E5\x672C");
    QCOMPARE(t->cell(1, 0)->getType(), Integer);
    QCOMPARE(t->cell(1, 0)->getInteger(), -42);
    QCOMPARE(t->cell(1, 1)->getDouble(), 0.1);
    QCOMPARE(t->cell(1, 2)->xfIndex, s->cell(1, 2)->xfIndex);
    QCOMPARE(t->cell(0, 0)->xfIndex, s->cell(0, 0)->xfIndex);
    QCOMPARE(t->cell(3, 1)->mergedRows, std::uint16_t(2));
    QCOMPARE(t->cell(3, 1)->mergedColumns, std::uint16_t(3));
    QCOMPARE(std::string(t->cell(5, 0)->getString()), longText);
    // Only the added format "0.000" is stored, and the fonts are the default one plus the bold
    // one; loading must not add entries of its own.
    QCOMPARE(back.workbook.formatList.size(), std::size_t(1));
    QCOMPARE(back.workbook.fontList.size(), std::size_t(2));

    // Written again, the stream is the same.
    QVERIFY(back.buildStream() == stream);
}

void TestXlsDocument::formatRegistry()
{
    XlsDocument doc;
    doc.newWorkbook(1);
    FormatRegistry registry(doc);
    FontSpec bold;
    bold.weight = 700;
    // Font 0 is the workbook's default font, so the first new one gets 1. Asking again for an
    // equal font finds the same entry and adds none.
    QCOMPARE(registry.findOrAddFont(bold), 1u);
    QCOMPARE(registry.findOrAddFont(bold), 1u);
    QCOMPARE(doc.workbook.fontList.size(), std::size_t(2));
    for (int k = 0; k < 3; ++k) {
        FontSpec f;
        f.height = std::uint16_t(220 + k);
        registry.findOrAddFont(f);
    }
    FontSpec sixth;
    sixth.height = 400;
    // Font index 4 is never given out in this file format. Five fonts are in the list by now,
    // which take the indexes 0, 1, 2, 3 and 5, so the next one is 6.
    QCOMPARE(registry.findOrAddFont(sixth), 6u);

    // "0.00" is built in as number 2 and adds no entry to the list. Formats of the workbook's own
    // start at 164.
    QCOMPARE(registry.findOrAddFormat(u"0.00"), 2u);
    QCOMPARE(registry.findOrAddFormat(u"0.000"), 164u);
    QCOMPARE(registry.findOrAddFormat(u"0.000"), 164u);
    QCOMPARE(doc.workbook.formatList.size(), std::size_t(1));

    Workbook::Format f170;
    f170.formatIndex = 170;
    f170.formatText = u"0.0000";
    doc.workbook.formatList.push_back(f170);
    // A registry made for a document that already has formats goes on after the highest number in
    // use, not after the number of entries: 170 gives 171.
    FormatRegistry second(doc);
    QCOMPARE(second.findOrAddFormat(u"0.00000"), 171u);

    // An unchanged style is the default cell format; equal styles share an XF.
    CellStyle plain(&registry);
    QCOMPARE(plain.xfIndex(), 15u);
    CellStyle a(&registry);
    a.setFormatIndex(2);
    CellStyle b(&registry);
    b.setFormatIndex(2);
    // A new workbook has formats 0 to 20, so the first distinct style gets 21. The second, equal
    // style must find that one again, which leaves 22 in the list.
    QCOMPARE(a.xfIndex(), 21u);
    QCOMPARE(b.xfIndex(), 21u);
    QCOMPARE(doc.workbook.xfList.size(), std::size_t(22));
}

// LABEL and RSTRING cells, a chart sheet between worksheets and a chart inside a worksheet.
void TestXlsDocument::readsRecordsOfOtherWriters()
{
    XlsDocument doc;
    doc.newWorkbook(2);
    doc.sheet(0)->cell(0, 1)->setDouble(1.5);
    doc.sheet(1)->cell(0, 0)->setString("second");
    Bytes stream = doc.buildStream();
    // Inserts raw bytes and then corrects the positions in the sheet entries, as the loader finds
    // sheets by them. A sheet starting exactly at the insertion moves too. Positions in INDEX and
    // DBCELL are left as they were, so loading must not depend on them.
    auto insertAt = [&](std::size_t pos, const char* hexBytes) {
        const QByteArray raw = QByteArray::fromHex(QByteArray(hexBytes).replace(' ', ""));
        stream.insert(stream.begin() + std::ptrdiff_t(pos), raw.begin(), raw.end());
        // Sheets behind the insertion move with it.
        for (std::size_t b : findRecords(stream, 0x0085)) {
            const std::uint32_t bof = get32(recordData(stream, b), 0);
            if (bof >= pos)
                put32(stream, b + 4, std::uint32_t(bof + raw.size()));
        }
    };
    const std::size_t secondSheet = get32(recordData(stream, findRecords(stream, 0x0085)[1]), 0);
    // A chart sheet between the worksheets, with its own sheet entry last in the globals.
    insertAt(secondSheet, "09 08 10 00 00 06 20 00 00 00 00 00 00 00 00 00 00 00 00 00  33 10 00 00  0a 00 00 00");
    const std::size_t entryEnd = findRecords(stream, 0x0085)[1] + 4 + recordData(stream, findRecords(stream, 0x0085)[1]).size();
    insertAt(entryEnd, "85 00 0c 00 00 00 00 00 00 02 04 00 43 68 72 74");
    // The new entry was inserted with position zero, which insertAt does not shift. The chart sits
    // where the second sheet began, moved on by the 16 bytes of the entry itself. Entry order and
    // stream order now differ, so sheets cannot be matched by counting.
    put32(stream, findRecords(stream, 0x0085)[2] + 4, std::uint32_t(secondSheet + 16));
    // In the first worksheet: a LABEL in row 0, an RSTRING in row 0, and an embedded chart.
    const std::size_t firstDbcell = findRecords(stream, 0x00D7).front();
    insertAt(firstDbcell, "04 02 0c 00 00 00 02 00 0f 00 03 00 00 61 62 63"
                          " d6 00 13 00 00 00 03 00 0f 00 02 00 01 3a 03 3b 03 01 00 00 00 00 00");
    const std::size_t firstWindow = findRecords(stream, 0x023E).front();
    // The embedded chart has its own BOF and EOF inside the worksheet; that EOF closes only the
    // chart.
    insertAt(firstWindow, "09 08 10 00 00 06 20 00 00 00 00 00 00 00 00 00 00 00 00 00  0a 00 00 00");

    XlsDocument back;
    QVERIFY(back.loadStream(stream));
    // The chart sheet is not counted, and Sheet2 must still be paired with its own name and cells
    // although a chart now lies before it in the stream.
    QCOMPARE(back.sheetCount(), 2);
    QVERIFY(back.sheetName(1) == u"Sheet2");
    XlsSheet* first = back.sheet(0);
    QCOMPARE(first->totalColumns(), 4);
    QCOMPARE(first->cellAt(0, 1)->getDouble(), 1.5);
    QCOMPARE(std::string(first->cellAt(0, 2)->getString()), std::string("abc"));
    QVERIFY(first->cellAt(0, 3)->wideTextValue() == u"\x033A\x033B");
    QCOMPARE(std::string(back.sheet(1)->cellAt(0, 0)->getString()), std::string("second"));
}

// A stream cut anywhere loads what is present and never reads past the cut.
void TestXlsDocument::truncatedStreamsLoad()
{
    XlsDocument doc;
    doc.newWorkbook(2);
    doc.sheet(0)->cell(0, 0)->setString("text");
    doc.sheet(0)->cell(1, 1)->setDouble(2.5);
    doc.sheet(1)->cell(2, 2)->setDouble(0.1);
    doc.sheet(0)->cell(0, 0)->mergedColumns = 2;
    const Bytes stream = doc.buildStream();
    // Cutting starts at length 0, so even an empty stream must load. The copy is shrunk to fit,
    // which leaves no spare capacity that could hide a read past the end from a memory checker.
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        Bytes prefix(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
        prefix.shrink_to_fit();
        XlsDocument back;
        QVERIFY(back.loadStream(prefix));
        QVERIFY(back.sheetCount() <= 2);
    }
}

// Each head is hex text for a stream that breaks off early. The BOF records of three bytes end
// after the low byte of the substream kind, 05 for globals and 10 for a worksheet.
void TestXlsDocument::truncatedStreamsWriteBack_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("globals BOF of three bytes") << QByteArray("09 08 03 00 00 06 05");
    QTest::newRow("empty globals BOF") << QByteArray("09 08 00 00");
    QTest::newRow("sheet BOF of three bytes") << QByteArray("09 08 03 00 00 06 10");
    QTest::newRow("globals, then a sheet BOF of three bytes")
        << QByteArray("09 08 03 00 00 06 05 0a 00 00 00 09 08 03 00 00 06 10");
    // 9,000 bytes in one record, past the 8,224 a record may hold: written as a record and a CONTINUE.
    QTest::newRow("globals, a WINDOW1 longer than a record may be")
        << QByteArray("09 08 03 00 00 06 05 3d 00 28 23") + QByteArray(2 * 9000, '0');
}

// A stream cut anywhere, here after a short BOF and one byte of whatever value, loads; what it
// loaded is written back whole: every record the writer writes is counted in the written size,
// a record cut inside its header and an EOF that was never read among them.
void TestXlsDocument::truncatedStreamsWriteBack()
{
    QFETCH(QByteArray, head);
    // The value -1 stands for the head alone; 0 to 255 add that one byte, which is then the start
    // of a record header that breaks off.
    for (int last = -1; last < 256; ++last) {
        QByteArray raw = QByteArray::fromHex(head);
        if (last >= 0)
            raw.append(char(last));
        Bytes bytes(raw.begin(), raw.end());
        bytes.shrink_to_fit();
        XlsDocument doc;
        // A lone 0x2F reads as the code of an encryption record: refused, rightly.
        if (!doc.loadStream(bytes)) {
            QCOMPARE(last, 0x2F);
            continue;
        }
        const Bytes written = doc.buildStream();
        XlsDocument back;
        QVERIFY2(back.loadStream(written), qPrintable(QString::number(last)));
        QCOMPARE(back.sheetCount(), doc.sheetCount());
        // The first writing may differ from the cut input, but from then on the stream has to be
        // stable: loading and writing it once more gives the same bytes.
        QCOMPARE(back.buildStream(), written);
    }
}

void TestXlsDocument::damagedStreams_data()
{
    QTest::addColumn<QByteArray>("sheetRecords");   // replaces the cells of sheet 1
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // The MULRK runs from column 9 to column 2, so it has no cells, and the table must stay at one
    // by one.
    QTest::newRow("negative mulrk range") << QByteArray("08 02 10 00 00 00 00 00 01 00 ff 00 00 00 00 00 00 01 00 00 bd 00 0c 00 00 00 09 00 0f 00 1e 00 00 00 02 00") << true << 1 << 1;
    // The record claims columns 0 to 240 but carries a single value; the table must not be widened
    // to the claimed range.
    QTest::newRow("mulrk range past data") << QByteArray("08 02 10 00 00 00 00 00 01 00 ff 00 00 00 00 00 00 01 00 00 bd 00 0c 00 00 00 00 00 0f 00 1e 00 00 00 f0 00") << true << 1 << 1;
    // The record claims 32767 ranges and has room for one. That one covers rows 0 to 5 and columns
    // 0 to 2, yet a merged range does not enlarge the table.
    QTest::newRow("mergedcells count past end") << QByteArray("e5 00 0a 00 ff 7f 00 00 05 00 00 00 02 00") << true << 1 << 1;
    QTest::newRow("labelsst past the table") << QByteArray("08 02 10 00 00 00 00 00 01 00 ff 00 00 00 00 00 00 01 00 00 fd 00 0a 00 00 00 00 00 0f 00 ff ff ff 00") << true << 1 << 1;
    // The last permitted cell, without a ROW record before it, has to be accepted and give the
    // full table size.
    QTest::newRow("rk at the far corner") << QByteArray("7e 02 0a 00 ff ff ff 00 0f 00 1e 00 00 00") << true << 65536 << 256;
    QTest::newRow("encrypted") << QByteArray("") << false << 0 << 0;
}

void TestXlsDocument::damagedStreams()
{
    QFETCH(QByteArray, sheetRecords);
    QFETCH(bool, loads);
    QFETCH(int, rows);
    QFETCH(int, columns);
    const QByteArray raw = QByteArray::fromHex(sheetRecords);
    XlsDocument doc;
    doc.newWorkbook(1);
    Bytes stream = doc.buildStream();
    if (!loads) {
        // FILEPASS right after the globals' BOF.
        const Bytes filepass = {0x2F, 0x00, 0x02, 0x00, 0x00, 0x00};
        // The globals' BOF is 4 header bytes plus 16 of payload, so offset 20 is the start of the
        // next record.
        stream.insert(stream.begin() + 20, filepass.begin(), filepass.end());
    } else {
        // Cut the sheet's own cells and put the damaged records before its WINDOW2.
        const std::size_t row = findRecords(stream, 0x0208).front();
        const std::size_t window = findRecords(stream, 0x023E).front();
        // The sheet's BOF lies before the part replaced, so the position in its sheet entry still
        // holds after the edit.
        stream.erase(stream.begin() + std::ptrdiff_t(row), stream.begin() + std::ptrdiff_t(window));
        stream.insert(stream.begin() + std::ptrdiff_t(row), raw.begin(), raw.end());
    }
    XlsDocument back;
    QCOMPARE(back.loadStream(stream), loads);
    if (!loads) {
        // A refused load must leave no sheets behind.
        QCOMPARE(back.sheetCount(), 0);
        return;
    }
    QCOMPARE(back.sheetCount(), 1);
    QCOMPARE(back.sheet(0)->totalRows(), rows);
    QCOMPARE(back.sheet(0)->totalColumns(), columns);
}

void TestXlsDocument::shortCellRecordsRefused_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("before");   // records of the same row block before it
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("xlrdReads");
    struct Kind {
        const char* name;
        int code;
        // The smallest payload the loader accepts for this kind of record; one byte less must make
        // the whole load fail.
        int fixed;
        bool xlrdReadsShort;   // xlrd takes one byte less too
        bool xlrdReadsFixed;
    };
    const Kind kinds[] = {
        {"BLANK", 0x0201, 6, false, true},
        {"NUMBER", 0x0203, 14, false, true},
        {"BOOLERR", 0x0205, 8, false, true},
        {"RK", 0x027E, 10, false, true},
        {"LABELSST", 0x00FD, 10, false, true},
        // xlrd reads a formula's first 16 bytes only.
        {"FORMULA", 0x0006, 20, true, true},
        {"LABEL", 0x0204, 8, false, true},
        // xlrd wants the count of formatting runs too, which we do not read.
        {"RSTRING", 0x00D6, 8, false, false},
        // An empty column range: xlrd needs only the columns (of MULBLANK, in whole words).
        {"MULRK", 0x00BD, 6, true, true},
        {"MULBLANK", 0x00BE, 6, false, true},
    };
    // Three rows for each kind: no payload, one byte too few, and exactly the fixed size. The
    // expectations for our loader and for xlrd are kept apart, since the two do not draw the line
    // at the same length for every kind.
    for (const Kind& k : kinds) {
        QTest::addRow("%s, no data", k.name) << k.code << 0 << QByteArray() << false << false;
        QTest::addRow("%s, %d bytes", k.name, k.fixed - 1) << k.code << k.fixed - 1 << QByteArray() << false
                                                           << k.xlrdReadsShort;
        QTest::addRow("%s, %d bytes", k.name, k.fixed) << k.code << k.fixed << QByteArray() << true << k.xlrdReadsFixed;
    }
    // Its entry would name the formula's slot: a formula read as a text.
    const QByteArray formula = QByteArray::fromHex("06 00 16 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    QTest::newRow("LABEL, no data, after a FORMULA") << 0x0204 << 0 << formula << false << false;
    QTest::newRow("FORMULA, no data, after a FORMULA") << 0x0006 << 0 << formula << false << false;
}

// A cell record too short for its own fields damages the workbook: it is refused as a whole, as
// xlrd refuses it.
void TestXlsDocument::shortCellRecordsRefused()
{
    QFETCH(int, code);
    QFETCH(int, length);
    QFETCH(QByteArray, before);
    QFETCH(bool, loads);
    QFETCH(bool, xlrdReads);
    XlsDocument doc;
    doc.newWorkbook(1);
    // One shared string, for LABELSST.
    doc.sheet(0)->cell(0, 0)->setString("a");
    Bytes stream = doc.buildStream();
    // Row 0, column 1, format 0, the rest zero: a MULRK or MULBLANK of 6 bytes has no cells.
    QByteArray cells = QByteArray::fromHex("08 02 10 00 00 00 00 00 02 00 ff 00 00 00 00 00 00 01 00 00") + before;
    // Fills up with zeros or cuts to exactly the wanted length: 0 gives no bytes, 14 gives the
    // four shown and ten zeros. For a MULRK of 6 bytes the first column is then 1 and the last 0,
    // an empty range.
    const QByteArray data = QByteArray::fromHex("00 00 01 00").leftJustified(length, '\0', true);
    cells += char(code & 0xFF);
    cells += char(code >> 8);
    // The length is written as a low byte and a zero high byte, so rows of this test must stay
    // below 256 bytes.
    cells += char(length);
    cells += char(0);
    cells += data;
    const std::size_t row = findRecords(stream, 0x0208).front();
    const std::size_t window = findRecords(stream, 0x023E).front();
    stream.erase(stream.begin() + std::ptrdiff_t(row), stream.begin() + std::ptrdiff_t(window));
    stream.insert(stream.begin() + std::ptrdiff_t(row), cells.begin(), cells.end());

    XlsDocument back;
    QCOMPARE(back.loadStream(stream), loads);
    QCOMPARE(back.sheetCount(), loads ? 1 : 0);
    if (loads)
        QVERIFY(back.buildStream().size() > 0);

    QTemporaryDir dir;
    const QString path = dir.filePath("short.xls");
    StorageFile file;
    QVERIFY(file.create(QFile::encodeName(path).toStdString(), u"Workbook", stream.data(), stream.size()));
    // Closed before the other process opens the file, so that it finds it complete.
    file.close();
    QProcess python;
    // Needs Python 3 with xlrd at this path. Without formatting_info xlrd passes over blank cells,
    // and the BLANK and MULBLANK rows would test nothing. An exception in the script ends it with
    // a nonzero exit code, which counts as refused.
    python.start("/usr/bin/python3", {"-c", "import sys, xlrd\n"
                                            "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                            "print(b.sheet_by_index(0).nrows)\n",
                                      path});
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitStatus() == QProcess::NormalExit, "xlrd did not run");
    QCOMPARE(python.exitCode() == 0, xlrdReads);
}

void TestXlsDocument::farCellStaysSmall()
{
    XlsDocument doc;
    doc.newWorkbook(1);
    XlsSheet* s = doc.sheet(0);
    // One far cell stretches the table to its full 65536 by 256, and a cell never touched in
    // between must then be there and Empty.
    QVERIFY(s->cell(65535, 255));
    QCOMPARE(s->totalRows(), 65536);
    QCOMPARE(s->totalColumns(), 256);
    QCOMPARE(s->cellAt(1000, 100)->getType(), Empty);
    // The full table has 16,777,216 cells, so each byte added to XlsCell can cost 16 MiB; at 32
    // bytes a cell that is 512 MiB.
    QVERIFY(sizeof(XlsCell) <= 32);
}

// Provides main with a plain QCoreApplication, so no display is needed. The .moc file must be
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestXlsDocument)
#include "tst_xlsdocument.moc"
