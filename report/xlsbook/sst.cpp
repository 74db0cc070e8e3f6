/*
 * Lays out the shared strings over one record and its CONTINUE records, reads them back, and
 * builds the bucket index that points into that layout. payloadSize() decides where each string
 * starts and where the data is cut; streamSize(), writeTo() and buildFrom() run it first, so they
 * work from the strings as they stand at that call. Offsets in the table count joined data bytes
 * without record headers, so stream positions add 4 for each header passed. Buckets must be
 * rebuilt once the strings or the table's stream position change.
 */
#include "sst.h"

#include <algorithm>

namespace XlsBook::Globals {

namespace {

// True when a cut after the first `k` characters would part a surrogate pair: readers decode
// each record's characters on their own and lose or refuse a character cut in two.
bool partsPair(const std::u16string& text, std::uint32_t k)
{
    return k > 0 && k < text.size() && (text[k - 1] & 0xFC00) == 0xD800 && (text[k] & 0xFC00) == 0xDC00;
}

} // namespace

// D is the next free data offset and L the offset at which the current record is full. A string
// costs 3 header bytes plus its characters; runs and phonetic data are not counted, in step with
// what writeTo() stores.
std::uint32_t SharedStringTable::payloadSize()
{
    continueOffsets.clear();
    placedOffsets.clear();
    placedOffsets.reserve(strings.size());
    std::uint32_t D = 8;
    std::uint32_t L = maxRecordData;
    for (const RichString& s : strings) {
        const bool wide = s.isWide();
        const std::uint32_t c = s.characterBytes();
        if (D + 3 + c <= L) {
            placedOffsets.push_back(D);
            D += 3 + c;
            continue;
        }
        // With under 12 bytes left the string opens a new record, so a split string has its header
        // and some characters before the cut. At D = 8215 and L = 8224 the cut falls at 8215 and L
        // becomes 16439.
        if (L - D < 12) {
            continueOffsets.push_back(D);
            L = D + maxRecordData;
            if (D + 3 + c <= L) {
                placedOffsets.push_back(D);
                D += 3 + c;
                continue;
            }
        }
        placedOffsets.push_back(D);
        if (wide) {
            // 16-bit pieces end on a whole character, and never inside a surrogate pair.
            const std::uint32_t n = c / 2;
            // For D = 8000, L = 8224 and 300 wide characters, 110 fit and the cut falls at 8223,
            // one byte short of the limit. The other 190 follow an option byte, so D ends at 8223
            // + 1 + 380 = 8604.
            std::uint32_t done = (L - D - 3) / 2;
            if (partsPair(s.wide, done))
                --done;
            D += 3 + 2 * done;
            continueOffsets.push_back(D);
            const std::uint32_t capacity = (maxRecordData - 1) / 2;
            while (n - done > capacity) {
                std::uint32_t take = capacity;
                if (partsPair(s.wide, done + take))
                    --take;
                D += 1 + 2 * take;
                continueOffsets.push_back(D);
                done += take;
            }
            D += 1 + 2 * (n - done);
            L = continueOffsets.back() + maxRecordData;
            continue;
        }
        // One-byte characters fill the record completely, so the cut is L itself and r is what
        // spills over. With D = 8000, L = 8224 and 600 characters, r is 379 and D ends at 8604.
        const std::uint32_t B = L;
        continueOffsets.push_back(B);
        std::uint32_t r = D + 3 + c - B;
        D = B;
        const std::uint32_t capacity = maxRecordData - 1;
        while (r > capacity) {
            D += 1 + capacity;
            continueOffsets.push_back(D);
            r -= capacity;
        }
        D += 1 + r;
        // The limit counts from the last cut, because the next string shares the record that holds
        // this one's tail.
        L = continueOffsets.back() + maxRecordData;
    }
    payloadLength = D;
    return D;
}

std::uint32_t SharedStringTable::streamSize()
{
    const std::uint32_t d = payloadSize();
    streamLength = d + 4 + 4 * static_cast<std::uint32_t>(continueOffsets.size());
    return streamLength;
}

std::uint32_t SharedStringTable::writeTo(std::uint8_t* out)
{
    // The cuts must come from the current strings, since the loop below relies on them to know
    // where an option byte goes.
    payloadSize();
    data.assign(payloadLength, 0);
    put32(data, 0, totalCount);
    put32(data, 4, uniqueCount);
    std::size_t next = 0; // first boundary not yet passed
    std::uint32_t pos = 8;
    const auto& cuts = continueOffsets;
    for (RichString& s : strings) {
        // A cut exactly at pos means the string opens that record, and its own header then stands
        // in place of a repeated option byte.
        while (next < cuts.size() && cuts[next] <= pos)
            ++next;
        const bool wide = s.isWide();
        // Only the width bit is kept: the layout has no room for runs or a phonetic block, so
        // their flags must not be written.
        s.flags = wide ? 1 : 0;
        const std::uint32_t n = s.count();
        put16(data, pos, static_cast<std::uint16_t>(n));
        put8(data, pos + 2, s.flags);
        pos += 3;
        const std::uint32_t size = wide ? 2 : 1;
        std::uint32_t i = 0;
        while (i < n) {
            // A character that would cross the cut moves behind it, after a repeated option byte;
            // i stays put, so the same character is tried again.
            if (next < cuts.size() && pos + size > cuts[next]) {
                pos = cuts[next++];
                put8(data, pos++, s.flags);
                continue;
            }
            if (wide)
                put16(data, pos, s.wide[i]);
            else
                put8(data, pos, static_cast<std::uint8_t>(s.narrow[i]));
            pos += size;
            ++i;
        }
    }
    return Record::writeTo(out);
}

std::uint32_t SharedStringTable::readFrom(ByteSpan bytes)
{
    const std::uint32_t consumed = Record::readFrom(bytes);
    totalCount = get32(data, 0);
    uniqueCount = get32(data, 4);
    strings.clear();
    const std::size_t end = data.size();
    const auto& cuts = continueOffsets;
    std::size_t p = 8;
    std::size_t next = 0;
    // Every string takes at least 3 bytes, so the data bounds how many there can be.
    for (std::uint32_t i = 0; i < uniqueCount && p + 3 <= end; ++i) {
        while (next < cuts.size() && cuts[next] <= p)
            ++next;
        RichString s;
        const std::uint32_t n = get16(data, p);
        const std::uint8_t flags = get8(data, p + 2);
        const std::size_t size = (flags & 1) ? 2 : 1;
        std::size_t header = 3;
        if (flags & 0x08)
            header += 2;
        if (flags & 0x04)
            header += 4;
        const ByteSpan rest = ByteSpan(data).subspan(p);
        // Only the header and characters are tested against the cut. Runs and phonetic data carry
        // no option byte after a boundary, so they can be read straight through the joined data.
        if (next >= cuts.size() || p + header + size * n <= cuts[next]) {
            p += s.read(rest);
            strings.push_back(std::move(s));
            continue;
        }
        // The characters cross one or more boundaries.
        s.flags = flags;
        s.runCount = (flags & 0x08) ? get16(data, p + 3) : 0;
        s.phoneticSize = (flags & 0x04) ? get32(data, p + 3 + ((flags & 0x08) ? 2 : 0)) : 0;
        std::uint32_t remaining = n;
        std::size_t pos = std::min(p + header, end);
        std::size_t limit = cuts[next];
        bool pieceWide = (flags & 1) != 0;
        bool first = true;
        while (remaining > 0) {
            if (!first) {
                if (pos >= end)
                    break;
                // Each continued piece states its own width, so one string may change between
                // 8-bit and 16-bit characters at a cut.
                pieceWide = (data[pos] & 1) != 0;
                ++pos;
            }
            const std::size_t pieceSize = pieceWide ? 2 : 1;
            const std::size_t room = limit > pos ? (limit - pos) / pieceSize : 0;
            const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, room));
            if (take > 0) {
                // Reuse the piece reader on a synthetic option byte followed by the characters.
                Bytes piece(1 + take * pieceSize);
                piece[0] = pieceWide ? 1 : 0;
                std::copy_n(data.begin() + pos, take * pieceSize, piece.begin() + 1);
                const std::uint16_t runs = s.runCount;
                const std::uint32_t phonetic = s.phoneticSize;
                s.runCount = 0;
                s.phoneticSize = 0;
                s.readPiece(piece, take);
                s.runCount = runs;
                s.phoneticSize = phonetic;
                remaining -= take;
                pos += take * pieceSize;
            }
            if (remaining == 0 || limit >= end)
                break;
            // Jumping to the boundary also skips an odd byte left over when a two-byte piece does
            // not fill its record.
            pos = limit;
            ++next;
            limit = next < cuts.size() ? cuts[next] : end;
            first = false;
        }
        // The skip uses the counts as stored, before they are clamped to what the data could hold.
        // A position past the end stops the outer loop.
        p = pos + 4 * std::size_t(s.runCount) + s.phoneticSize;
        s.runCount = static_cast<std::uint16_t>(std::min<std::size_t>(s.runCount, end / 4));
        s.phoneticSize = static_cast<std::uint32_t>(std::min<std::size_t>(s.phoneticSize, end));
        strings.push_back(std::move(s));
    }
    return consumed;
}

