#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace XlsBook {

class XlsDocument;
class XlsCell;
class FormatRegistry;

struct FontSpec
{
    std::u16string name = u"Arial";
    std::uint16_t height = 200;
    std::uint16_t weight = 400;
    std::uint16_t fontFlags = 0;
    std::uint16_t colourIndex = 0x7FFF;
    std::uint16_t escapement = 0;
    std::uint8_t underline = 0;
    std::uint8_t family = 0;
    std::uint8_t charset = 0;
};

// A cell's look as a plain value; resolves to an XF index once and keeps it.
class CellStyle
{
public:
    explicit CellStyle(FormatRegistry* formats = nullptr) : registry(formats) {}

    void setFontIndex(std::uint32_t value) { fontIndex = value; cachedXf = unknownXf; }
    void setFormatIndex(std::uint32_t value) { formatIndex = value; cachedXf = unknownXf; }
    void setAlignment(std::uint8_t value) { alignment = value; cachedXf = unknownXf; }
    void setRotation(std::uint8_t value) { rotation = value; cachedXf = unknownXf; }
    void setTextProperties(std::uint8_t value) { textProperties = value; cachedXf = unknownXf; }
    void setBorderLines(std::uint32_t value) { borderLines = value; cachedXf = unknownXf; }
    void setBorderColours(std::uint32_t value) { borderColours = value; cachedXf = unknownXf; }
    void setFillColours(std::uint16_t value) { fillColours = value; cachedXf = unknownXf; }

    // The XF index for the current fields, found or added on first use.
    std::uint32_t xfIndex();
    // Gives the cell this style's format.
    void applyTo(XlsCell& cell);

    static constexpr std::uint32_t unknownXf = 0xFFFFFFFF;

    FormatRegistry* registry = nullptr;
    // A style never changed has no format of its own: it takes the workbook's
    // default cell format when it is first used.
    std::uint32_t cachedXf = unknownXf;
    std::uint32_t fontIndex = 0;
    std::uint32_t formatIndex = 0;
    std::uint8_t alignment = 0x20;
    std::uint8_t rotation = 0;
    std::uint8_t textProperties = 0;
    std::uint32_t borderLines = 0;
    std::uint32_t borderColours = 0;
    std::uint16_t fillColours = 0x20C0;
};

// Finds or adds the fonts, number formats and cell formats that styles describe.
class FormatRegistry
{
public:
    explicit FormatRegistry(XlsDocument& document);

    std::uint32_t findOrAddFont(const FontSpec& font);
    std::uint32_t findOrAddFormat(const std::u16string& text);
    std::uint32_t findOrAddXf(const CellStyle& style);

private:
    XlsDocument& document;
    std::uint32_t nextFormatIndex = 164;
    std::map<std::uint32_t, std::u16string> formatsByIndex;
    std::map<std::u16string, std::uint32_t> indexesByFormat;
};

} // namespace XlsBook
