/*
 * Holds the value of one cell, converts it between number and text access, and moves formulas to
 * and from their records. `type` alone decides which member counts: numbers lie in the cell
 * itself, while texts and the formula lie in `extras`, which is made on first need. Setters may
 * leave old data of another kind behind, so readers must check `type` before they touch `extras`.
 */
#include "xlscell.h"

#include "cellrecords.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace XlsBook {

namespace {
// The text getters return references, so the empty result has to be an object that outlives the
// call.
const std::string emptyNarrow;
const std::u16string emptyWide;

// Truncation toward zero that stays defined for every double.
std::int32_t truncToInt32(double v)
{
    // Casting a double outside the range of the target is undefined. The open bounds still let
    // -2147483648.9 through, which truncates to the smallest integer, and NaN fails both
    // comparisons and gives 0.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(v);
}
} // namespace

double CellFormula::resultNumber() const
{
    std::uint64_t bits = 0;
    // `result` holds the double with its lowest byte first. Building it from byte 7 down gives the
    // same number on any byte order of the host.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | result[i];
    return std::bit_cast<double>(bits);
}

XlsCell::XlsCell(const XlsCell& other)
    : doubleValue(other.doubleValue), intValue(other.intValue), xfIndex(other.xfIndex),
      mergedRows(other.mergedRows), mergedColumns(other.mergedColumns), type(other.type)
{
    // The texts are copied, but the formula object behind the shared pointer is shared by both
    // cells. setFormula puts a new object in place instead of changing the old one, so the other
    // cell keeps its formula.
    if (other.extras)
        extras = std::make_unique<Extra>(*other.extras);
}

XlsCell& XlsCell::operator=(const XlsCell& other)
{
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this cell as it was.
        XlsCell copy(other);
        *this = std::move(copy);
    }
    return *this;
}

XlsCell::Extra& XlsCell::extra()
{
    if (!extras)
        extras = std::make_unique<Extra>();
    return *extras;
}

std::int32_t XlsCell::getInteger() const
{
    switch (type) {
    case Integer: return intValue;
    case Double: return truncToInt32(doubleValue);
    case Formula: {
        const CellFormula* f = formulaValue();
        return f && f->resultIsNumber() ? truncToInt32(f->resultNumber()) : 0;
    }
    default: return 0;
    }
}

double XlsCell::getDouble() const
{
    switch (type) {
    case Double: return doubleValue;
    case Integer: return intValue;
    case Formula: {
        const CellFormula* f = formulaValue();
        return f && f->resultIsNumber() ? f->resultNumber() : 0.0;
    }
    default: return 0.0;
    }
}

const std::string& XlsCell::narrowText() const
{
    // `extras` can still hold a text after setDouble or setInteger, so its presence alone proves
    // nothing.
    return type == String && extras ? extras->text : emptyNarrow;
}

const std::u16string& XlsCell::wideTextValue() const
{
    return type == WideString && extras ? extras->wideText : emptyWide;
}

const CellFormula* XlsCell::formulaValue() const
{
    return type == Formula && extras ? extras->formula.get() : nullptr;
}

const char* XlsCell::getString() const
{
    // An empty String cell gives null, while a formula without a text result gives an empty
    // string.
    if (type == String)
        return extras && !extras->text.empty() ? extras->text.c_str() : nullptr;
    if (type == Formula) {
        const CellFormula* f = formulaValue();
        return f ? f->textResult.c_str() : emptyNarrow.c_str();
    }
    return nullptr;
}

const char16_t* XlsCell::getWideString() const
{
    if (type == WideString)
        return extras && !extras->wideText.empty() ? extras->wideText.c_str() : nullptr;
    if (type == Formula) {
        const CellFormula* f = formulaValue();
        return f ? f->wideResult.c_str() : emptyWide.c_str();
    }
    return nullptr;
}

bool XlsCell::copyString(char* buffer) const
{
    if (type != String)
        return false;
    const std::string& t = narrowText();
    // Copies the terminator as well; the caller must provide size + 1 bytes, as the buffer's
    // length is not known here.
    std::memcpy(buffer, t.c_str(), t.size() + 1);
    return true;
}

bool XlsCell::copyWideString(char16_t* buffer) const
{
    if (type != WideString)
        return false;
    const std::u16string& t = wideTextValue();
    // memcpy counts bytes, so 3 characters need (3 + 1) * 2 = 8.
    std::memcpy(buffer, t.c_str(), (t.size() + 1) * sizeof(char16_t));
    return true;
}

void XlsCell::setDouble(double value)
{
    doubleValue = value;
    type = Double;
}

