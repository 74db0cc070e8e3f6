#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace XlsBook {

using Bytes = std::vector<std::uint8_t>;
// The bytes from a record's start to the end of the stream held in memory.
using ByteSpan = std::span<const std::uint8_t>;

// BIFF8 limit on the data of one record; the rest goes into CONTINUE records.
constexpr std::uint32_t maxRecordData = 8224;
constexpr std::uint16_t continueCode = 0x003C;

// Little-endian field access; bytes outside the buffer read as 0 and are never written.
std::uint8_t get8(const Bytes& data, std::size_t offset);
std::uint16_t get16(const Bytes& data, std::size_t offset);
std::uint32_t get32(const Bytes& data, std::size_t offset);
std::uint64_t get64(const Bytes& data, std::size_t offset);
std::uint16_t get16(ByteSpan bytes, std::size_t offset);
void put8(Bytes& data, std::size_t offset, std::uint8_t value);
void put16(Bytes& data, std::size_t offset, std::uint16_t value);
void put32(Bytes& data, std::size_t offset, std::uint32_t value);
void put64(Bytes& data, std::size_t offset, std::uint64_t value);
void putBytes(Bytes& data, std::size_t offset, const std::uint8_t* source, std::size_t count);
void store16(std::uint8_t* out, std::uint16_t value);
std::uint8_t get8(ByteSpan bytes, std::size_t offset);
std::uint32_t get32(ByteSpan bytes, std::size_t offset);
std::uint64_t get64(ByteSpan bytes, std::size_t offset);
// Little-endian store into `size` bytes at `out`; bytes past the end are left out.
void poke(std::uint8_t* out, std::size_t size, std::size_t offset, std::uint64_t value, int width);
// Little-endian read of `width` bytes; bytes past the end read as 0.
std::uint64_t peek(ByteSpan bytes, std::size_t offset, int width);

// Data bytes plus every record header when `payload` bytes are split at the limit.
std::uint32_t splitStreamSize(std::uint32_t payload);

class Record
{
public:
    Record() = default;
    Record(std::uint16_t recordCode, std::uint32_t payload);
    virtual ~Record() = default;
    Record(const Record&) = default;
    Record& operator=(const Record&) = default;

    // Joins the record and its CONTINUE records; returns the stream bytes consumed
    // (never more than `bytes` holds, and at least its first header when present).
    virtual std::uint32_t readFrom(ByteSpan bytes);
    virtual std::uint32_t writeTo(std::uint8_t* out);
    virtual std::uint32_t payloadSize();
    virtual std::uint32_t streamSize();

    std::uint16_t code = 0;
    Bytes data;
    std::uint32_t payloadLength = 0;
    std::uint32_t streamLength = 4;
    std::vector<std::uint32_t> continueOffsets;

protected:
    // Size of the record as written with its CONTINUE headers: the recorded
    // boundaries when they fit the data, else splitting at the limit.
    std::uint32_t continuedStreamSize();
    bool continueOffsetsUsable() const;
    // Resizes `data` to the current `payloadLength`, new bytes zero.
    void fitData();
};

class ShortString;
class RichString;

// A record's fields, listed once for reading, writing and sizing: each call reads or writes the
// next field, little-endian, as wide as its member unless a width is given.
class Fields
{
public:
    // Reads from bytes; fields beyond them read as 0.
    explicit Fields(ByteSpan bytes) : m_in(bytes) {}
    // Writes into `size` bytes at `out`; fields beyond them are left out.
    Fields(std::uint8_t* out, std::size_t size) : m_out(out), m_size(size), m_writing(true) {}
    // Counts the bytes that the fields take, reading and writing nothing.
    Fields() : m_writing(true) {}

    bool reading() const { return !m_writing; }
    // Bytes of the fields so far.
    std::size_t offset() const { return m_offset; }
    // Reading: the bytes after the fields so far.
    std::size_t remaining() const { return m_in.size() > m_offset ? m_in.size() - m_offset : 0; }

    template <typename T>
    Fields& operator()(T& field, int width = int(sizeof(T)))
    {
        if (m_writing) {
            std::uint64_t bits = 0;
            if constexpr (std::is_floating_point_v<T>)
                bits = std::bit_cast<std::uint64_t>(field);
            else
                bits = static_cast<std::uint64_t>(field);
            poke(m_out, m_size, m_offset, bits, width);
        } else {
            const std::uint64_t bits = peek(m_in, m_offset, width);
            if constexpr (std::is_floating_point_v<T>)
                field = std::bit_cast<T>(bits);
            else
                field = static_cast<T>(bits);
        }
        m_offset += std::size_t(width);
        return *this;
    }

