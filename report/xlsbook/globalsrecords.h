/*
 * Holds the workbook-level records as plain members with default values. Apart from XlsEOF and
 * CodePage, which build on Record directly, each class lists its fields once, in stream order, in
 * a fields function that serves both reading and writing, so a changed order or width changes the
 * file layout. FixedRecord classes keep a set payload length, while SizedRecord classes measure
 * theirs again because a string may be among their fields.
 */
#pragma once

#include "records.h"

namespace XlsBook {

// Beginning of a substream.
class BOF : public FixedRecord
{
public:
    explicit BOF(std::uint16_t type = 0x0005);

    std::uint16_t biffVersion = 0x0600;
    std::uint16_t substreamType = 0x0005;
    std::uint16_t buildNumber = 0x19A0;
    std::uint16_t buildYear = 0x07CD;
    std::uint32_t historyFlags = 0xC0C9;
    std::uint32_t lowestBiffVersion = 0x306;

protected:
    void fields(Fields& f) override
    {
        // Four 16-bit and two 32-bit fields fill the 16 bytes given to the constructor.
        f(biffVersion)(substreamType)(buildNumber)(buildYear)(historyFlags)(lowestBiffVersion);
    }
};

class XlsEOF : public Record
{
public:
    // No payload: the record is its 4-byte header alone.
    XlsEOF() : Record(0x000A, 0) {}
};

namespace Globals {

class Window1 : public FixedRecord
{
public:
    Window1() : FixedRecord(0x003D, 18) {}

    std::uint16_t windowLeft = 120;
    std::uint16_t windowTop = 120;
    std::uint16_t windowWidth = 15135;
    std::uint16_t windowHeight = 9300;
    std::uint16_t windowFlags = 0x0038;
    std::uint16_t activeTab = 0;
    std::uint16_t firstTab = 0;
    std::uint16_t selectedTabCount = 1;
    std::uint16_t tabRatio = 600;

protected:
    void fields(Fields& f) override
    {
        f(windowLeft)(windowTop)(windowWidth)(windowHeight)(windowFlags);
        f(activeTab)(firstTab)(selectedTabCount)(tabRatio);
    }
};

class Font : public SizedRecord
{
public:
    // The 14 bytes before the name are fixed; with the 16-bit name Arial, 2 bytes of count and
    // flags and 10 of characters bring the payload to 26.
    Font() : SizedRecord(0x0031, 14) { name = u"Arial"; }

    std::uint16_t height = 200;
    std::uint16_t fontFlags = 0;
    std::uint16_t colourIndex = 0x7FFF;
    std::uint16_t weight = 400;
    std::uint16_t escapement = 0;
    std::uint8_t underline = 0;
    std::uint8_t family = 0;
    std::uint8_t charset = 0;
    std::uint8_t reserved = 0;
    ShortString name;

protected:
    void fields(Fields& f) override
    {
        f(height)(fontFlags)(colourIndex)(weight)(escapement);
        f(underline)(family)(charset)(reserved)(name);
    }
};

class XF : public FixedRecord
{
public:
    XF() : FixedRecord(0x00E0, 20) {}

    std::uint16_t fontIndex = 0;
    std::uint16_t formatIndex = 0;
    // Bit 0x0004 is set here, which marks a style format; a cell format needs a value with that
    // bit clear.
    std::uint16_t protection = 0xFFF5;
    std::uint8_t alignment = 0x20;
    std::uint8_t rotation = 0;
    std::uint8_t textProperties = 0;
    std::uint8_t usedAttributes = 0;
    std::uint32_t borderLines = 0;
    std::uint32_t borderColours = 0;
    std::uint16_t fillColours = 0x20C0;

protected:
    void fields(Fields& f) override
    {
        f(fontIndex)(formatIndex)(protection)(alignment)(rotation)(textProperties)(usedAttributes);
        f(borderLines)(borderColours)(fillColours);
    }
};

class Style : public SizedRecord
{
public:
    Style() : SizedRecord(0x0293, 4) {}
    // The top bit of styleXf decides which fields follow it, so it has to be set before the record
    // is measured or written.
    bool isBuiltin() const { return (styleXf & 0x8000) != 0; }

    std::uint16_t styleXf = 0x8000;
    std::uint8_t builtinId = 0;
    std::uint8_t outlineLevel = 0xFF;
    RichString name;

protected:
    void fields(Fields& f) override;
};

class Format : public SizedRecord
{
public:
    Format() : SizedRecord(0x041E, 2) { formatText = u"General"; }

    std::uint16_t formatIndex = 0;
    RichString formatText;

protected:
    void fields(Fields& f) override { f(formatIndex)(formatText); }
};

class BoundSheet : public SizedRecord
{
public:
    // setNarrow keeps one byte a character; assigning a u16string would store two.
    BoundSheet() : SizedRecord(0x0085, 8) { name.setNarrow("Sheet1"); }

    std::uint32_t bofPosition = 0;
    std::uint8_t visibility = 0;
    std::uint8_t sheetType = 0;
    ShortString name;

protected:
    void fields(Fields& f) override { f(bofPosition)(visibility)(sheetType)(name); }
};

// Text encoding of the workbook (1200: UTF-16).
class CodePage : public Record
{
public:
    CodePage() : Record(0x0042, 2) {}
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint16_t codePage = 1200;
};

} // namespace Globals
} // namespace XlsBook
