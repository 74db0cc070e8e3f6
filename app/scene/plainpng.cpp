#include "plainpng.h"

#include "largeblock.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QColorSpace>
#include <QtEndian>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr unsigned char signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr std::uint32_t largestLength = 0x7fffffff;

std::uint32_t bigEndian(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

bool isType(const unsigned char* type, const char (&name)[5])
{
    return std::memcmp(type, name, 4) == 0;
}

struct Span
{
    const unsigned char* data = nullptr;
    std::uint32_t length = 0;
};

enum class TextKind { Plain, Deflated, International };

struct TextChunk
{
    TextKind kind;
    Span data;
};

struct PlainLayout
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t dotsPerMeterX = 0;
    std::uint32_t dotsPerMeterY = 0;
    std::vector<Span> imageData;
    std::vector<TextChunk> texts;
};

// More text chunks than this are left to the general reader, which keeps a limited number.
constexpr std::size_t mostTextChunks = 256;

// The chunks in the one order and set this reader takes, each with its checksum verified.
bool readLayout(const unsigned char* bytes, std::size_t size, PlainLayout* layout)
{
    if (size < sizeof signature || std::memcmp(bytes, signature, sizeof signature) != 0)
        return false;
    enum class Next { Header, BeforeData, Data } next = Next::Header;
    bool resolution = false;
    std::size_t at = sizeof signature;
    while (true) {
        if (size - at < 12)
            return false;
        const std::uint32_t length = bigEndian(bytes + at);
        if (length > largestLength || size - at - 12 < length)
            return false;
        const unsigned char* type = bytes + at + 4;
        const unsigned char* data = type + 4;
        if (libdeflate_crc32(0, type, std::size_t(length) + 4) != bigEndian(data + length))
            return false;
        at += std::size_t(length) + 12;

        if (next == Next::Header) {
            if (!isType(type, "IHDR") || length != 13)
                return false;
            layout->width = bigEndian(data);
            layout->height = bigEndian(data + 4);
            // 8 bits a sample, truecolour, deflate, adaptive filters, not interlaced.
            static const unsigned char form[5] = {8, 2, 0, 0, 0};
            if (layout->width == 0 || layout->width > largestLength || layout->height == 0
                || layout->height > largestLength || std::memcmp(data + 8, form, 5) != 0)
                return false;
            next = Next::BeforeData;
        } else if (isType(type, "pHYs")) {
            if (next != Next::BeforeData || resolution || length != 9 || data[8] != 1)
                return false;
            layout->dotsPerMeterX = bigEndian(data);
            layout->dotsPerMeterY = bigEndian(data + 4);
            const std::uint32_t most = std::uint32_t(std::numeric_limits<int>::max());
            if (layout->dotsPerMeterX == 0 || layout->dotsPerMeterY == 0 || layout->dotsPerMeterX > most
                || layout->dotsPerMeterY > most)
                return false;
            resolution = true;
        } else if (isType(type, "tEXt") || isType(type, "zTXt") || isType(type, "iTXt")) {
            if (next != Next::BeforeData || layout->texts.size() == mostTextChunks)
                return false;
            const TextKind kind = type[0] == 't' ? TextKind::Plain
                : type[0] == 'z'                 ? TextKind::Deflated
                                                 : TextKind::International;
            layout->texts.push_back({kind, {data, length}});
        } else if (isType(type, "IDAT")) {
            if (next == Next::Header)
                return false;
            next = Next::Data;
            layout->imageData.push_back({data, length});
        } else if (isType(type, "IEND")) {
            // Nothing may follow: the general reader decides what trailing bytes mean.
            return next == Next::Data && length == 0 && at == size && resolution;
        } else {
            return false;
        }
    }
}

int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// The byte a filter adds back, from the bytes left, above and above-left of it.
template<int Filter>
int predicted(int left, int above, int aboveLeft)
{
    if constexpr (Filter == 1)
        return left;
    else if constexpr (Filter == 2)
        return above;
    else if constexpr (Filter == 3)
        return (left + above) >> 1;
    else if constexpr (Filter == 4)
        return paeth(left, above, aboveLeft);
    else
        return 0;
}

// Undoes one line's filter into `line` (3 bytes a pixel) given the line above, and writes the
// line's pixels. The three samples of the pixel to the left stay in registers.
template<int Filter>
void unfilterLine(const unsigned char* in, const unsigned char* above, unsigned char* line, QRgb* out,
                  std::uint32_t width)
{
    int r = 0, g = 0, b = 0;
    int ar = 0, ag = 0, ab = 0;
    for (std::uint32_t x = 0; x < width; ++x, in += 3, above += 3, line += 3) {
        const int upR = above[0], upG = above[1], upB = above[2];
        r = (in[0] + predicted<Filter>(r, upR, ar)) & 255;
        g = (in[1] + predicted<Filter>(g, upG, ag)) & 255;
        b = (in[2] + predicted<Filter>(b, upB, ab)) & 255;
        ar = upR;
        ag = upG;
        ab = upB;
        line[0] = (unsigned char)r;
        line[1] = (unsigned char)g;
        line[2] = (unsigned char)b;
        out[x] = 0xff000000u | QRgb(r) << 16 | QRgb(g) << 8 | QRgb(b);
    }
}

