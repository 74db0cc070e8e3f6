#include "globalsrecords.h"

namespace XlsBook {

BOF::BOF(std::uint16_t type) : FixedRecord(0x0809, 16), substreamType(type) {}

void BOF::fields(Fields& f)
{
    f(biffVersion)(substreamType)(buildNumber)(buildYear)(historyFlags)(lowestBiffVersion);
}

XlsEOF::XlsEOF() : Record(0x000A, 0) {}

namespace Globals {

Window1::Window1() : FixedRecord(0x003D, 18) {}

void Window1::fields(Fields& f)
{
    f(windowLeft)(windowTop)(windowWidth)(windowHeight)(windowFlags);
    f(activeTab)(firstTab)(selectedTabCount)(tabRatio);
}

Font::Font() : FixedRecord(0x0031, 14)
{
    name = u"Arial";
}

void Font::fields(Fields& f)
{
    f(height)(fontFlags)(colourIndex)(weight)(escapement);
    f(underline)(family)(charset)(reserved);
}

std::uint32_t Font::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = FixedRecord::readFrom(bytes);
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
    writeFields();
    name.write(data.data() + 14);
    return Record::writeTo(out);
}

XF::XF() : FixedRecord(0x00E0, 20) {}

void XF::fields(Fields& f)
{
    f(fontIndex)(formatIndex)(protection)(alignment)(rotation)(textProperties)(usedAttributes);
    f(borderLines)(borderColours)(fillColours);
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

BoundSheet::BoundSheet() : FixedRecord(0x0085, 8)
{
    name.setNarrow("Sheet1");
}

void BoundSheet::fields(Fields& f)
{
    f(bofPosition)(visibility)(sheetType);
}

std::uint32_t BoundSheet::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = FixedRecord::readFrom(bytes);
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
    writeFields();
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
