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
    void fields(Fields& f) override;
};

class XlsEOF : public Record
{
public:
    XlsEOF();
};

namespace Globals {

class Window1 : public FixedRecord
{
public:
    Window1();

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
    void fields(Fields& f) override;
};

class Font : public FixedRecord
{
public:
    Font();
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;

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
    void fields(Fields& f) override;
};

class XF : public FixedRecord
{
public:
    XF();

    std::uint16_t fontIndex = 0;
    std::uint16_t formatIndex = 0;
    std::uint16_t protection = 0xFFF5;
    std::uint8_t alignment = 0x20;
    std::uint8_t rotation = 0;
    std::uint8_t textProperties = 0;
    std::uint8_t usedAttributes = 0;
    std::uint32_t borderLines = 0;
    std::uint32_t borderColours = 0;
    std::uint16_t fillColours = 0x20C0;

protected:
    void fields(Fields& f) override;
};

// Size of a RichString inside a record, with the room its runs and phonetic block took.
std::uint32_t embeddedStringSize(const RichString& text);

class Style : public Record
{
public:
    Style();
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;
    bool isBuiltin() const { return (styleXf & 0x8000) != 0; }

    std::uint16_t styleXf = 0x8000;
    std::uint8_t builtinId = 0;
    std::uint8_t outlineLevel = 0xFF;
    RichString name;
};

class Format : public Record
{
public:
    Format();
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;

    std::uint16_t formatIndex = 0;
    RichString formatText;
};

class BoundSheet : public FixedRecord
{
public:
    BoundSheet();
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;

    std::uint32_t bofPosition = 0;
    std::uint8_t visibility = 0;
    std::uint8_t sheetType = 0;
    ShortString name;

protected:
    void fields(Fields& f) override;
};

// Text encoding of the workbook (1200: UTF-16).
class CodePage : public Record
{
public:
    CodePage();
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint16_t codePage = 1200;
};

} // namespace Globals
} // namespace XlsBook