bool unfilter(int filter, const unsigned char* in, const unsigned char* above, unsigned char* line, QRgb* out,
              std::uint32_t width)
{
    switch (filter) {
    case 0:
        unfilterLine<0>(in, above, line, out, width);
        return true;
    case 1:
        unfilterLine<1>(in, above, line, out, width);
        return true;
    case 2:
        unfilterLine<2>(in, above, line, out, width);
        return true;
    case 3:
        unfilterLine<3>(in, above, line, out, width);
        return true;
    case 4:
        unfilterLine<4>(in, above, line, out, width);
        return true;
    default:
        return false;
    }
}

// A deflated text, inflated whole with nothing after it; false past `most` bytes.
bool inflateText(const unsigned char* data, std::size_t size, std::size_t most, QByteArray* text)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = uInt(size);
    text->clear();
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype at = text->size();
        if (std::size_t(at) >= most) {
            status = Z_MEM_ERROR;
            break;
        }
        const qsizetype step = qsizetype(std::min<std::size_t>(most - std::size_t(at), 1u << 16));
        text->resize(at + step);
        stream.next_out = reinterpret_cast<unsigned char*>(text->data() + at);
        stream.avail_out = uInt(step);
        status = inflate(&stream, Z_NO_FLUSH);
        text->resize(at + step - qsizetype(stream.avail_out));
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

// A text chunk's key and value as the general reader gives them. False for any chunk it might
// read otherwise or leave out: a keyword not of 1 to 79 bytes, a compression it does not know,
// a deflated text that does not inflate whole, a NUL in the text, a text of megabytes.
bool readText(const TextChunk& chunk, QString* key, QString* value)
{
    constexpr std::size_t mostTextBytes = std::size_t(1) << 20;
    const auto* begin = reinterpret_cast<const char*>(chunk.data.data);
    const char* const end = begin + chunk.data.length;
    const char* const keyEnd = std::find(begin, end, '\0');
    if (keyEnd == end || keyEnd == begin || keyEnd - begin > 79)
        return false;
    const char* at = keyEnd + 1;
    bool deflated = chunk.kind == TextKind::Deflated;
    if (chunk.kind == TextKind::Deflated) {
        if (at == end || *at++ != 0)
            return false;
    } else if (chunk.kind == TextKind::International) {
        // The compression flag and method, then a language tag and a translated keyword.
        if (end - at < 2 || (at[0] != 0 && at[0] != 1) || at[1] != 0)
            return false;
        deflated = at[0] == 1;
        at += 2;
        for (int field = 0; field < 2; ++field) {
            at = std::find(at, end, '\0');
            if (at == end)
                return false;
            ++at;
        }
    }
    QByteArray text;
    if (deflated) {
        if (!inflateText(reinterpret_cast<const unsigned char*>(at), std::size_t(end - at), mostTextBytes,
                         &text))
            return false;
    } else {
        if (std::size_t(end - at) > mostTextBytes)
            return false;
        text = QByteArray(at, end - at);
    }
    if (text.contains('\0'))
        return false;
    *key = QString::fromLatin1(begin, keyEnd - begin);
    *value = chunk.kind == TextKind::International ? QString::fromUtf8(text) : QString::fromLatin1(text);
    return true;
}

// The stream's header: deflate with a 32 KB window and no preset dictionary. With a smaller
// window the general reader refuses distances this decoder would accept.
bool isFullWindowStream(const std::vector<Span>& spans)
{
    unsigned char header[2];
    std::size_t got = 0;
    for (const Span& span : spans)
        for (std::uint32_t i = 0; i < span.length && got < 2; ++i)
            header[got++] = span.data[i];
    return got == 2 && header[0] == 0x78 && (header[1] & 0x20) == 0 && (header[0] * 256 + header[1]) % 31 == 0;
}

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

} // namespace