void XlsCell::setInteger(std::int32_t value)
{
    intValue = value;
    type = Integer;
}

void XlsCell::setString(const char* text)
{
    setString(std::string(text ? text : ""));
}

void XlsCell::setString(const std::string& text)
{
    if (text.empty()) {
        // An empty or null text makes the cell Empty, whatever it held before.
        clearText();
        return;
    }
    Extra& e = extra();
    e.text = text;  // first: text may be this cell's own
    e.wideText.clear();
    type = String;
}

void XlsCell::setWideString(const char16_t* text)
{
    setWideString(std::u16string(text ? text : u""));
}

void XlsCell::setWideString(const std::u16string& text)
{
    if (text.empty()) {
        clearText();
        return;
    }
    Extra& e = extra();
    // Assigned before the other text is cleared, for the same reason as in setString.
    e.wideText = text;
    e.text.clear();
    type = WideString;
}

void XlsCell::clearText()
{
    type = Empty;
    // The object and its formula stay allocated; with `type` Empty neither can be reached through
    // the getters.
    if (extras) {
        extras->text.clear();
        extras->wideText.clear();
    }
}

bool rkIsInteger(std::uint32_t rk)
{
    if (!(rk & 2))
        return false;
    // Bit 1 marks an integer in the upper 30 bits and bit 0 a division by 100. 0x12C3 holds 1200
    // and means 12, an integer; 0x134B holds 1234 and means 12.34, which is not.
    const std::int32_t n = static_cast<std::int32_t>(rk) >> 2;
    return !(rk & 1) || n % 100 == 0;
}

double rkToDouble(std::uint32_t rk)
{
    double value;
    if (rk & 2)
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(std::uint64_t(rk & 0xFFFFFFFCu) << 32);
    return (rk & 1) ? value / 100.0 : value;
}

void XlsCell::setRK(std::uint32_t rk)
{
    if (rk & 2) {
        const std::int32_t n = static_cast<std::int32_t>(rk) >> 2;
        if (!(rk & 1)) {
            setInteger(n);
        } else if (n % 100 == 0) {
            setInteger(n / 100);
        } else {
            setDouble(n / 100.0);
        }
        return;
    }
    // The floating form stays a Double even for a whole number such as 1.0.
    setDouble(rkToDouble(rk));
}

void XlsCell::setFormula(const Cells::Formula& record)
{
    auto f = std::make_shared<CellFormula>();
    f->followingRecordCode = record.followingRecordCode;
    // The shared range and its bytes count only if a shared formula record follows the FORMULA.
    if (record.followingRecordCode == 0x04BC) {
        const Cells::ShrFmla1& s = record.sharedFormula1Record;
        f->sharedFirstRow = s.firstRow;
        f->sharedLastRow = s.lastRow;
        f->sharedFirstColumn = s.firstColumn;
        f->sharedLastColumn = s.lastColumn;
        f->sharedReserved = s.options;
        f->sharedFormulaBytes = s.formulaBytes;
    }
    f->formulaBytes = record.formulaBytes;
    std::memcpy(f->result, record.result, 8);
    if (record.stringRecord.text) {
        f->wideResult = *record.stringRecord.text;
        // The narrow text is derived once here, so getString can return a pointer to it. Without a
        // string record both results stay empty.
        f->textResult = toNarrow(f->wideResult);
    }
    extra().formula = std::move(f);
    type = Formula;
}

bool XlsCell::fillFormulaRecord(Cells::Formula& record) const
{
    const CellFormula* f = formulaValue();
    if (!f)
        return false;
    // Row, column and XF index are not set here, so the caller has to fill them in.
    record.followingRecordCode = static_cast<std::uint16_t>(f->followingRecordCode);
    std::memcpy(record.result, f->result, 8);
    Cells::ShrFmla1& s = record.sharedFormula1Record;
    if (f->followingRecordCode == 0x04BC) {
        s.formulaBytes = f->sharedFormulaBytes;
        s.firstRow = f->sharedFirstRow;
        s.lastRow = f->sharedLastRow;
        s.firstColumn = f->sharedFirstColumn;
        s.lastColumn = f->sharedLastColumn;
        s.options = f->sharedReserved;
    } else {
        // Clears the range that an earlier use of the same record may have left.
        s.firstRow = s.lastRow = 0;
        s.firstColumn = s.lastColumn = 0;
        s.options = 0;
    }
    record.formulaBytes = f->formulaBytes;
    // An empty text counts as no string result, so the string record is left without text.
    if (f->wideResult.empty())
        record.stringRecord.text.reset();
    else
        record.stringRecord.text = f->wideResult;
    return true;
}

} // namespace XlsBook
