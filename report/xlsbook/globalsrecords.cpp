#include "globalsrecords.h"

namespace XlsBook {

BOF::BOF(std::uint16_t type) : Record(0x0809, 16), substreamType(type) {}

std::uint32_t BOF::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    biffVersion = get16(data, 0);
    substreamType = get16(data, 2);
    buildNumber = get16(data, 4);
    buildYear = get16(data, 6);
    historyFlags = get32(data, 8);
    lowestBiffVersion = get32(data, 12);
    return consumed;
}

std::uint32_t BOF::writeTo(std::uint8_t* out)
{
    fitData();
    put16(data, 0, biffVersion);
    put16(data, 2, substreamType);
    put16(data, 4, buildNumber);
    put16(data, 6, buildYear);
    put32(data, 8, historyFlags);
    put32(data, 12, lowestBiffVersion);
    return Record::writeTo(out);
}

XlsEOF::XlsEOF() : Record(0x000A, 0) {}

namespace Globals {

Window1::Window1() : Record(0x003D, 18) {}

std::uint32_t Window1::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    windowLeft = get16(data, 0);
    windowTop = get16(data, 2);
    windowWidth = get16(data, 4);
    windowHeight = get16(data, 6);
    windowFlags = get16(data, 8);
    activeTab = get16(data, 10);
    firstTab = get16(data, 12);
    selectedTabCount = get16(data, 14);
    tabRatio = get16(data, 16);
    return consumed;
}

std::uint32_t Window1::writeTo(std::uint8_t* out)
{
    fitData();
    put16(data, 0, windowLeft);
    put16(data, 2, windowTop);
    put16(data, 4, windowWidth);
    put16(data, 6, windowHeight);
    put16(data, 8, windowFlags);
    put16(data, 10, activeTab);
    put16(data, 12, firstTab);
    put16(data, 14, selectedTabCount);
    put16(data, 16, tabRatio);
    return Record::writeTo(out);
}

Font::Font() : Record(0x0031, 14)
{
    name = u"Arial";
}

std::uint32_t Font::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    height = get16(data, 0);
    fontFlags = get16(data, 2);
    colourIndex = get16(data, 4);
    weight = get16(data, 6);
    escapement = get16(data, 8);
    underline = get8(data, 10);
    family = get8(data, 11);
    charset = get8(data, 12);
    reserved = get8(data, 13);
    name.read(data.size() > 14 ? ByteSpan(data).subspan(14) : ByteSpan());
    // Sizes are recomputed from the fields; the split follows the limit.
    continueOffsets.clear();
    return consumed;
}

std::uint32_t Font::payloadSize()
{
    payloadLength = 14 + name.streamSize();
    return payloadLength;
}

std::uint32_t Font::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t Font::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    fitData();
    put16(data, 0, height);
    put16(data, 2, fontFlags);
    put16(data, 4, colourIndex);
    put16(data, 6, weight);
    put16(data, 8, escapement);
    put8(data, 10, underline);
    put8(data, 11, family);
    put8(data, 12, charset);
    put8(data, 13, reserved);
    name.write(data.data() + 14);
    return Record::writeTo(out);
}

XF::XF() : Record(0x00E0, 20) {}

std::uint32_t XF::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    fontIndex = get16(data, 0);
    formatIndex = get16(data, 2);
    protection = get16(data, 4);
    alignment = get8(data, 6);
    rotation = get8(data, 7);
    textProperties = get8(data, 8);
    usedAttributes = get8(data, 9);
    borderLines = get32(data, 10);
    borderColours = get32(data, 14);
    fillColours = get16(data, 18);
    return consumed;
}

std::uint32_t XF::writeTo(std::uint8_t* out)
{
    fitData();
    put16(data, 0, fontIndex);
    put16(data, 2, formatIndex);
    put16(data, 4, protection);
    put8(data, 6, alignment);
    put8(data, 7, rotation);
    put8(data, 8, textProperties);
    put8(data, 9, usedAttributes);
    put32(data, 10, borderLines);
    put32(data, 14, borderColours);
    put16(data, 18, fillColours);
    return Record::writeTo(out);
}

std::uint32_t embeddedStringSize(const RichString& text)
{
    std::uint32_t size = 3 + text.characterBytes();
    if (text.runCount)
        size += 2 + 4 * std::uint32_t(text.runCount);
    if (text.phoneticSize)
        size += 4 + text.phoneticSize;
    return size;
}

Style::Style() : Record(0x0293, 4) {}

std::uint32_t Style::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    styleXf = get16(data, 0);
    if (isBuiltin()) {
        builtinId = get8(data, 2);
        outlineLevel = get8(data, 3);
    } else {
        name.read(data.size() > 2 ? ByteSpan(data).subspan(2) : ByteSpan());
    }
    continueOffsets.clear();
    return consumed;
}

std::uint32_t Style::payloadSize()
{
    payloadLength = isBuiltin() ? 4 : 2 + embeddedStringSize(name);
    return payloadLength;
}

std::uint32_t Style::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t Style::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    data.assign(payloadLength, 0);
    put16(data, 0, styleXf);
    if (isBuiltin()) {
        put8(data, 2, builtinId);
        put8(data, 3, outlineLevel);
    } else {
        name.write(data.data() + 2);
    }
    return Record::writeTo(out);
}

Format::Format() : Record(0x041E, 2)
{
    formatText = u"General";
}

std::uint32_t Format::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    formatIndex = get16(data, 0);
    formatText.read(data.size() > 2 ? ByteSpan(data).subspan(2) : ByteSpan());
    continueOffsets.clear();
    return consumed;
}

std::uint32_t Format::payloadSize()
{
    payloadLength = 2 + embeddedStringSize(formatText);
    return payloadLength;
}

std::uint32_t Format::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t Format::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    data.assign(payloadLength, 0);
    put16(data, 0, formatIndex);
    formatText.write(data.data() + 2);
    return Record::writeTo(out);
}

BoundSheet::BoundSheet() : Record(0x0085, 8)
{
    name.setNarrow("Sheet1");
}

std::uint32_t BoundSheet::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    bofPosition = get32(data, 0);
    visibility = get8(data, 4);
    sheetType = get8(data, 5);
    name.read(data.size() > 6 ? ByteSpan(data).subspan(6) : ByteSpan());
    continueOffsets.clear();
    return consumed;
}

std::uint32_t BoundSheet::payloadSize()
{
    payloadLength = 6 + name.streamSize();
    return payloadLength;
}

std::uint32_t BoundSheet::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t BoundSheet::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    payloadSize();
    fitData();
    put32(data, 0, bofPosition);
    put8(data, 4, visibility);
    put8(data, 5, sheetType);
    name.write(data.data() + 6);
    return Record::writeTo(out);
}

CodePage::CodePage() : Record(0x0042, 2) {}

std::uint32_t CodePage::writeTo(std::uint8_t* out)
{
    fitData();
    put16(data, 0, codePage);
    return Record::writeTo(out);
}

} // namespace Globals
} // namespace XlsBook