bool readPlainPng(const char* data, std::size_t size, QImage* image)
{
    PlainLayout layout;
    if (!data || !image || !readLayout(reinterpret_cast<const unsigned char*>(data), size, &layout)
        || !isFullWindowStream(layout.imageData))
        return false;
    std::vector<std::pair<QString, QString>> texts(layout.texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!readText(layout.texts[i], &texts[i].first, &texts[i].second))
            return false;
    const QSize dimensions(int(layout.width), int(layout.height));
    if (image->isNull())
        *image = QImage(dimensions, QImage::Format_RGB32);
    if (image->size() != dimensions || image->format() != QImage::Format_RGB32)
        return false;
    const std::size_t width = layout.width;
    const std::size_t height = layout.height;
    const std::size_t pictureBytes = width * 4 * height;
    if (std::size_t(image->bytesPerLine()) != width * 4 || std::size_t(image->sizeInBytes()) != pictureBytes)
        return false;

    // The filtered lines, a byte longer than three a pixel each, are inflated into the end of
    // the picture's own memory. Line y is then written over the start, which never reaches
    // the filtered line y + 1: (y + 1) * 4w <= (w - 1) * h + (y + 1) * (3w + 1) while y < h.
    const std::size_t filteredLine = width * 3 + 1;
    const std::size_t filteredBytes = filteredLine * height;
    unsigned char* const picture = image->bits();
    unsigned char* const inflated = picture + (pictureBytes - filteredBytes);

    // The compressed stream has to be in one piece: before the inflated lines when it fits
    // there, else in a block of its own.
    std::size_t compressedBytes = 0;
    for (const Span& span : layout.imageData)
        compressedBytes += span.length;
    const unsigned char* compressed = layout.imageData.front().data;
    LargeBlock joined;
    if (layout.imageData.size() > 1) {
        unsigned char* into = picture;
        if (compressedBytes > pictureBytes - filteredBytes) {
            joined = LargeBlock(compressedBytes);
            if (joined.isNull())
                return false;
            into = reinterpret_cast<unsigned char*>(joined.data());
        }
        std::size_t at = 0;
        for (const Span& span : layout.imageData) {
            std::memcpy(into + at, span.data, span.length);
            at += span.length;
        }
        compressed = into;
    }

    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return false;
    std::size_t usedIn = 0;
    std::size_t producedOut = 0;
    if (libdeflate_zlib_decompress_ex(decompressor.get(), compressed, compressedBytes, inflated, filteredBytes, &usedIn,
                                      &producedOut)
            != LIBDEFLATE_SUCCESS
        || usedIn != compressedBytes || producedOut != filteredBytes)
        return false;

    std::vector<unsigned char> filtered(filteredLine);
    std::vector<unsigned char> above(width * 3, 0);
    std::vector<unsigned char> line(width * 3);
    for (std::size_t y = 0; y < height; ++y) {
        std::memcpy(filtered.data(), inflated + y * filteredLine, filteredLine);
        auto* out = reinterpret_cast<QRgb*>(picture + y * width * 4);
        if (!unfilter(filtered[0], filtered.data() + 1, above.data(), line.data(), out, layout.width))
            return false;
        std::swap(above, line);
    }
    image->setDotsPerMeterX(int(layout.dotsPerMeterX));
    image->setDotsPerMeterY(int(layout.dotsPerMeterY));
    // In the file's order: of two chunks with one key the later one's text stays.
    for (const auto& [key, value] : texts)
        image->setText(key, value);
    return true;
}

// ---- writing -----------------------------------------------------------------------------------

