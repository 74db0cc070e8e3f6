/*
 * Turns the fonts, number formats and cell looks that styles describe into indexes of the
 * workbook's record lists, reusing an entry that matches and appending one otherwise. CellStyle
 * asks for its XF index when first needed and keeps it; FormatRegistry scans the font and XF lists
 * themselves, but finds number formats through two maps that its constructor fills. A style holds
 * font and format indexes, so those have to be found or added before the XF that refers to them.
 */
#include "formatregistry.h"

#include "xlsdocument.h"

#include <functional>
#include <type_traits>

namespace XlsBook {

namespace {

struct BuiltinFormat
{
    std::uint32_t index;
    const char16_t* text;
};

const BuiltinFormat builtinFormats[] = {
    {0, u"General"}, {1, u"0"}, {2, u"0.00"}, {3, u"#,##0"}, {4, u"#,##0.00"},
    {5, u"\"$\"#,##0_);(\"$\"#,##0)"}, {6, u"\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, u"\"$\"#,##0.00_);(\"$\"#,##0.00)"}, {8, u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, u"0%"}, {10, u"0.00%"}, {11, u"0.00E+00"}, {12, u"# ?/?"}, {13, u"# ?\?/??"},
    {14, u"M/D/YY"}, {15, u"D-MMM-YY"}, {16, u"D-MMM"}, {17, u"MMM-YY"}, {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"}, {20, u"h:mm"}, {21, u"h:mm:ss"}, {22, u"M/D/YY h:mm"},
    {37, u"_(#,##0_);(#,##0)"}, {38, u"_(#,##0_);[Red](#,##0)"}, {39, u"_(#,##0.00_);(#,##0.00)"},
    {40, u"_(#,##0.00_);[Red](#,##0.00)"}, {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {42, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)"},
    {44, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)"},
    {45, u"mm:ss"}, {46, u"[h]:mm:ss"}, {47, u"mm:ss.0"}, {48, u"##0.0E+0"}, {49, u"@"},
};

// The fields a font description holds beside the font record's, listed once for comparing and
// copying.
template <typename FontRecord, typename Visit>
void fontFields(FontRecord& f, const FontSpec& s, Visit visit)
{
    visit(f.height, s.height);
    visit(f.weight, s.weight);
    visit(f.fontFlags, s.fontFlags);
    visit(f.colourIndex, s.colourIndex);
    visit(f.escapement, s.escapement);
    visit(f.underline, s.underline);
    visit(f.family, s.family);
    visit(f.charset, s.charset);
}

// The same for the cell-format record and a cell style.
template <typename XfRecord, typename Visit>
void xfFields(XfRecord& x, const CellStyle& s, Visit visit)
{
    visit(x.fontIndex, s.fontIndex);
    visit(x.formatIndex, s.formatIndex);
    visit(x.alignment, s.alignment);
    visit(x.rotation, s.rotation);
    visit(x.textProperties, s.textProperties);
    visit(x.borderLines, s.borderLines);
    visit(x.borderColours, s.borderColours);
    visit(x.fillColours, s.fillColours);
}

// Visitors of those lists: the one compares, the other copies into the record's width.
struct Compare
{
    bool same = true;
    template <typename A, typename B>
    void operator()(const A& a, const B& b) { same = same && a == b; }
};

// The cast narrows values to the record's width: a style's 32-bit fontIndex goes into the XF
// record's 16-bit field, so indexes must stay below 65536.
const auto copyInto = [](auto& field, const auto& value) {
    field = static_cast<std::remove_reference_t<decltype(field)>>(value);
};

// The file format has no font index 4.
std::uint32_t fontIndexOf(std::size_t position)
{
    // Positions 0 to 3 are their own index; the fifth font, at position 4, gets index 5.
    return static_cast<std::uint32_t>(position < 4 ? position : position + 1);
}

} // namespace

std::uint32_t CellStyle::xfIndex()
{
    // Without a registry nothing is looked up and cachedXf stays unknown, so the caller gets 0 and
    // a registry set later still takes effect.
    if (cachedXf == unknownXf && registry)
        cachedXf = registry->findOrAddXf(*this);
    return cachedXf == unknownXf ? 0 : cachedXf;
}

void CellStyle::applyTo(XlsCell& cell)
{
    cell.xfIndex = xfIndex();
}

FormatRegistry::FormatRegistry(XlsDocument& doc) : document(doc)
{
    // Built-in texts go in first, so a FORMAT record of the workbook with the same index replaces
    // the built-in text.
    for (const BuiltinFormat& f : builtinFormats)
        formatsByIndex[f.index] = f.text;
    for (const Workbook::Format& f : document.workbook.formatList) {
        formatsByIndex[f.formatIndex] = f.formatText.text();
        // New indexes start past the highest one in use: a record with index 170 moves the next
        // one to 171, while 20 leaves it at 164.
        if (f.formatIndex >= nextFormatIndex)
            nextFormatIndex = std::uint32_t(f.formatIndex) + 1;
    }
    // The map runs in rising index order, so where two indexes share a text the higher one is
    // found.
    for (const auto& [index, text] : formatsByIndex)
        indexesByFormat[text] = index;
}

std::uint32_t FormatRegistry::findOrAddFont(const FontSpec& wanted)
{
    auto& fonts = document.workbook.fontList;
    for (std::size_t p = 0; p < fonts.size(); ++p) {
        const Workbook::Font& f = fonts[p];
        Compare compare;
        // fontFields takes its visitor by value; without std::ref the result would land in a copy
        // and same would stay true.
        fontFields(f, wanted, std::ref(compare));
        if (f.name.text() == wanted.name && compare.same)
            return fontIndexOf(p);
    }
    Workbook::Font f;
    f.name = wanted.name;
    fontFields(f, wanted, copyInto);
    fonts.push_back(f);
    return fontIndexOf(fonts.size() - 1);
}

std::uint32_t FormatRegistry::findOrAddFormat(const std::u16string& text)
{
    if (auto it = indexesByFormat.find(text); it != indexesByFormat.end())
        return it->second;
    const std::uint32_t index = nextFormatIndex++;
    formatsByIndex[index] = text;
    indexesByFormat[text] = index;
    Workbook::Format f;
    f.formatIndex = static_cast<std::uint16_t>(index);
    f.formatText = text;
    document.workbook.formatList.push_back(f);
    return index;
}

std::uint32_t FormatRegistry::findOrAddXf(const CellStyle& style)
{
    auto& xfs = document.workbook.xfList;
    for (std::size_t p = 0; p < xfs.size(); ++p) {
        const Workbook::XF& x = xfs[p];
        // Cells take cell formats only; style formats are the parents of those.
        if (x.protection & 0x0004)
            continue;
        Compare compare;
        xfFields(x, style, std::ref(compare));
        if (compare.same)
            return static_cast<std::uint32_t>(p);
    }
    Workbook::XF x;
    xfFields(x, style, copyInto);
    // Bit 0x0004 is clear in 0x0078, so later searches take this entry for a cell format and can
    // find it again.
    x.protection = 0x0078;
    // This format's own number format, font, alignment, borders, fill and protection apply.
    x.usedAttributes = 0xFC;
    xfs.push_back(x);
    return static_cast<std::uint32_t>(xfs.size() - 1);
}

} // namespace XlsBook
