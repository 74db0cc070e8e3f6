/*
 * Reads and writes the workbook's binary records and the strings inside them. Record joins a
 * record and its CONTINUE pieces into one payload on reading and cuts it up again on writing;
 * FixedRecord, SizedRecord and InPlaceRecord add named fields, which a subclass lists once and a
 * Fields cursor reads, writes or measures. Sizes are settled before bytes: writeTo relies on a
 * buffer of at least streamSize bytes. Reading accepts input that ends early, taking missing bytes
 * as zero or shortening lengths to what is there.
 */
#include "records.h"

#include <algorithm>
#include <cstring>

namespace XlsBook {

// An offset past the end reads as 0, so the wider getters built on this one need no check of their
// own.
std::uint8_t get8(const Bytes& data, std::size_t offset)
{
    return offset < data.size() ? data[offset] : 0;
}

std::uint16_t get16(const Bytes& data, std::size_t offset)
{
    return static_cast<std::uint16_t>(get8(data, offset) | (get8(data, offset + 1) << 8));
}

std::uint32_t get32(const Bytes& data, std::size_t offset)
{
    return std::uint32_t(get16(data, offset)) | (std::uint32_t(get16(data, offset + 2)) << 16);
}

std::uint64_t get64(const Bytes& data, std::size_t offset)
{
    return std::uint64_t(get32(data, offset)) | (std::uint64_t(get32(data, offset + 4)) << 32);
}

// Each byte is checked alone: with one byte 0x34 left the result is 0x0034. Low bytes come first,
// so 34 12 gives 0x1234.
std::uint16_t get16(ByteSpan bytes, std::size_t offset)
{
    const std::uint8_t lo = offset < bytes.size() ? bytes[offset] : 0;
    const std::uint8_t hi = offset + 1 < bytes.size() ? bytes[offset + 1] : 0;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint8_t get8(ByteSpan bytes, std::size_t offset)
{
    return offset < bytes.size() ? bytes[offset] : 0;
}

std::uint32_t get32(ByteSpan bytes, std::size_t offset)
{
    return std::uint32_t(get16(bytes, offset)) | (std::uint32_t(get16(bytes, offset + 2)) << 16);
}

std::uint64_t get64(ByteSpan bytes, std::size_t offset)
{
    return std::uint64_t(get32(bytes, offset)) | (std::uint64_t(get32(bytes, offset + 4)) << 32);
}

// Stops at size, so a value that straddles the end is written in part, low bytes first.
void poke(std::uint8_t* out, std::size_t size, std::size_t offset, std::uint64_t value, int width)
{
    for (int i = 0; i < width && offset + std::size_t(i) < size; ++i)
        out[offset + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t peek(ByteSpan bytes, std::size_t offset, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= std::uint64_t(get8(bytes, offset + std::size_t(i))) << (8 * i);
    return value;
}

// Writes never grow data; a caller has to size it first, as fitData does, or the value is dropped.
void put8(Bytes& data, std::size_t offset, std::uint8_t value)
{
    if (offset < data.size())
        data[offset] = value;
}

void put16(Bytes& data, std::size_t offset, std::uint16_t value)
{
    put8(data, offset, static_cast<std::uint8_t>(value));
    put8(data, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& data, std::size_t offset, std::uint32_t value)
{
    put16(data, offset, static_cast<std::uint16_t>(value));
    put16(data, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void put64(Bytes& data, std::size_t offset, std::uint64_t value)
{
    put32(data, offset, static_cast<std::uint32_t>(value));
    put32(data, offset + 4, static_cast<std::uint32_t>(value >> 32));
}

void putBytes(Bytes& data, std::size_t offset, const std::uint8_t* source, std::size_t count)
{
    if (offset >= data.size() || count == 0)
        return;
    std::memcpy(data.data() + offset, source, std::min(count, data.size() - offset));
}

void store16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t splitStreamSize(std::uint32_t payload)
{
    // Rounds up to whole pieces, each with a 4-byte header; an empty payload still has one header,
    // and one byte over maxRecordData makes two pieces and 8 header bytes.
    const std::uint32_t pieces = payload == 0 ? 1 : (payload + maxRecordData - 1) / maxRecordData;
    return payload + 4 * pieces;
}

Record::Record(std::uint16_t recordCode, std::uint32_t payload)
    : code(recordCode), payloadLength(payload), streamLength(splitStreamSize(payload))
{
}

std::uint32_t Record::readFrom(ByteSpan bytes)
{
    continueOffsets.clear();
    data.clear();
    if (bytes.size() < 4) {
        // A stream that ends inside a header: take what is there and move past it.
        code = get16(bytes, 0);
        payloadLength = 0;
        streamLength = static_cast<std::uint32_t>(bytes.size());
        return streamLength;
    }
    code = get16(bytes, 0);
    std::size_t length = get16(bytes, 2);
    std::size_t pos = 4;
    // A length field that runs past the input is cut to the bytes present, which keeps pos within
    // bytes for the subtractions below.
    length = std::min(length, bytes.size() - pos);
    data.assign(bytes.begin() + pos, bytes.begin() + pos + length);
    pos += length;
    while (bytes.size() - pos >= 4 && get16(bytes, pos) == continueCode) {
        // The offset is where the piece begins in the joined data, not in the stream: a 100-byte
        // record followed by a CONTINUE gives 100.
        continueOffsets.push_back(static_cast<std::uint32_t>(data.size()));
        std::size_t more = get16(bytes, pos + 2);
        pos += 4;
        more = std::min(more, bytes.size() - pos);
        data.insert(data.end(), bytes.begin() + pos, bytes.begin() + pos + more);
        pos += more;
    }
    payloadLength = static_cast<std::uint32_t>(data.size());
    streamLength = static_cast<std::uint32_t>(pos);
    return streamLength;
}

bool Record::continueOffsetsUsable() const
{
    // The payload may have changed since the offsets were read, so they count only while they
    // never fall, stay within it and leave no piece above maxRecordData.
    std::uint32_t previous = 0;
    for (std::uint32_t offset : continueOffsets) {
        if (offset < previous || offset > payloadLength || offset - previous > maxRecordData)
            return false;
        previous = offset;
    }
    return payloadLength - previous <= maxRecordData;
}

void Record::fitData()
{
    data.resize(payloadLength);
}

std::uint32_t Record::writeTo(std::uint8_t* out)
{
    if (data.size() < payloadLength)
        data.resize(payloadLength);
    if (continueOffsets.empty() && payloadLength <= maxRecordData) {
        store16(out, code);
        store16(out + 2, static_cast<std::uint16_t>(payloadLength));
        if (payloadLength > 0)
            std::memcpy(out + 4, data.data(), payloadLength);
        return payloadLength + 4;
    }
    std::vector<std::uint32_t> cuts;
    // Cuts kept from reading are used again while they fit, so the pieces keep their borders;
    // otherwise the data is cut at every maxRecordData bytes.
    if (!continueOffsets.empty() && continueOffsetsUsable()) {
        cuts = continueOffsets;
    } else {
        // The strict comparison gives no empty last piece when the payload is an exact multiple,
        // matching splitStreamSize.
        for (std::uint32_t c = maxRecordData; c < payloadLength; c += maxRecordData)
            cuts.push_back(c);
    }
    std::uint32_t o = 0;
    std::uint32_t start = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::uint32_t end = k < cuts.size() ? cuts[k] : payloadLength;
        store16(out + o, k == 0 ? code : continueCode);
        store16(out + o + 2, static_cast<std::uint16_t>(end - start));
        if (end > start)
            std::memcpy(out + o + 4, data.data() + start, end - start);
        o += 4 + (end - start);
        start = end;
    }
    return o;
}

std::uint32_t Record::payloadSize()
{
    return payloadLength;
}

std::uint32_t Record::streamSize()
{
    // What writeTo writes, not what was read: a record cut inside its header, or longer than a
    // record may be without CONTINUE headers, is written with whole headers.
    return continuedStreamSize();
}

std::uint32_t Record::continuedStreamSize()
{
    // payloadSize comes first because a subclass may update payloadLength in it, and
    // continueOffsetsUsable tests the offsets against that.
    const std::uint32_t d = payloadSize();
    if (!continueOffsets.empty() && continueOffsetsUsable())
        streamLength = d + 4 + 4 * static_cast<std::uint32_t>(continueOffsets.size());
    else
        streamLength = splitStreamSize(d);
    return streamLength;
}

std::uint32_t FixedRecord::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    readFields();
    return consumed;
}

std::uint32_t FixedRecord::writeTo(std::uint8_t* out)
{
    // fitData gives data its full length before the fields go in. They go over the bytes read
    // earlier, so payload bytes that no field covers are written back as they came.
    fitData();
    writeFields();
    return Record::writeTo(out);
}

ByteSpan Fields::rest() const
{
    // A string may report more bytes than are left, so m_offset can lie past the end; the span is
    // then empty.
    return m_in.size() > m_offset ? m_in.subspan(m_offset) : ByteSpan();
}

std::uint8_t* Fields::room(std::size_t size) const
{
    // Null means only count: text and the byte list still move m_offset, which lets payloadSize
    // run fields without a buffer.
    return m_out && m_offset + size <= m_size ? m_out + m_offset : nullptr;
}

template <typename Text>
Fields& Fields::text(Text& value, std::uint32_t size)
{
    if (!m_writing) {
        m_offset += value.read(rest());
        return *this;
    }
    if (std::uint8_t* out = room(size))
        value.write(out);
    m_offset += size;
    return *this;
}

Fields& Fields::operator()(ShortString& value)
{
    return text(value, value.streamSize());
}

Fields& Fields::operator()(RichString& value)
{
    return text(value, embeddedStringSize(value));
}

Fields& Fields::operator()(Bytes& bytes)
{
    // Reading takes all that is left, so a field listed after a byte list would find nothing.
    if (!m_writing) {
        const ByteSpan tail = rest();
        bytes.assign(tail.begin(), tail.end());
    } else if (std::uint8_t* out = room(bytes.size()); out && !bytes.empty()) {
        std::memcpy(out, bytes.data(), bytes.size());
    }
    m_offset += bytes.size();
    return *this;
}

std::uint32_t SizedRecord::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = FixedRecord::readFrom(bytes);
    // The joined payload is measured and cut afresh on writing, so the old borders are of no use.
    continueOffsets.clear();
    return consumed;
}

std::uint32_t SizedRecord::payloadSize()
{
    // A Fields without a buffer runs over the fields and leaves their total size in offset.
    Fields measure;
    fields(measure);
    payloadLength = static_cast<std::uint32_t>(measure.offset());
    return payloadLength;
}

std::uint32_t SizedRecord::streamSize()
{
    continueOffsets.clear();
    return continuedStreamSize();
}

std::uint32_t SizedRecord::writeTo(std::uint8_t* out)
{
    continueOffsets.clear();
    // The length has to be current before data is sized; the zero fill then clears whatever
    // earlier contents left behind.
    payloadSize();
    data.assign(payloadLength, 0);
    writeFields();
    return Record::writeTo(out);
}

std::uint32_t InPlaceRecord::readFrom(ByteSpan bytes)
{
    const std::size_t length = bytes.size() >= 4 ? get16(bytes, 2) : 0;
    const std::size_t end = 4 + length;
    const bool whole = bytes.size() >= end;
    const bool continued = whole && bytes.size() - end >= 4 && get16(bytes, end) == continueCode;
    // The quick path reads straight from the input without filling data. It needs the whole record
    // present, no CONTINUE after it and no bytes beyond fixedSize: a 14-byte NUMBER qualifies, a
    // 16-byte one does not.
    if (bytes.size() >= 4 && whole && !continued && length <= fixedSize) {
        code = get16(bytes, 0);
        data.clear();
        continueOffsets.clear();
        payloadLength = static_cast<std::uint32_t>(length);
        streamLength = static_cast<std::uint32_t>(end);
        Fields in(bytes.subspan(4, length));
        fields(in);
        return streamLength;
    }
    // Longer or continued: the data is kept, so the bytes after the fields are written back.
    return FixedRecord::readFrom(bytes);
}

std::uint32_t InPlaceRecord::writeTo(std::uint8_t* out)
{
    if (continueOffsets.empty() && payloadLength <= maxRecordData) {
        store16(out, code);
        store16(out + 2, static_cast<std::uint16_t>(payloadLength));
        std::uint8_t* place = out + 4;
        // Bytes kept by the slower reading path go out first and the fields over them; after the
        // quick path data is empty, so the payload starts as zeros.
        const std::size_t kept = std::min<std::size_t>(data.size(), payloadLength);
        if (kept > 0)
            std::memcpy(place, data.data(), kept);
        std::memset(place + kept, 0, payloadLength - kept);
        Fields written(place, payloadLength);
        fields(written);
        return payloadLength + 4;
    }
    return FixedRecord::writeTo(out);
}

std::u16string toWide(const std::string& text)
{
    std::u16string wide(text.size(), u'\0');
    // Going through unsigned char keeps 0xE9 as U+00E9; a signed char would be extended to 0xFFE9.
    std::transform(text.begin(), text.end(), wide.begin(),
                   [](char c) { return char16_t(static_cast<unsigned char>(c)); });
    return wide;
}

std::string toNarrow(const std::u16string& text)
{
    // A character above 0xFF becomes a question mark, so readPiece asks fitsLatin1 before it
    // narrows text.
    std::string narrow(text.size(), '\0');
    std::transform(text.begin(), text.end(), narrow.begin(),
                   [](char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; });
    return narrow;
}

bool fitsLatin1(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
}

// ---- ShortString

ShortString& ShortString::operator=(const std::u16string& text)
{
    flags = 1;
    narrow.reset();
    wide = text;
    return *this;
}

void ShortString::setNarrow(const std::string& text)
{
    flags = 0;
    wide.reset();
    narrow = text;
}

void ShortString::clear()
{
    wide.reset();
    narrow.reset();
}

std::uint32_t ShortString::read(ByteSpan bytes)
{
    clear();
    const std::uint32_t n = bytes.size() > 0 ? bytes[0] : 0;
    flags = bytes.size() > 1 ? bytes[1] : 0;
    const std::size_t available = bytes.size() > 2 ? bytes.size() - 2 : 0;
    if (isWide()) {
        // Characters are limited to those present, but the result counts all n: with n 10, wide
        // and 4 bytes of text, two characters are stored and 22 returned.
        const std::size_t chars = std::min<std::size_t>(n, available / 2);
        std::u16string text(chars, u'\0');
        for (std::size_t i = 0; i < chars; ++i)
            text[i] = get16(bytes, 2 + 2 * i);
        wide = std::move(text);
        return 2 + 2 * n;
    }
    const std::size_t chars = std::min<std::size_t>(n, available);
    // No characters, no pointer into the data: a name of no bytes has none to point into.
    narrow = chars > 0 ? std::string(reinterpret_cast<const char*>(bytes.data()) + 2, chars) : std::string();
    return 2 + n;
}

std::uint32_t ShortString::count() const
{
    // The stream holds the count in one byte, so a longer text is cut: 300 characters are written
    // as 255.
    const std::size_t n = isWide() ? (wide ? wide->size() : 0) : (narrow ? narrow->size() : 0);
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, 255));
}

std::uint32_t ShortString::streamSize() const
{
    return 2 + count() * (isWide() ? 2 : 1);
}

std::uint32_t ShortString::write(std::uint8_t* out) const
{
    const std::uint32_t n = count();
    out[0] = static_cast<std::uint8_t>(n);
    out[1] = flags;
    if (isWide()) {
        for (std::uint32_t i = 0; i < n; ++i)
            store16(out + 2 + 2 * i, (*wide)[i]);
        return 2 + 2 * n;
    }
    if (n > 0)
        std::memcpy(out + 2, narrow->data(), n);
    return 2 + n;
}

std::u16string ShortString::text() const
{
    if (isWide())
        return wide.value_or(std::u16string());
    return toWide(narrow.value_or(std::string()));
}

// ---- RichString

RichString& RichString::operator=(const std::u16string& text)
{
    flags = 1;
    // Formatting runs and phonetic data belong to the old text and go with it.
    runCount = 0;
    phoneticSize = 0;
    narrow.clear();
    wide = text;
    return *this;
}

void RichString::setNarrow(const std::string& text)
{
    flags = 0;
    runCount = 0;
    phoneticSize = 0;
    wide.clear();
    narrow = text;
}

std::uint32_t RichString::read(ByteSpan bytes)
{
    const std::uint32_t n = get16(bytes, 0);
    flags = bytes.size() > 2 ? bytes[2] : 0;
    runCount = 0;
    phoneticSize = 0;
    // After the count and flags come the run count, if bit 0x08 is set, and then the phonetic
    // size, if 0x04 is; pos is 3 or 5 for the latter.
    std::size_t pos = 3;
    if (flags & 0x08) {
        runCount = get16(bytes, pos);
        pos += 2;
    }
    if (flags & 0x04)
        phoneticSize = std::uint32_t(get16(bytes, pos)) | (std::uint32_t(get16(bytes, pos + 2)) << 16);
    // Room for runs and phonetic data is bounded by the bytes actually present.
    runCount = static_cast<std::uint16_t>(std::min<std::size_t>(runCount, bytes.size() / 4));
    phoneticSize = static_cast<std::uint32_t>(std::min<std::size_t>(phoneticSize, bytes.size()));
    wide.clear();
    narrow.clear();
    if (n == 0) {
        // An empty text can still carry extras: two runs make 3 + 2 + 8, or 13 bytes.
        std::uint64_t size = 3;
        if (runCount)
            size += 2 + 4ull * runCount;
        if (phoneticSize)
            size += 4ull + phoneticSize;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, std::max<std::size_t>(bytes.size(), 3)));
    }
    // The piece begins at the flags byte, which readPiece takes as its option byte; the 2 added
    // are the count before it.
    return 2 + readPiece(bytes.size() > 2 ? bytes.subspan(2) : ByteSpan(), n);
}