namespace {

// The fastest level: files within a few hundredths of the size the general writer's default
// effort makes, at a fraction of its time.
constexpr int writeLevel = 1;

struct CompressorDeleter
{
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

void putBigEndian(unsigned char* p, std::uint32_t value)
{
    p[0] = (unsigned char)(value >> 24);
    p[1] = (unsigned char)(value >> 16);
    p[2] = (unsigned char)(value >> 8);
    p[3] = (unsigned char)value;
}

// A chunk of the type with `length` data bytes already at p + 8: the length, the type and the
// checksum around them. Answers the byte after the chunk.
unsigned char* closeChunk(unsigned char* p, const char* type, std::size_t length)
{
    putBigEndian(p, std::uint32_t(length));
    std::memcpy(p + 4, type, 4);
    putBigEndian(p + 8 + length, libdeflate_crc32(0, p + 4, length + 4));
    return p + 12 + length;
}

// A byte's weight in the filter choice: its distance from 0 read as a signed value, found on
// 8-bit values as the smaller of the byte and its negation, so that the compiler does many at once.
inline std::uint16_t weight(unsigned char v)
{
    const auto negated = (unsigned char)(0u - v);
    return v < negated ? v : negated;
}

// The five filtered forms of bytes `from` to `to` of a line, each with a byte three to its left,
// into the five buffers, adding the sums of their weights. Written without branches or
// pointers that may overlap, and on 16-bit values, so that the compiler does eight bytes and
// more at once.
void filterRun(const unsigned char* __restrict line, const unsigned char* __restrict above, std::size_t from,
               std::size_t to, unsigned char* __restrict none, unsigned char* __restrict sub,
               unsigned char* __restrict up, unsigned char* __restrict average, unsigned char* __restrict predicted,
               std::uint64_t sums[5])
{
    // Each weight is at most 128: 2^9 of them fit the 16-bit sums the vectors add in.
    constexpr std::size_t chunk = 512;
    for (std::size_t start = from; start < to; start += chunk) {
        const std::size_t end = std::min(to, start + chunk);
        std::uint16_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        for (std::size_t i = start; i < end; ++i) {
            const std::int16_t x = line[i];
            const std::int16_t a = line[i - 3];
            const std::int16_t b = above[i];
            const std::int16_t c = above[i - 3];
            const auto pa = std::int16_t(b > c ? b - c : c - b);
            const auto pb = std::int16_t(a > c ? a - c : c - a);
            const auto pc = std::int16_t(a + b > 2 * c ? a + b - 2 * c : 2 * c - a - b);
            const std::int16_t p = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            none[i] = (unsigned char)x;
            sub[i] = (unsigned char)(x - a);
            up[i] = (unsigned char)(x - b);
            average[i] = (unsigned char)(x - ((a + b) >> 1));
            predicted[i] = (unsigned char)(x - p);
            s0 = std::uint16_t(s0 + weight(none[i]));
            s1 = std::uint16_t(s1 + weight(sub[i]));
            s2 = std::uint16_t(s2 + weight(up[i]));
            s3 = std::uint16_t(s3 + weight(average[i]));
            s4 = std::uint16_t(s4 + weight(predicted[i]));
        }
        sums[0] += s0;
        sums[1] += s1;
        sums[2] += s2;
        sums[3] += s3;
        sums[4] += s4;
    }
}

// The five filtered forms of one line of `bytes` samples (3 a pixel) given the line above (zeros
// for the first), each into its own buffer, with the sums of their weights.
void filterLine(const unsigned char* line, const unsigned char* above, std::size_t bytes,
                unsigned char* const out[5], std::uint64_t sums[5])
{
    std::uint64_t s0 = 0, s2 = 0, s3 = 0, s4 = 0;
    // The first pixel's samples have nothing to their left.
    const std::size_t first = std::min<std::size_t>(bytes, 3);
    for (std::size_t i = 0; i < first; ++i) {
        const int x = line[i];
        const int b = above[i];
        const auto none = (unsigned char)x;
        const auto up = (unsigned char)(x - b);
        const auto average = (unsigned char)(x - (b >> 1));
        const auto predicted = (unsigned char)(x - paeth(0, b, 0));
        out[0][i] = none;
        out[1][i] = none;
        out[2][i] = up;
        out[3][i] = average;
        out[4][i] = predicted;
        s0 += weight(none);
        s2 += weight(up);
        s3 += weight(average);
        s4 += weight(predicted);
    }
    // Sub leaves these samples as they are.
    sums[0] = s0;
    sums[1] = s0;
    sums[2] = s2;
    sums[3] = s3;
    sums[4] = s4;
    if (bytes > 3)
        filterRun(line, above, 3, bytes, out[0], out[1], out[2], out[3], out[4], sums);
}

// `bytes` deflated as a zlib stream onto the end of `data`; false when it does not fit.
bool appendDeflated(QByteArray* data, const char* bytes, std::size_t size, libdeflate_compressor* compressor)
{
    const qsizetype at = data->size();
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, size);
    if (bound > std::size_t(largestLength) - std::size_t(at))
        return false;
    data->resize(at + qsizetype(bound));
    const std::size_t packed = libdeflate_zlib_compress(compressor, bytes, size, data->data() + at, bound);
    data->resize(at + qsizetype(packed));
    return packed != 0;
}

// The picture's colour space as an iCCP chunk's data: a name, the method and the deflated profile.
QByteArray colourProfileData(const QImage& image, libdeflate_compressor* compressor)
{
    const QColorSpace space = image.colorSpace();
    if (!space.isValid())
        return {};
    const QByteArray profile = space.iccProfile();
    if (profile.isEmpty())
        return {};
    // A keyword of 1 to 79 Latin-1 characters.
    QByteArray name = space.description().toLatin1().left(79);
    if (name.isEmpty())
        name = QByteArrayLiteral("Custom");
    QByteArray data = name;
    data.append('\0');
    data.append('\0');
    if (!appendDeflated(&data, profile.constData(), std::size_t(profile.size()), compressor))
        return {};
    return data;
}

// A whole chunk: its length, its type of four letters, its data and checksum.
void appendChunk(QByteArray* out, const char* type, const QByteArray& data)
{
    const qsizetype at = out->size();
    out->resize(at + 12 + data.size());
    auto* chunk = reinterpret_cast<unsigned char*>(out->data() + at);
    std::memcpy(chunk + 8, data.constData(), std::size_t(data.size()));
    closeChunk(chunk, type, std::size_t(data.size()));
}

// A text key as a keyword the format holds as it is: 1 to 79 printable Latin-1 characters,
// spaces neither at an end nor two in a row (a writer that tidies keywords would change the key).
bool isKeyword(QStringView key)
{
    if (key.isEmpty() || key.size() > 79 || key.front() == u' ' || key.back() == u' ')
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c == u' ' ? key[i - 1] == u' ' : (c < 0x21 || (c > 0x7e && c < 0xa1) || c > 0xff))
            return false;
    }
    return true;
}

