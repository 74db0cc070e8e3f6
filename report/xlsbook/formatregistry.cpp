#include "formatregistry.h"

#include "xlsdocument.h"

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

// The file format has no font index 4.
std::uint32_t fontIndexOf(std::size_t position)
{
    return static_cast<std::uint32_t>(position < 4 ? position : position + 1);
}

} // namespace

std::uint32_t CellStyle::xfIndex()
{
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
    for (const BuiltinFormat& f : builtinFormats)
        formatsByIndex[f.index] = f.text;
    for (const Workbook::Format& f : document.workbook.formatList) {
        formatsByIndex[f.formatIndex] = f.formatText.text();
        if (f.formatIndex >= nextFormatIndex)
            nextFormatIndex = std::uint32_t(f.formatIndex) + 1;
    }
    for (const auto& [index, text] : formatsByIndex)
        indexesByFormat[text] = index;
}

std::uint32_t FormatRegistry::findOrAddFont(const FontSpec& wanted)
{
    auto& fonts = document.workbook.fontList;
    for (std::size_t p = 0; p < fonts.size(); ++p) {
        const Workbook::Font& f = fonts[p];
        if (f.name.text() == wanted.name && f.height == wanted.height && f.weight == wanted.weight
            && f.fontFlags == wanted.fontFlags && f.colourIndex == wanted.colourIndex
            && f.escapement == wanted.escapement && f.underline == wanted.underline && f.family == wanted.family
            && f.charset == wanted.charset)
            return fontIndexOf(p);
    }
    Workbook::Font f;
    f.name = wanted.name;
    f.height = wanted.height;
    f.weight = wanted.weight;
    f.fontFlags = wanted.fontFlags;
    f.colourIndex = wanted.colourIndex;
    f.escapement = wanted.escapement;
    f.underline = wanted.underline;
    f.family = wanted.family;
    f.charset = wanted.charset;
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
        if (x.fontIndex == style.fontIndex && x.formatIndex == style.formatIndex && x.alignment == style.alignment
            && x.rotation == style.rotation && x.textProperties == style.textProperties
            && x.borderLines == style.borderLines && x.borderColours == style.borderColours
            && x.fillColours == style.fillColours)
            return static_cast<std::uint32_t>(p);
    }
    Workbook::XF x;
    x.fontIndex = static_cast<std::uint16_t>(style.fontIndex);
    x.formatIndex = static_cast<std::uint16_t>(style.formatIndex);
    x.alignment = style.alignment;
    x.rotation = style.rotation;
    x.textProperties = style.textProperties;
    x.borderLines = style.borderLines;
    x.borderColours = style.borderColours;
    x.fillColours = style.fillColours;
    x.protection = 0x0078;
    // This format's own number format, font, alignment, borders, fill and protection apply.
    x.usedAttributes = 0xFC;
    xfs.push_back(x);
    return static_cast<std::uint32_t>(xfs.size() - 1);
}

} // namespace XlsBook