void ExtSST::fields(Fields& f)
{
    f(bucketSize);
    // Three values a bucket; a list cut short is written with zeros.
    const std::size_t n = f.reading() ? f.remaining() / 8 : bucketPositions.size();
    bucketPositions.resize(n);
    bucketOffsets.resize(n);
    bucketReserved.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        f(bucketPositions[k])(bucketOffsets[k])(bucketReserved[k]);
}

void ExtSST::buildFrom(SharedStringTable& table, std::uint32_t tablePosition)
{
    table.payloadSize();
    const auto& offsets = table.stringOffsets();
    const auto& cuts = table.continueOffsets;
    // Eight strings per bucket, at most 128 buckets, as spreadsheet programs write it.
    const std::size_t n = offsets.size();
    // Up to 1024 strings keep 8 per bucket; 2000 strings give 16 per bucket and 125 buckets.
    std::size_t perBucket = std::max<std::size_t>(8, (n + 127) / 128);
    bucketSize = static_cast<std::uint16_t>(std::min<std::size_t>(perBucket, 0xFFFF));
    perBucket = bucketSize;
    bucketPositions.clear();
    bucketOffsets.clear();
    bucketReserved.clear();
    for (std::size_t i = 0; i < n; i += perBucket) {
        const std::uint32_t offset = offsets[i];
        // Records before this string: the SST record and the CONTINUE records begun at or before it.
        const auto piece = static_cast<std::uint32_t>(std::upper_bound(cuts.begin(), cuts.end(), offset) - cuts.begin());
        const std::uint32_t pieceStart = piece == 0 ? 0 : cuts[piece - 1];
        // With one cut at 8224, a string at 8300 lies behind two headers: its position is
        // tablePosition + 8308, and its offset within its own record is 4 + 76 = 80.
        bucketPositions.push_back(tablePosition + 4 * (piece + 1) + offset);
        bucketOffsets.push_back(static_cast<std::uint16_t>(4 + offset - pieceStart));
        bucketReserved.push_back(0);
    }
}

} // namespace XlsBook::Globals