// Latin-1 text as tEXt and zTXt hold it: printable characters and line feeds.
bool isPlainLatin1(QStringView value)
{
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\n' || (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff);
    });
}

// Texts from this many characters on are deflated, as the general writer does.
constexpr qsizetype deflatedTextFrom = 40;

// The picture's text as chunks, one a key in the order of the keys, each key cut to the 79
// characters a keyword holds: Latin-1 text in tEXt, or deflated in zTXt when long; any other
// text as UTF-8 in iTXt, deflated when long, with no language. The general reader gives back
// each value as it was. False, for the general writer, when a key is no keyword as it stands
// or a value holds a character that the chunks would not give back (NUL, a lone surrogate).
bool textChunks(const QImage& image, libdeflate_compressor* compressor, QByteArray* chunks)
{
    const QStringList keys = image.textKeys();
    for (const QString& key : keys) {
        const QStringView keyword = QStringView(key).left(79);
        if (!isKeyword(keyword))
            return false;
        const QString value = image.text(key);
        const bool packed = value.size() >= deflatedTextFrom;
        QByteArray data = keyword.toLatin1();
        data.append('\0');
        const char* type = "tEXt";
        QByteArray text;
        if (isPlainLatin1(value)) {
            text = value.toLatin1();
            if (packed) {
                type = "zTXt";
                data.append('\0'); // deflate
            }
        } else {
            text = value.toUtf8();
            if (text.contains('\0') || QString::fromUtf8(text) != value)
                return false;
            type = "iTXt";
            // Compressed or not, deflate, no language tag, no translated keyword.
            data.append(packed ? '\1' : '\0').append('\0').append('\0').append('\0');
        }
        if (packed) {
            if (!appendDeflated(&data, text.constData(), std::size_t(text.size()), compressor))
                return false;
        } else {
            if (text.size() > qsizetype(largestLength) - data.size())
                return false;
            data.append(text);
        }
        appendChunk(chunks, type, data);
    }
    return true;
}

// One band of the image data deflated on its own, as a stretch of the one stream the file holds:
// every band but the last ends in a non-final block and an empty stored block, so the next
// band starts on a byte of its own.
struct DeflatedBand
{
    LargeBlock block;
    std::size_t length = 0;
    std::uint32_t adler = 1;
};