    // A name or text; a RichString takes the room of its runs and phonetic block too.
    Fields& operator()(ShortString& value);
    Fields& operator()(RichString& value);
    // The bytes to the end of the data.
    Fields& operator()(Bytes& tail);

    // Items of one width each: all of them written, `readCount` of them read.
    template <typename T>
    Fields& list(std::vector<T>& items, std::size_t readCount)
    {
        if (!m_writing)
            items.assign(readCount, T());
        for (T& item : items)
            (*this)(item);
        return *this;
    }

private:
    // Reading: the bytes from the next field on; writing: room for `size` bytes there.
    ByteSpan rest() const;
    std::uint8_t* room(std::size_t size) const;
    // A string that takes `size` bytes when written.
    template <typename Text>
    Fields& text(Text& value, std::uint32_t size);

    ByteSpan m_in;
    std::uint8_t* m_out = nullptr;
    std::size_t m_size = 0;
    std::size_t m_offset = 0;
    bool m_writing = false;
};

// A record of fixed fields: read and written through its one list of them.
class FixedRecord : public Record
{
public:
    using Record::Record;
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;

protected:
    virtual void fields(Fields& f) = 0;
    void readFields() { Fields in(data); fields(in); }
    void writeFields() { Fields out(data.data(), data.size()); fields(out); }
};

// A record whose length follows its fields (a list, a name or formula bytes after the fixed
// ones): sized from them again before every write and split at the limit, whatever CONTINUE
// boundaries it was read with.
class SizedRecord : public FixedRecord
{
public:
    using FixedRecord::FixedRecord;
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;
    std::uint32_t payloadSize() override;
    std::uint32_t streamSize() override;
};

// A fixed record that a sheet holds many of (rows, cells): one of the usual size is read and
// written field by field in place, without a copy of its data.
class InPlaceRecord : public FixedRecord
{
public:
    InPlaceRecord(std::uint16_t recordCode, std::uint32_t payload)
        : FixedRecord(recordCode, payload), fixedSize(payload)
    {
    }
    std::uint32_t readFrom(ByteSpan bytes) override;
    std::uint32_t writeTo(std::uint8_t* out) override;

private:
    std::uint32_t fixedSize;
};

// 8-bit text is Latin-1 here: each byte is the character of the same value.
std::u16string toWide(const std::string& text);
// Characters above U+00FF have no 8-bit form and become '?'.
std::string toNarrow(const std::u16string& text);
bool fitsLatin1(const std::u16string& text);

// String with an 8-bit character count (font and sheet names).
class ShortString
{
public:
    ShortString() = default;
    ShortString& operator=(const std::u16string& text);
    void setNarrow(const std::string& text);
    void clear();

    std::uint32_t read(ByteSpan bytes);
    std::uint32_t write(std::uint8_t* out) const;
    std::uint32_t streamSize() const;
    std::uint32_t count() const;
    bool isWide() const { return (flags & 1) != 0; }
    // The text whatever its stored form.
    std::u16string text() const;

    std::optional<std::u16string> wide;
    std::optional<std::string> narrow;
    std::uint8_t flags = 0;
};

// String with a 16-bit character count (shared strings, formats, style names).
class RichString
{
public:
    RichString() = default;
    RichString& operator=(const std::u16string& text);
    void setNarrow(const std::string& text);

    std::uint32_t read(ByteSpan bytes);
    // Appends up to n characters of one piece starting at its option byte.
    std::uint32_t readPiece(ByteSpan piece, std::uint32_t n);
    std::uint32_t write(std::uint8_t* out);
    // Characters only, as written (count clamped to the 16-bit limit).
    std::uint32_t characterBytes() const;
    std::uint32_t count() const;
    bool isWide() const { return (flags & 1) != 0; }
    std::u16string text() const;

    std::u16string wide;
    std::string narrow;
    std::uint8_t flags = 0xFF;
    std::uint16_t runCount = 0;
    std::uint32_t phoneticSize = 0;
};

// Size of a RichString inside a record, with the room its runs and phonetic block took.
std::uint32_t embeddedStringSize(const RichString& text);

} // namespace XlsBook
