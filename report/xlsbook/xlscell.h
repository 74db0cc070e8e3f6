#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XlsBook {

namespace Cells {
class Formula;
}

enum XlsCellType : std::uint32_t {
    Empty = 0,
    Integer = 1,
    Double = 2,
    String = 3,
    WideString = 4,
    Formula = 5,
};

// The value of a formula cell as read: never evaluated, written back as it was.
struct CellFormula
{
    std::uint32_t followingRecordCode = 0xFFFF;
    std::vector<std::uint8_t> formulaBytes;
    std::uint8_t result[8] = {};
    std::u16string wideResult;
    std::string textResult;
    std::uint16_t sharedFirstRow = 0;
    std::uint16_t sharedLastRow = 0;
    std::uint8_t sharedFirstColumn = 0;
    std::uint8_t sharedLastColumn = 0;
    std::uint16_t sharedReserved = 0;
    std::vector<std::uint8_t> sharedFormulaBytes;

    bool resultIsNumber() const { return !(result[6] == 0xFF && result[7] == 0xFF); }
    double resultNumber() const;
};

// One cell. Kept small: a sheet may address 65536 x 256 of them, so texts and
// formulas live behind one pointer that empty and numeric cells do not allocate.
class XlsCell
{
public:
    XlsCell() = default;
    XlsCell(const XlsCell& other);
    XlsCell& operator=(const XlsCell& other);
    XlsCell(XlsCell&&) noexcept = default;
    XlsCell& operator=(XlsCell&&) noexcept = default;
    ~XlsCell() = default;

    XlsCellType getType() const { return static_cast<XlsCellType>(type); }
    std::int32_t getInteger() const;
    double getDouble() const;
    const char* getString() const;
    const char16_t* getWideString() const;
    bool copyString(char* buffer) const;
    bool copyWideString(char16_t* buffer) const;

    void setDouble(double value);
    void setString(const char* text);
    void setString(const std::string& text);
    void setWideString(const char16_t* text);
    void setWideString(const std::u16string& text);
    void setRK(std::uint32_t rk);
    void setInteger(std::int32_t value);
    void setFormula(const Cells::Formula& record);
    bool fillFormulaRecord(Cells::Formula& record) const;

    // Text of a String cell (8-bit) or WideString cell, empty for other types.
    const std::string& narrowText() const;
    const std::u16string& wideTextValue() const;
    const CellFormula* formulaValue() const;

    double doubleValue = 0.0;
    std::int32_t intValue = 0;
    std::uint32_t xfIndex = 0;
    std::uint16_t mergedRows = 1;
    std::uint16_t mergedColumns = 1;

private:
    // Here, in the padding after the merge counts: 32 bytes a cell, where after the pointer it
    // made 40.
    std::uint8_t type = Empty;

    struct Extra
    {
        std::string text;
        std::u16string wideText;
        std::shared_ptr<const CellFormula> formula;
    };
    Extra& extra();
    // Empty, with no text kept.
    void clearText();

    std::unique_ptr<Extra> extras;
};

// RK number of the BIFF8 format: decoding as the cell model stores it.
bool rkIsInteger(std::uint32_t rk);
double rkToDouble(std::uint32_t rk);

} // namespace XlsBook