// The bits of a raw deflate stream, least significant first, through a 64-bit buffer; zeros
// past the stream's end.
class BitReader
{
public:
    BitReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    // At least 56 bits in the buffer.
    void refill()
    {
        if (m_at < m_size && m_size - m_at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_data + m_at, 8);
            m_buffer |= qFromLittleEndian(word) << m_count;
            m_at += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        for (; m_count <= 56; m_count += 8, ++m_at)
            m_buffer |= std::uint64_t(m_at < m_size ? m_data[m_at] : 0) << m_count;
    }
    std::uint64_t peek() const { return m_buffer; }
    void drop(unsigned bits)
    {
        m_buffer >>= bits;
        m_count -= bits;
    }
    unsigned take(unsigned bits)
    {
        const auto value = unsigned(m_buffer & ((std::uint64_t(1) << bits) - 1));
        drop(bits);
        return value;
    }
    // The next bit's place in the stream.
    std::uint64_t bit() const { return std::uint64_t(m_at) * 8 - m_count; }
    // Further past the end than the buffer holds: a damaged stream could read zeros for ever.
    bool past() const { return m_at > m_size + 8; }
    // Skips to the next byte's first bit.
    void toByte() { drop(m_count % 8); }
    // Skips whole bytes from a byte's first bit.
    void skip(std::size_t bytes)
    {
        if (bytes < m_count / 8) {
            drop(unsigned(bytes * 8));
            return;
        }
        m_at = std::min(m_at + bytes - m_count / 8, m_size + 16);
        m_buffer = 0;
        m_count = 0;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

// A deflate prefix code, to step over its codewords. Each entry holds the symbol above its low
// 8 bits and, in them, the bits the symbol takes: its codeword and the extra bits that follow
// it. The entry is 0 for a symbol outside the alphabet. Short codewords are found in a table by
// the next bits, longer ones by counting through the lengths.
class PrefixCode
{
public:
    static constexpr unsigned tableBits = 10;
    static constexpr unsigned longest = 15;

    // False when the lengths give more codewords than the bits can hold.
    bool build(const unsigned char* lengths, unsigned symbols, unsigned alphabet, const unsigned char* extraBits)
    {
        m_count.fill(0);
        for (unsigned s = 0; s < symbols; ++s)
            ++m_count[lengths[s]];
        m_count[0] = 0;
        int left = 1;
        for (unsigned length = 1; length <= longest; ++length) {
            left = left * 2 - m_count[length];
            if (left < 0)
                return false;
        }
        std::array<unsigned, longest + 1> firstIndex{};
        std::array<std::uint32_t, longest + 1> nextCode{};
        for (unsigned length = 1; length < longest; ++length)
            firstIndex[length + 1] = firstIndex[length] + m_count[length];
        for (unsigned length = 2; length <= longest; ++length)
            nextCode[length] = (nextCode[length - 1] + m_count[length - 1]) << 1;
        m_table.fill(0);
        for (unsigned s = 0; s < symbols; ++s) {
            const unsigned length = lengths[s];
            if (length == 0)
                continue;
            const std::uint32_t entry = s < alphabet ? (s << 8 | (length + extraBits[s])) : 0;
            m_sorted[firstIndex[length]++] = entry;
            if (length > tableBits)
                continue;
            // Codewords go most significant bit first into a stream read from the least.
            std::uint32_t reversed = 0;
            for (std::uint32_t code = nextCode[length]++, i = 0; i < length; ++i, code >>= 1)
                reversed = reversed << 1 | (code & 1);
            for (std::uint32_t i = reversed; i < m_table.size(); i += 1u << length)
                m_table[i] = entry;
        }
        return true;
    }

    // The entry of the codeword at the start of `bits`; 0 when none starts there.
    std::uint32_t decode(std::uint64_t bits) const
    {
        const std::uint32_t entry = m_table[bits & (m_table.size() - 1)];
        return entry ? entry : decodeLong(bits);
    }

private:
    std::uint32_t decodeLong(std::uint64_t bits) const
    {
        std::uint32_t code = 0;
        std::uint32_t first = 0;
        std::uint32_t index = 0;
        for (unsigned length = 1; length <= longest; ++length, bits >>= 1) {
            code |= std::uint32_t(bits & 1);
            if (code - first < m_count[length])
                return m_sorted[index + (code - first)];
            index += m_count[length];
            first = (first + m_count[length]) << 1;
            code <<= 1;
        }
        return 0;
    }

    std::array<std::uint32_t, 1u << tableBits> m_table{};
    std::array<std::uint16_t, longest + 1> m_count{};
    std::array<std::uint32_t, 288> m_sorted{};
};

// The extra bits after each length and distance symbol, and the fixed codes.
struct DeflateCodes
{
    std::array<unsigned char, 288> lengthExtra{};
    std::array<unsigned char, 32> distanceExtra{};
    std::array<unsigned char, 19> none{};
    PrefixCode fixedLiterals;
    PrefixCode fixedDistances;

    DeflateCodes()
    {
        for (unsigned s = 265; s < 285; ++s)
            lengthExtra[s] = (unsigned char)((s - 261) / 4);
        for (unsigned s = 4; s < 30; ++s)
            distanceExtra[s] = (unsigned char)(s / 2 - 1);
        std::array<unsigned char, 288> lengths{};
        for (unsigned s = 0; s < lengths.size(); ++s)
            lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        fixedLiterals.build(lengths.data(), 288, 286, lengthExtra.data());
        lengths.fill(5);
        fixedDistances.build(lengths.data(), 32, 30, distanceExtra.data());
    }
};

// Reads a dynamic block's header: the two codes the block is written with.
bool readCodes(BitReader& in, const DeflateCodes& codes, PrefixCode* literals, PrefixCode* distances)
{
    static constexpr unsigned char order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const unsigned literalCount = in.take(5) + 257;
    const unsigned distanceCount = in.take(5) + 1;
    const unsigned lengthCodeCount = in.take(4) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::array<unsigned char, 286 + 30> lengths{};
    for (unsigned i = 0; i < lengthCodeCount; ++i) {
        in.refill();
        lengths[order[i]] = (unsigned char)in.take(3);
    }
    PrefixCode lengthCode;
    if (!lengthCode.build(lengths.data(), 19, 19, codes.none.data()))
        return false;
    std::fill_n(lengths.begin(), 19, 0);
    const unsigned total = literalCount + distanceCount;
    for (unsigned i = 0; i < total;) {
        in.refill();
        const std::uint32_t entry = lengthCode.decode(in.peek());
        if (entry == 0 || in.past())
            return false;
        in.drop(entry & 255);
        const unsigned symbol = entry >> 8;
        unsigned repeat = 1;
        auto value = (unsigned char)symbol;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + in.take(2);
        } else if (symbol == 17) {
            value = 0;
            repeat = 3 + in.take(3);
        } else if (symbol == 18) {
            value = 0;
            repeat = 11 + in.take(7);
        }
        if (repeat > total - i)
            return false;
        std::fill_n(lengths.begin() + i, repeat, value);
        i += repeat;
    }
    return lengths[256] != 0 && literals->build(lengths.data(), literalCount, 286, codes.lengthExtra.data())
        && distances->build(lengths.data() + literalCount, distanceCount, 30, codes.distanceExtra.data());
}

// The bit at which the last block of a raw deflate stream starts, and the bit after its end,
// found by stepping over every block's codewords without writing what they stand for; false when
// the stream is not one whole stream and nothing else. Distances are not checked against the
// bytes before them: the stream is this writer's own.
bool lastBlockBits(const unsigned char* stream, std::size_t size, std::uint64_t* lastStart, std::uint64_t* end)
{
    static const DeflateCodes codes;
    BitReader in(stream, size);
    PrefixCode dynamicLiterals;
    PrefixCode dynamicDistances;
    while (true) {
        in.refill();
        if (in.past())
            return false;
        const std::uint64_t start = in.bit();
        const bool final = in.take(1) != 0;
        const unsigned type = in.take(2);
        if (type == 0) {
            in.toByte();
            const unsigned length = in.take(16);
            if (in.take(16) != (~length & 0xffffu))
                return false;
            in.skip(length);
        } else if (type == 3) {
            return false;
        } else {
            const PrefixCode* literals = &codes.fixedLiterals;
            const PrefixCode* distances = &codes.fixedDistances;
            if (type == 2) {
                if (!readCodes(in, codes, &dynamicLiterals, &dynamicDistances))
                    return false;
                literals = &dynamicLiterals;
                distances = &dynamicDistances;
            }
            // A literal or length with its extra bits, and a distance with its: at most 48 bits.
            while (true) {
                in.refill();
                if (in.past())
                    return false;
                std::uint32_t entry = literals->decode(in.peek());
                if (entry == 0)
                    return false;
                in.drop(entry & 255);
                if (entry < 256u << 8)
                    continue;
                if (entry < 257u << 8)
                    break;
                entry = distances->decode(in.peek());
                if (entry == 0)
                    return false;
                in.drop(entry & 255);
            }
        }
        if (final) {
            *lastStart = start;
            *end = in.bit();
            return *end <= std::uint64_t(size) * 8 && (*end + 7) / 8 == size;
        }
    }
}

// Deflates `size` bytes as one band of a longer stream; the last band keeps its final block.
bool deflateBand(const unsigned char* data, std::size_t size, bool last, DeflatedBand* band)
{
    const Compressor compressor(libdeflate_alloc_compressor(writeLevel));
    if (!compressor)
        return false;
    band->adler = std::uint32_t(libdeflate_adler32(1, data, size));
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), size);
    band->block = LargeBlock(bound + 5);
    if (band->block.isNull())
        return false;
    auto* bytes = reinterpret_cast<unsigned char*>(band->block.data());
    const std::size_t packed = libdeflate_deflate_compress(compressor.get(), data, size, bytes, bound);
    if (packed == 0)
        return false;
    band->length = packed;
    if (last)
        return true;
    std::uint64_t lastStart = 0;
    std::uint64_t end = 0;
    if (!lastBlockBits(bytes, packed, &lastStart, &end))
        return false;
    bytes[lastStart / 8] &= (unsigned char)~(1u << (lastStart % 8));
    // An empty stored block: its three header bits go in the zeros after the last block's end
    // when they fit there, then its length and the length's complement on whole bytes.
    const unsigned used = unsigned(end % 8);
    if (used == 0 || used > 5)
        bytes[band->length++] = 0;
    for (const unsigned char b : {0x00, 0x00, 0xff, 0xff})
        bytes[band->length++] = b;
    return true;
}

} // namespace