std::uint32_t RichString::readPiece(ByteSpan piece, std::uint32_t n)
{
    if (n == 0)
        return 0;
    const std::uint8_t option = piece.empty() ? 0 : piece[0];
    // 0xFF stands for flags not yet known; the first piece then sets them.
    if (flags == 0xFF)
        flags = option;
    std::size_t header = 1;
    if (runCount)
        header += 2;
    if (phoneticSize)
        header += 4;
    // Each piece has its own width, which may differ from that of the text so far; a wide piece
    // that fits 8 bits is narrowed to join narrow text.
    const bool pieceWide = (option & 1) != 0;
    const std::size_t available = piece.size() > header ? piece.size() - header : 0;
    const std::size_t chars = std::min<std::size_t>(n, pieceWide ? available / 2 : available);
    const std::uint8_t* p = piece.data() + std::min(header, piece.size());
    if (pieceWide) {
        std::u16string part(chars, u'\0');
        for (std::size_t i = 0; i < chars; ++i)
            part[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (isWide()) {
            wide += part;
        } else if (fitsLatin1(part)) {
            narrow += toNarrow(part);
        } else {
            // Characters without an 8-bit form: keep the whole string as 16-bit text.
            wide = toWide(narrow) + part;
            narrow.clear();
            flags |= 1;
        }
    } else {
        const std::string part(reinterpret_cast<const char*>(p), chars);
        if (isWide())
            wide += toWide(part);
        else
            narrow += part;
    }
    // Counts all n characters, present or not, then limits the sum to the piece but at least 1:
    // five wide characters need 11 bytes, and a 7-byte piece stores three and returns 7.
    std::uint64_t consumed = header + std::uint64_t(n) * (pieceWide ? 2 : 1);
    if (runCount)
        consumed += 4ull * runCount;
    if (phoneticSize)
        consumed += phoneticSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(consumed, std::max<std::size_t>(piece.size(), 1)));
}

std::uint32_t RichString::count() const
{
    const std::size_t n = isWide() ? wide.size() : narrow.size();
    // The count field has 16 bits; longer text is cut at 65535 characters.
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, 0xFFFF));
}

std::uint32_t RichString::characterBytes() const
{
    return count() * (isWide() ? 2 : 1);
}

std::uint32_t RichString::write(std::uint8_t* out)
{
    const bool asWide = isWide();
    flags = asWide ? 1 : 0;
    const std::uint32_t n = count();
    store16(out, static_cast<std::uint16_t>(n));
    out[2] = flags;
    if (asWide) {
        for (std::uint32_t i = 0; i < n; ++i)
            store16(out + 3 + 2 * i, wide[i]);
        return 3 + 2 * n;
    }
    if (n > 0)
        std::memcpy(out + 3, narrow.data(), n);
    return 3 + n;
}

std::u16string RichString::text() const
{
    return isWide() ? wide : toWide(narrow);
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

} // namespace XlsBook