bool writePlainPng(const QImage& image, QByteArray* png)
{
    if (!png || image.isNull() || image.format() != QImage::Format_RGB32 || image.dotsPerMeterX() <= 0
        || image.dotsPerMeterY() <= 0)
        return false;
    const std::size_t width = std::size_t(image.width());
    const std::size_t height = std::size_t(image.height());
    const std::size_t lineBytes = width * 3;
    const std::size_t filteredLine = lineBytes + 1;
    const std::size_t filteredBytes = filteredLine * height;

    const Compressor compressor(libdeflate_alloc_compressor(writeLevel));
    if (!compressor)
        return false;
    const QByteArray profile = image.colorSpace().isValid() ? colourProfileData(image, compressor.get()) : QByteArray();
    if (image.colorSpace().isValid() && profile.isEmpty())
        return false;
    QByteArray texts;
    if (!textChunks(image, compressor.get(), &texts))
        return false;

    LargeBlock filtered(filteredBytes);
    if (filtered.isNull())
        return false;
    // Each band of lines is filtered on a core of its own, from the line above its first.
    const auto toSamples = [&image, width](std::size_t y, unsigned char* line) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        for (std::size_t x = 0; x < width; ++x) {
            line[3 * x] = (unsigned char)qRed(pixels[x]);
            line[3 * x + 1] = (unsigned char)qGreen(pixels[x]);
            line[3 * x + 2] = (unsigned char)qBlue(pixels[x]);
        }
    };
    const auto filterBand = [&](std::size_t first, std::size_t end) {
        std::vector<unsigned char> rows(lineBytes * 7);
        unsigned char* line = rows.data();
        unsigned char* above = line + lineBytes;
        unsigned char* const forms[5] = {above + lineBytes, above + 2 * lineBytes, above + 3 * lineBytes,
                                         above + 4 * lineBytes, above + 5 * lineBytes};
        if (first == 0)
            std::memset(above, 0, lineBytes);
        else
            toSamples(first - 1, above);
        auto* into = reinterpret_cast<unsigned char*>(filtered.data()) + first * filteredLine;
        for (std::size_t y = first; y < end; ++y, into += filteredLine) {
            toSamples(y, line);
            std::uint64_t sums[5];
            filterLine(line, above, lineBytes, forms, sums);
            // The first smallest, as the general writer takes it.
            int best = 0;
            for (int f = 1; f < 5; ++f)
                if (sums[f] < sums[best])
                    best = f;
            into[0] = (unsigned char)best;
            std::memcpy(into + 1, forms[best], lineBytes);
            std::swap(line, above);
        }
    };
    const std::size_t bands = std::min<std::size_t>(std::size_t(std::clamp(QThread::idealThreadCount(), 1, 4)),
                                                    std::max<std::size_t>(1, height / 64));
    // With several bands each is deflated on its core right after its filtering, as a stretch of
    // the one stream; one band is deflated whole.
    std::vector<DeflatedBand> deflated(bands > 1 ? bands : 0);
    const auto work = [&](std::size_t band) {
        const std::size_t first = height * band / bands;
        const std::size_t end = height * (band + 1) / bands;
        filterBand(first, end);
        return bands == 1
            || deflateBand(reinterpret_cast<const unsigned char*>(filtered.data()) + first * filteredLine,
                           (end - first) * filteredLine, band + 1 == bands, &deflated[band]);
    };
    std::vector<std::future<bool>> others;
    for (std::size_t band = 1; band < bands; ++band)
        others.push_back(std::async(std::launch::async, work, band));
    bool deflatedWhole = work(0);
    for (std::future<bool>& other : others)
        deflatedWhole = other.get() && deflatedWhole;
    if (!deflatedWhole)
        return false;

    std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredBytes);
    if (bands > 1) {
        // The stream's header, the bands and the checksum of all the bytes.
        bound = 2 + 4;
        for (const DeflatedBand& band : deflated)
            bound += band.length;
    }
    // Signature, IHDR, pHYs, the profile's chunk, the text chunks, one IDAT and IEND around the stream.
    const std::size_t frame = 8 + 25 + 21 + (profile.isEmpty() ? 0 : 12 + std::size_t(profile.size()))
        + std::size_t(texts.size()) + 12 + 12;
    if (bound > std::size_t(largestLength) || bound + frame > std::size_t(std::numeric_limits<qsizetype>::max() / 2))
        return false;
    QByteArray out(qsizetype(bound + frame), Qt::Uninitialized);
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(p, signature, sizeof signature);
    p += sizeof signature;

    putBigEndian(p + 8, std::uint32_t(width));
    putBigEndian(p + 12, std::uint32_t(height));
    static const unsigned char form[5] = {8, 2, 0, 0, 0};
    std::memcpy(p + 16, form, 5);
    p = closeChunk(p, "IHDR", 13);

    if (!profile.isEmpty()) {
        std::memcpy(p + 8, profile.constData(), std::size_t(profile.size()));
        p = closeChunk(p, "iCCP", std::size_t(profile.size()));
    }

    putBigEndian(p + 8, std::uint32_t(image.dotsPerMeterX()));
    putBigEndian(p + 12, std::uint32_t(image.dotsPerMeterY()));
    p[16] = 1;
    p = closeChunk(p, "pHYs", 9);
    std::memcpy(p, texts.constData(), std::size_t(texts.size()));
    p += texts.size();

    std::size_t packed = 0;
    if (bands == 1) {
        packed = libdeflate_zlib_compress(compressor.get(), filtered.data(), filteredBytes, p + 8, bound);
        if (packed == 0)
            return false;
    } else {
        // Deflate with a 32 KB window, the fastest level as its hint, and no preset dictionary.
        unsigned char* at = p + 8;
        *at++ = 0x78;
        *at++ = 0x01;
        uLong adler = 1;
        for (const DeflatedBand& band : deflated) {
            std::memcpy(at, band.block.data(), band.length);
            at += band.length;
        }
        for (std::size_t band = 0; band < bands; ++band) {
            const std::size_t length = (height * (band + 1) / bands - height * band / bands) * filteredLine;
            adler = adler32_combine(adler, deflated[band].adler, z_off_t(length));
        }
        putBigEndian(at, std::uint32_t(adler));
        packed = std::size_t(at + 4 - (p + 8));
    }
    p = closeChunk(p, "IDAT", packed);
    p = closeChunk(p, "IEND", 0);
    out.truncate(qsizetype(p - reinterpret_cast<unsigned char*>(out.data())));
    *png = std::move(out);
    return true;
}
