// The fast reader of plain RGB PNGs, judged against Qt's general PNG reader on the same bytes:
// where it reads a file, the picture, its format and its resolution are the general reader's;
// anything outside the plain form or not readable whole is left to the general reader.
#include "scene/plainpng.h"

#include <libdeflate.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace {

// PNG stores its numbers with the highest byte first, whatever the machine does: a width of 37
// becomes 00 00 00 25. The shifts give the same bytes on any byte order.
void appendBigEndian(QByteArray* out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out->append(bytes, 4);
}

// Adds one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// checksum covers type and data together, which is why the two are joined before it is computed.
// Each chunk thus takes 12 bytes more than its data. The type must point to at least four bytes.
void appendChunk(QByteArray* out, const char* type, const QByteArray& data)
{
    appendBigEndian(out, quint32(data.size()));
    QByteArray typed(type, 4);
    typed += data;
    out->append(typed);
    appendBigEndian(out, libdeflate_crc32(0, typed.constData(), std::size_t(typed.size())));
}

// The Paeth predictor: of left, above and upper left, the one nearest to a + b - c. The three
// distances are simplified forms of that sum minus each neighbour. With a = 10, b = 20, c = 12
// they are 8, 2 and 6, so the result is 20.
int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    // Ties go to a first, then to b. The order is part of the PNG standard: another one would
    // predict other bytes than the reader does and spoil the picture.
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// How a file is written: the filter of each line, how the stream is cut into chunks, and the
// ways it departs from the plain form.
struct Form
{
    // The default goes through the five PNG filters line by line, so a picture of five lines or
    // more uses each of them.
    std::function<int(int line)> filter = [](int line) { return line % 5; };
    // Must be above zero, since the loop that cuts the stream advances by this amount.
    int chunkBytes = 8192;
    int level = 6;
    bool resolution = true;
    // 1 means that the resolution counts pixels per metre; 0 gives only the ratio of the two axes.
    int resolutionUnit = 1;
    QList<QPair<QByteArray, QByteArray>> texts; // type and data, before the image data
    bool textsAfterData = false;
    bool emptyChunks = false;
    int extraLines = 0; // lines more (or, negative, fewer) in the stream than the header says
    bool trailingBytes = false;
    // Takes effect only together with resolution, as the byte it changes lies in that chunk.
    bool damagedChecksum = false;
    bool damagedStream = false;
    // The first byte of the zlib stream. 0x78 leaves the compressor's own header as it is; another
    // value is written over it after compression.
    quint8 windowByte = 0x78;
};

// Gives the bytes that go into the compressor: for each line a byte naming its filter, then its
// samples as differences from a prediction. A picture of 37 by 23 gives 23 lines of 1 + 3 * 37 =
// 112 bytes, 2576 in all.
QByteArray filteredLines(const QImage& picture, const Form& form)
{
    QByteArray out;
    const int w = picture.width();
    // The line above the first counts as all zeros in PNG, so the filters that look upwards need
    // no special case for it.
    QByteArray above(w * 3, '\0');
    const int lines = picture.height() + form.extraLines;
    for (int y = 0; y < lines; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y % picture.height()));
        QByteArray line(w * 3, '\0');
        for (int x = 0; x < w; ++x) {
            line[3 * x] = char(qRed(pixels[x]));
            line[3 * x + 1] = char(qGreen(pixels[x]));
            line[3 * x + 2] = char(qBlue(pixels[x]));
        }
        const int filter = form.filter(y);
        out.append(char(filter));
        for (int i = 0; i < w * 3; ++i) {
            // The left neighbour is the same colour sample one pixel earlier, three bytes back;
            // the first pixel has zeros there. Predictions use the samples before filtering. The
            // casts to quint8 matter where char is signed: 200 would otherwise count as -56.
            const int a = i >= 3 ? quint8(line[i - 3]) : 0;
            const int b = quint8(above[i]);
            const int c = i >= 3 ? quint8(above[i - 3]) : 0;
            // The average is taken in int, so a + b may pass 255 without being cut before the
            // division.
            const int predictions[5] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
            // Differences are kept modulo 256, as the reader adds them back the same way: 3 - 250
            // is stored as 9, and 9 + 250 gives 3 again. A filter number above 4 has no
            // prediction, so its line goes out as it is under the unknown number.
            out.append(char(quint8(line[i]) - (filter < 5 ? predictions[filter] : 0)));
        }
        above = line;
    }
    return out;
}

// Builds a whole file in the order signature, header, resolution, texts, image data, end, with the
// departures that the form asks for. It does not use the writer under test, so an error in that
// writer cannot hide one in the reader.
QByteArray plainPng(const QImage& picture, const Form& form = {})
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(&header, quint32(picture.width()));
    appendBigEndian(&header, quint32(picture.height()));
    // Eight bits a sample, colour type 2 (RGB), then the standard compression, the standard
    // filters and no interlacing. The length is given because the bytes contain zeros, which would
    // end a C string early.
    header.append("\x08\x02\x00\x00\x00", 5);
    appendChunk(&png, "IHDR", header);
    if (form.resolution) {
        QByteArray phys;
        appendBigEndian(&phys, quint32(picture.dotsPerMeterX()));
        appendBigEndian(&phys, quint32(picture.dotsPerMeterY()));
        phys.append(char(form.resolutionUnit));
        appendChunk(&png, "pHYs", phys);
    }
    if (!form.textsAfterData)
        for (const auto& [type, data] : form.texts)
            appendChunk(&png, type.constData(), data);

    const QByteArray raw = filteredLines(picture, form);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(form.level);
    // The buffer has the compressor's upper bound for this input, so the call cannot run out of
    // room; it is then cut to the size really written.
    QByteArray stream(qsizetype(libdeflate_zlib_compress_bound(compressor, std::size_t(raw.size()))), '\0');
    stream.resize(qsizetype(libdeflate_zlib_compress(compressor, raw.constData(), std::size_t(raw.size()),
                                                     stream.data(), std::size_t(stream.size()))));
    libdeflate_free_compressor(compressor);
    // The last byte belongs to the Adler-32 checksum, so the data before it still inflates in full
    // and only the check at the end can notice.
    if (form.damagedStream)
        stream[stream.size() - 1] = char(stream.back() ^ 0x5a); // the stream's checksum
    if (form.windowByte != 0x78) {
        // A smaller window, with the header's check bits made right again.
        stream[0] = char(form.windowByte);
        int check = 0;
        while ((form.windowByte * 256 + check) % 31)
            ++check;
        stream[1] = char((quint8(stream[1]) & 0xe0) | check);
    }
    for (qsizetype at = 0; at < stream.size(); at += form.chunkBytes) {
        appendChunk(&png, "IDAT", stream.mid(at, form.chunkBytes));
        // An empty chunk also follows the last piece. PNG allows chunks of zero length in the
        // image data, and a reader must join the pieces across them.
        if (form.emptyChunks)
            appendChunk(&png, "IDAT", QByteArray());
    }
    if (form.textsAfterData)
        for (const auto& [type, data] : form.texts)
            appendChunk(&png, type.constData(), data);
    appendChunk(&png, "IEND", QByteArray());
    // 8 bytes of signature, 25 of header chunk (12 + 13 of data), 8 of length and type, then the
    // fourth byte of the horizontal resolution. For 3937 this turns 0x61 into 0x60, which reads as
    // 3936, while the checksum stored after it still belongs to the old value.
    if (form.damagedChecksum && form.resolution)
        png[8 + 25 + 8 + 3] = char(png[8 + 25 + 8 + 3] ^ 1); // the resolution, which decodes either way
    if (form.trailingBytes)
        png.append("\0\0\0\0", 4);
    return png;
}

// Gradients with a little noise: smooth enough for the filters to matter, uneven enough that a
// wrong prediction shows. The same seed gives the same picture on every run.
QImage shadedPicture(int w, int h, quint32 seed)
{
    QImage picture(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24));
            picture.setPixel(x, y, qRgb((x * 7 + n) & 255, (y * 5 + n) & 255, (x * y + n) & 255));
        }
    // The two axes differ so that a reader or writer that swaps them is caught.
    picture.setDotsPerMeterX(3937);
    picture.setDotsPerMeterY(2000);
    return picture;
}

// Random colours that deflate cannot shrink, with a fixed seed to keep the runs alike. Setting the
// top byte keeps each pixel opaque, as an RGB32 picture expects.
QImage noisePicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, 0xff000000u | rng.generate());
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(11811);
    return picture;
}

// The yardstick for the tests: Qt's own reader on the same bytes. It returns a null picture when
// it cannot read them.
QImage generalRead(const QByteArray& png)
{
    QBuffer buffer;
    // The bytes go in before opening, as QBuffer does not accept new data while it is open.
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

QByteArray zlibStream(const QByteArray& bytes)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
    QByteArray stream(qsizetype(libdeflate_zlib_compress_bound(compressor, std::size_t(bytes.size()))), '\0');
    stream.resize(qsizetype(libdeflate_zlib_compress(compressor, bytes.constData(), std::size_t(bytes.size()),
                                                     stream.data(), std::size_t(stream.size()))));
    libdeflate_free_compressor(compressor);
    return stream;
}

using TextChunks = QList<QPair<QByteArray, QByteArray>>;

// Keyword, one zero byte, then the text up to the end of the chunk. No length or final zero is
// stored for the text, as the chunk's own length ends it.
QPair<QByteArray, QByteArray> plainText(const QByteArray& key, const QByteArray& latin1)
{
    return {"tEXt", key + '\0' + latin1};
}

// The byte after the keyword's zero names the compression. PNG defines only 0, so a test passes
// another value to get a chunk that must be refused.
QPair<QByteArray, QByteArray> deflatedText(const QByteArray& key, const QByteArray& latin1, char method = 0)
{
    return {"zTXt", key + '\0' + method + zlibStream(latin1)};
}

QPair<QByteArray, QByteArray> internationalText(const QByteArray& key, const QByteArray& utf8, bool deflated,
                                                const QByteArray& language = "fr",
                                                const QByteArray& translatedKey = "L\xc3\xa9gende")
{
    // After the keyword come a flag for compression, the compression method (0 here), the language
    // and the translated keyword, each of these two ended by a zero, and then the text. Only the
    // text itself is ever deflated.
    return {"iTXt",
            key + '\0' + char(deflated) + '\0' + language + '\0' + translatedKey + '\0'
                + (deflated ? zlibStream(utf8) : utf8)};
}

// The texts a picture's keys come back with from a file: each key cut to the 79 characters of a
// keyword, the later of two equal ones staying.
QMap<QString, QString> textsAsStored(const QImage& picture)
{
    QMap<QString, QString> texts;
    for (const QString& key : picture.textKeys())
        texts.insert(key.left(79), picture.text(key));
    return texts;
}

// The keys are taken whole here, since it is used on pictures already read from a file. A map
// compares keys and texts whatever order the chunks had.
QMap<QString, QString> textsOf(const QImage& picture)
{
    QMap<QString, QString> texts;
    for (const QString& key : picture.textKeys())
        texts.insert(key, picture.text(key));
    return texts;
}

// Python's reading of a PNG's chunks, with none of our code: every chunk's checksum checked, the
// end where the file ends, and each text chunk as [type, key, value], deflated ones inflated whole.
const char* const chunkLister = R"(
import json, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, texts, last = 8, [], None
while at < len(data):
    length, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    (crc,) = struct.unpack('>I', data[at + 8 + length:at + 12 + length])
    assert zlib.crc32(kind + body) == crc, 'bad checksum in ' + kind.decode()
    at, last = at + 12 + length, kind
    def inflated(stream):
        z = zlib.decompressobj()
        out = z.decompress(stream)
        assert z.eof and not z.unused_data, 'not one whole stream'
        return out
    if kind in (b'tEXt', b'zTXt', b'iTXt'):
        key, rest = body.split(b'\0', 1)
        assert 1 <= len(key) <= 79 and all(32 <= c <= 126 or c >= 161 for c in key), key
        if kind == b'tEXt':
            text = rest.decode('latin-1')
        elif kind == b'zTXt':
            assert rest[0] == 0
            text = inflated(rest[1:]).decode('latin-1')
        else:
            flag, method = rest[0], rest[1]
            language, translated, text = rest[2:].split(b'\0', 2)
            assert flag in (0, 1) and method == 0
            text = (inflated(text) if flag else text).decode('utf-8')
        assert '\0' not in text
        texts.append([kind.decode(), key.decode('latin-1'), text])
assert last == b'IEND' and at == len(data)
print(json.dumps(texts))
)";

} // namespace

// The reading tests feed the fast reader with files built by the helpers above or by other
// programs and take Qt's reader as the judge. The writing tests go the other way: what the writer
// makes must satisfy Qt, Python and ImageMagick as well as the fast reader. In both directions a
// refusal is a result of its own, checked with files and pictures outside the plain form.
class tst_PlainPng : public QObject
{
    Q_OBJECT
private slots:
    void readsAsTheGeneralReader_data();
    void readsAsTheGeneralReader();
    void leavesOtherFilesToTheGeneralReader_data();
    void leavesOtherFilesToTheGeneralReader();
    void readsTextsAsTheGeneralReader_data();
    void readsTextsAsTheGeneralReader();
    void fillsThePictureItIsGiven();
    void filesOfOtherWriters_data();
    void filesOfOtherWriters();
    void writtenFilesReadBackEverywhere_data();
    void writtenFilesReadBackEverywhere();
    void leavesOtherPicturesToTheGeneralWriter_data();
    void leavesOtherPicturesToTheGeneralWriter();
};

void tst_PlainPng::readsAsTheGeneralReader_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("filter"); // -1: each line another
    QTest::addColumn<int>("chunkBytes"); // 0: one chunk
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("emptyChunks");
    const QImage shaded = shadedPicture(37, 23, 1);
    QTest::newRow("every filter in turn") << shaded << -1 << 8192 << 6 << false;
    QTest::newRow("none") << shaded << 0 << 8192 << 6 << false;
    QTest::newRow("left") << shaded << 1 << 8192 << 6 << false;
    QTest::newRow("above") << shaded << 2 << 8192 << 6 << false;
    QTest::newRow("average") << shaded << 3 << 8192 << 6 << false;
    QTest::newRow("paeth") << shaded << 4 << 8192 << 6 << false;
    // With one line only filter 0 is used. The case checks the smallest picture, a raw stream of
    // just 4 bytes.
    QTest::newRow("one pixel") << shadedPicture(1, 1, 2) << -1 << 8192 << 6 << false;
    // The only pixel of each line has no left neighbour, so the start of a line is tested under
    // every filter.
    QTest::newRow("one column") << shadedPicture(1, 40, 3) << -1 << 8192 << 6 << false;
    // The line above is all zeros here, so b and c are 0 and the Paeth predictor always chooses
    // the left neighbour.
    QTest::newRow("one line") << shadedPicture(300, 1, 4) << 4 << 8192 << 6 << false;
    // The stream's header, its codes and its checksum are all split between chunks, with nothing
    // but empty chunks between the pieces.
    QTest::newRow("chunks of one byte, empty ones between") << shaded << -1 << 1 << 6 << true;
    // Stored and too large to sit before the inflated lines: joined in a block of its own.
    QTest::newRow("noise stored, in chunks") << noisePicture(200, 100) << 0 << 8192 << 0 << false;
    QTest::newRow("noise stored, one chunk") << noisePicture(200, 100) << 0 << 0 << 0 << false;
    // The raw lines come to 900 * 4501 = 4,050,900 bytes.
    QTest::newRow("large, compressed") << shadedPicture(1500, 900, 5) << -1 << 8192 << 9 << false;
}

void tst_PlainPng::readsAsTheGeneralReader()
{
    QFETCH(QImage, picture);
    QFETCH(int, filter);
    QFETCH(int, chunkBytes);
    QFETCH(int, level);
    QFETCH(bool, emptyChunks);
    Form form;
    if (filter >= 0)
        form.filter = [filter](int) { return filter; };
    // Larger than any stream built here, so the whole of it lands in one chunk.
    form.chunkBytes = chunkBytes ? chunkBytes : 1 << 30;
    form.level = level;
    form.emptyChunks = emptyChunks;
    const QByteArray png = plainPng(picture, form);

    const QImage expected = generalRead(png);
    QVERIFY(!expected.isNull());
    QCOMPARE(expected, picture); // the file says what it should
    QImage read;
    QVERIFY(readPlainPng(png.constData(), std::size_t(png.size()), &read));
    QCOMPARE(read.format(), expected.format());
    QCOMPARE(read, expected);
    // Comparing two pictures does not look at their resolution or their texts, so these are
    // compared one by one.
    QCOMPARE(read.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(read.dotsPerMeterY(), expected.dotsPerMeterY());
    QCOMPARE(read.colorSpace(), expected.colorSpace());
    QCOMPARE(read.textKeys(), expected.textKeys());
}

// Text chunks are read as the general reader reads them; one it might read otherwise or leave
// out is left to it, with the whole file.
void tst_PlainPng::readsTextsAsTheGeneralReader_data()
{
    QTest::addColumn<TextChunks>("texts");
    QTest::addColumn<bool>("afterData");
    QTest::addColumn<bool>("read"); // by the fast reader
    // A hex escape swallows every hex digit after it, so the f and the c that follow \xe9 are
    // written as escapes too. The long tail of one letter gives the deflater something to shrink.
    const QByteArray longLatin1
        = "Objectif 10\xd7, lumi\xe8re r\xe9\x66l\xe9\x63hie\n" + QByteArray(300, 'a');
    // Holds characters beyond Latin-1, one of them beyond 16 bits, which takes four bytes in UTF-8
    // and two units in a QString.
    const QByteArray utf8 = QStringLiteral("Échantillon n° 3 — 5 µm ✓ 試料 \U0001F52C").toUtf8();
    QTest::newRow("a text") << TextChunks{plainText("Comment", "plain")} << false << true;
    QTest::newRow("Latin-1 text, line breaks")
        << TextChunks{plainText("Title", "Lumi\xe8re\n\xb5m")} << false << true;
    QTest::newRow("an empty text") << TextChunks{plainText("Empty", "")} << false << true;
    QTest::newRow("deflated text") << TextChunks{deflatedText("Comment", longLatin1)} << false << true;
    QTest::newRow("international text")
        << TextChunks{internationalText("Title", utf8, false)} << false << true;
    QTest::newRow("international text deflated")
        << TextChunks{internationalText("Title", utf8, true)} << false << true;
    QTest::newRow("international, no language")
        << TextChunks{internationalText("Title", utf8, false, "", "")} << false << true;
    // Bytes that are not valid UTF-8 are still read; the fast reader must turn them into the same
    // characters as Qt does.
    QTest::newRow("international, not UTF-8")
        << TextChunks{internationalText("Title", "\xff\xfe\x41", false)} << false << true;
    // 79 bytes is the longest keyword PNG allows. The row with 80, further down, is refused.
    QTest::newRow("a keyword of 79 bytes")
        << TextChunks{plainText(QByteArray(79, 'k'), "v")} << false << true;
    // The key that comes twice checks that both readers settle on the same one of its two texts.
    QTest::newRow("every kind, one key twice")
        << TextChunks{plainText("date:create", "2026-12-18T06:49:00+00:00"),
                      deflatedText("Comment", longLatin1), internationalText("Title", utf8, true),
                      plainText("date:create", "later")}
        << false << true;

    QTest::newRow("text after the image data") << TextChunks{plainText("Comment", "plain")} << true << false;
    QTest::newRow("a keyword of 80 bytes")
        << TextChunks{plainText(QByteArray(80, 'k'), "v")} << false << false;
    QTest::newRow("no keyword") << TextChunks{plainText("", "text")} << false << false;
    QTest::newRow("no end to the keyword") << TextChunks{{"tEXt", "Comment"}} << false << false;
    // The length is given so that the zero in the middle is kept and does not end the literal.
    QTest::newRow("a NUL in the text")
        << TextChunks{plainText("Comment", QByteArray("a\0b", 3))} << false << false;
    QTest::newRow("unknown compression")
        << TextChunks{deflatedText("Comment", longLatin1, 1)} << false << false;
    QByteArray damaged = deflatedText("Comment", longLatin1).second;
    // The last byte is part of the deflated text's own checksum. The chunk's checksum is computed
    // afterwards over the changed bytes, so it agrees and only inflating the text can show the
    // damage.
    damaged[damaged.size() - 1] = char(damaged.back() ^ 0x5a);
    QTest::newRow("a damaged deflated text") << TextChunks{{"zTXt", damaged}} << false << false;
    QTest::newRow("bytes after a deflated text")
        << TextChunks{{"zTXt", deflatedText("Comment", longLatin1).second + "more"}} << false << false;
    QByteArray flagged = internationalText("Title", utf8, false).second;
    // The keyword takes bytes 0 to 4 and its zero byte 5, so byte 6 is the compression flag, where
    // only 0 and 1 have a meaning.
    flagged[6] = 2;
    QTest::newRow("international, unknown flag") << TextChunks{{"iTXt", flagged}} << false << false;
    // Ten bytes: the keyword and its zero, flag and method both 0, then a language that never gets
    // its closing zero.
    QTest::newRow("international, fields cut short")
        << TextChunks{{"iTXt", QByteArray("Title\0\0\0fr", 10)}} << false << false;
}

void tst_PlainPng::readsTextsAsTheGeneralReader()
{
    QFETCH(TextChunks, texts);
    QFETCH(bool, afterData);
    QFETCH(bool, read);
    const QImage picture = shadedPicture(37, 23, 12);
    Form form;
    form.texts = texts;
    form.textsAfterData = afterData;
    const QByteArray png = plainPng(picture, form);
    const QImage expected = generalRead(png);
    // Holds for the refused files as well: Qt still gives the right picture, so leaving a file to
    // it loses no pixels.
    QCOMPARE(expected, picture);

    QImage plain;
    // The table says whether the fast reader must accept the file, so taking too much fails just
    // as taking too little does. A refused picture is not looked at further.
    QCOMPARE(readPlainPng(png.constData(), std::size_t(png.size()), &plain), read);
    if (read) {
        QVERIFY(!expected.textKeys().isEmpty()); // the file says what it should
        QCOMPARE(plain, expected);
        QCOMPARE(textsOf(plain), textsOf(expected));
    }
}

// Each form below changes one thing in a file that is otherwise plain, so a refusal can be put
// down to that one thing.
void tst_PlainPng::leavesOtherFilesToTheGeneralReader_data()
{
    QTest::addColumn<QByteArray>("png");
    const QImage shaded = shadedPicture(37, 23, 6);
    auto with = [&](std::function<void(Form&)> change) {
        Form form;
        change(form);
        return plainPng(shaded, form);
    };
    QTest::newRow("no resolution") << with([](Form& f) { f.resolution = false; });
    QTest::newRow("resolution without unit") << with([](Form& f) { f.resolutionUnit = 0; });
    QTest::newRow("a bad chunk checksum") << with([](Form& f) { f.damagedChecksum = true; });
    QTest::newRow("a bad stream checksum") << with([](Form& f) { f.damagedStream = true; });
    // The header keeps the picture's height while the stream holds one line fewer; the next row
    // has one more. Neither length fits the size announced.
    QTest::newRow("a line short") << with([](Form& f) { f.extraLines = -1; });
    QTest::newRow("a line over") << with([](Form& f) { f.extraLines = 1; });
    QTest::newRow("an unknown filter") << with([](Form& f) { f.filter = [](int line) { return line == 9 ? 5 : 1; }; });
    QTest::newRow("bytes after the end") << with([](Form& f) { f.trailingBytes = true; });
    QTest::newRow("a small window") << with([](Form& f) { f.windowByte = 0x48; });
    QByteArray truncated = plainPng(shaded);
    // The end chunk takes 12 of the 20 bytes. The other 8 are the last image chunk's checksum and
    // the last 4 bytes of its data, so that chunk runs past the end of the file.
    truncated.chop(20);
    QTest::newRow("cut short") << truncated;

    QByteArray rgba;
    QBuffer buffer(&rgba);
    buffer.open(QIODevice::WriteOnly);
    // The colours are the same and fully opaque; what differs is the file's colour type, which has
    // four samples a pixel.
    shaded.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    QTest::newRow("with alpha") << rgba;
    QByteArray gray;
    QBuffer grayBuffer(&gray);
    grayBuffer.open(QIODevice::WriteOnly);
    shaded.convertToFormat(QImage::Format_Grayscale8).save(&grayBuffer, "PNG");
    QTest::newRow("gray") << gray;
    QTest::newRow("not a PNG") << QByteArray("GIF89a and more bytes than a header");
    // Size 0 must be refused before even the signature is looked at.
    QTest::newRow("empty") << QByteArray();
}

void tst_PlainPng::leavesOtherFilesToTheGeneralReader()
{
    QFETCH(QByteArray, png);
    QImage read;
    QVERIFY(!readPlainPng(png.constData(), std::size_t(png.size()), &read));
}

// The caller's picture of the right size and format is filled, not replaced; one of another
// size is left for the general reader.
void tst_PlainPng::fillsThePictureItIsGiven()
{
    const QImage picture = shadedPicture(64, 48, 7);
    const QByteArray png = plainPng(picture);
    QImage given(64, 48, QImage::Format_RGB32);
    // A colour unlike the picture, so a pixel the reader leaves out stays visible in the
    // comparison below.
    given.fill(Qt::magenta);
    // The address is taken with constBits because bits could detach the picture and move its
    // memory. Finding the same address afterwards proves that the reader wrote into the memory it
    // was given.
    const uchar* memory = given.constBits();
    QVERIFY(readPlainPng(png.constData(), std::size_t(png.size()), &given));
    QCOMPARE(given.constBits(), memory);
    QCOMPARE(given, generalRead(png));

    // One column narrower than the file.
    QImage other(63, 48, QImage::Format_RGB32);
    QVERIFY(!readPlainPng(png.constData(), std::size_t(png.size()), &other));
}

// Files of Qt's own writer (how documents store their underlay) and of ImageMagick.
void tst_PlainPng::filesOfOtherWriters_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("Qt") << QString();
    QTest::newRow("ImageMagick") << QStringLiteral("convert");
}

void tst_PlainPng::filesOfOtherWriters()
{
    QFETCH(QString, writer);
    const QImage picture = shadedPicture(411, 277, 8);
    QByteArray png;
    if (writer.isEmpty()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
    } else {
        if (QStandardPaths::findExecutable(writer).isEmpty())
            QSKIP("ImageMagick is not installed");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.ppm"));
        const QString target = dir.filePath(QStringLiteral("target.png"));
        // The PPM format carries no resolution, so what the PNG says comes from the density given
        // to convert.
        QVERIFY(picture.save(source));
        QProcess convert;
        // A density of 40 by 25 per centimetre becomes 4000 and 2500 per metre, again two
        // different values. The PNG24 prefix asks for 8-bit RGB without alpha, and the define
        // keeps the listed extra chunks out of the file.
        convert.start(writer, {source, QStringLiteral("-units"), QStringLiteral("PixelsPerCentimeter"),
                               QStringLiteral("-density"), QStringLiteral("40x25"), QStringLiteral("-define"),
                               QStringLiteral("png:exclude-chunks=date,time,gAMA,cHRM,bKGD,tEXt,zTXt,iCCP,sRGB"),
                               QStringLiteral("PNG24:") + target});
        // After a timeout there is no exit code to judge, so finishing is checked first.
        QVERIFY(convert.waitForFinished(60000));
        QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    const QImage expected = generalRead(png);
    QVERIFY(!expected.isNull());
    QImage read;
    QVERIFY(readPlainPng(png.constData(), std::size_t(png.size()), &read));
    QCOMPARE(read, expected);
    QCOMPARE(read.dotsPerMeterX(), expected.dotsPerMeterX());
    QCOMPARE(read.dotsPerMeterY(), expected.dotsPerMeterY());
}

void tst_PlainPng::writtenFilesReadBackEverywhere_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("chunkTypes"); // of the texts, in the order of their keys
    QImage flat(640, 480, QImage::Format_RGB32);
    flat.fill(qRgb(12, 200, 99));
    QImage column(1, 256, QImage::Format_RGB32);
    column.fill(qRgb(40, 90, 160));
    QImage profiled = shadedPicture(50, 30, 9);
    // A colour space is written to the file, and the fast reader then leaves that file to the
    // general one.
    profiled.setColorSpace(QColorSpace::DisplayP3);
    QImage dense = noisePicture(97, 61);
    // The least and the greatest positive value an int can hold, so a lost high byte or a sign
    // error in the resolution shows.
    dense.setDotsPerMeterX(1);
    dense.setDotsPerMeterY(2147483647);
    QTest::newRow("shaded") << shadedPicture(37, 23, 1) << QStringList();
    QTest::newRow("one pixel") << shadedPicture(1, 1, 2) << QStringList();
    QTest::newRow("one column") << shadedPicture(1, 40, 3) << QStringList();
    QTest::newRow("one line") << shadedPicture(300, 1, 4) << QStringList();
    QTest::newRow("noise, extreme resolutions") << dense << QStringList();
    QTest::newRow("one colour") << flat << QStringList();
    QTest::newRow("large") << shadedPicture(1500, 900, 5) << QStringList();
    // Tall enough to be deflated in bands on several cores; noise is stored rather than packed.
    QTest::newRow("noise, tall") << noisePicture(400, 600) << QStringList();
    // Bands of a few repeated bytes, which the deflater writes with its fixed codes.
    QTest::newRow("one colour, one column, tall") << column << QStringList();
    QTest::newRow("a colour space") << profiled << QStringList();

    // Pictures read from files of cameras and other programs carry their texts.
    QImage latin1 = shadedPicture(37, 23, 13);
    latin1.setText(QStringLiteral("date:create"), QStringLiteral("2026-12-18T06:49:00+00:00"));
    latin1.setText(QStringLiteral("Comment"),
                   QStringLiteral("Objectif 10×, lumière réfléchie,\nplatine à 23,5 °C, "
                                  "ouverture ½"));
    // Keys are listed in sorted order, capitals first: the long Comment comes deflated before the
    // short date:create.
    QTest::newRow("Latin-1 texts, short and long") << latin1 << QStringList{"zTXt", "tEXt"};
    QImage international = shadedPicture(37, 23, 14);
    international.setText(QStringLiteral("Title"), QStringLiteral("Échantillon — 5 µm ✓"));
    international.setText(
        QStringLiteral("Description"),
        QStringLiteral("試料 n° 3, grossissement ×40, éclairage annulaire \U0001F52C, tout net"));
    // Plain ASCII apart from the tab, yet it is expected as an international text.
    international.setText(QStringLiteral("Software"), QStringLiteral("tab\there"));
    QTest::newRow("texts beyond Latin-1, short and long")
        << international << QStringList{"iTXt", "iTXt", "iTXt"};
    QImage empty = shadedPicture(37, 23, 15);
    // An empty text still has to keep its key in the file.
    empty.setText(QStringLiteral("Empty"), QString());
    QTest::newRow("an empty text") << empty << QStringList{"tEXt"};
    QImage longKey = shadedPicture(37, 23, 16);
    // 4 + 96 = 100 characters, of which the file keeps the first 79: the word, the space and 75
    // letters.
    longKey.setText(QStringLiteral("Key ") + QString(96, QLatin1Char('k')),
                    QStringLiteral("kept under its first 79"));
    longKey.setText(QString(79, QLatin1Char('x')), QStringLiteral("a keyword as long as can be"));
    QTest::newRow("keys longer than a keyword") << longKey << QStringList{"tEXt", "tEXt"};
    QImage banded = noisePicture(400, 600);
    banded.setText(QStringLiteral("date:create"), QStringLiteral("2026-12-18T06:49:00+00:00"));
    banded.setText(QStringLiteral("date:modify"), QStringLiteral("2026-12-18T06:49:01+00:00"));
    banded.setColorSpace(QColorSpace::SRgb);
    QTest::newRow("tall, a colour space and texts") << banded << QStringList{"tEXt", "tEXt"};
}

// What the writer makes reads back bit for bit through our reader (where it takes the file),
// Qt's general reader and ImageMagick, with the picture's resolution, colour space and texts;
// Python finds every chunk sound and each text where the format puts it.
void tst_PlainPng::writtenFilesReadBackEverywhere()
{
    QFETCH(QImage, picture);
    QFETCH(QStringList, chunkTypes);
    QByteArray png;
    QVERIFY(writePlainPng(picture, &png));
    // What must come back is taken from the keys as stored, so a key that was cut is expected
    // under its shortened form.
    const QMap<QString, QString> texts = textsAsStored(picture);

    const QImage general = generalRead(png);
    QCOMPARE(general.format(), QImage::Format_RGB32);
    QCOMPARE(general, picture);
    QCOMPARE(general.dotsPerMeterX(), picture.dotsPerMeterX());
    QCOMPARE(general.dotsPerMeterY(), picture.dotsPerMeterY());
    QCOMPARE(general.colorSpace(), picture.colorSpace());
    QCOMPARE(textsOf(general), texts);

    QImage plain;
    // A file with a colour space must be refused and any other accepted. After a refusal the
    // picture stays null and the block below is skipped.
    QCOMPARE(readPlainPng(png.constData(), std::size_t(png.size()), &plain), !picture.colorSpace().isValid());
    if (!plain.isNull()) {
        QCOMPARE(plain, picture);
        QCOMPARE(plain.dotsPerMeterX(), picture.dotsPerMeterX());
        QCOMPARE(plain.dotsPerMeterY(), picture.dotsPerMeterY());
        QCOMPARE(textsOf(plain), texts);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(png), png.size());
    // Closing writes out what is still buffered before the other programs open the file by its
    // path.
    file.close();

    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(chunkLister), path});
    QVERIFY2(python.waitForFinished(60000), "python3 (scripts/setup.sh installs it) did not run");
    // Both are needed: a process that crashed has no meaningful exit code. A failed assertion in
    // the script ends it with a code other than 0, and its message is shown here.
    QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
             python.readAllStandardError().constData());
    const QJsonArray listed = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QStringList types;
    QMap<QString, QString> found;
    for (const QJsonValue& chunk : listed) {
        // The list keeps the order of the chunks in the file, so the types are compared in that
        // order, while the map below compares keys and texts only.
        types << chunk[0].toString();
        found.insert(chunk[1].toString(), chunk[2].toString());
    }
    QCOMPARE(types, chunkTypes);
    QCOMPARE(found, texts);

    // ImageMagick's samples, 8 bits each in R, G, B order.
    QProcess convert;
    convert.start(QStringLiteral("convert"), {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")});
    QVERIFY2(convert.waitForFinished(60000), "ImageMagick's convert (scripts/setup.sh installs it) did not run");
    QVERIFY2(convert.exitStatus() == QProcess::NormalExit && convert.exitCode() == 0,
             convert.readAllStandardError().constData());
    QByteArray expected;
    expected.reserve(qsizetype(picture.width()) * picture.height() * 3);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            expected.append(char(qRed(line[x]))).append(char(qGreen(line[x]))).append(char(qBlue(line[x])));
    }
    // The samples can run to 1500 * 900 * 3 = 4,050,000 bytes, so the test asks only whether they
    // are equal.
    QVERIFY(convert.readAllStandardOutput() == expected);
    // Warnings go to standard error even when the exit code is 0, so a file that convert reads but
    // complains about fails as well.
    QVERIFY(convert.readAllStandardError().isEmpty());
}

void tst_PlainPng::leavesOtherPicturesToTheGeneralWriter_data()
{
    QTest::addColumn<QImage>("picture");
    const QImage shaded = shadedPicture(37, 23, 10);
    // Keys a keyword would tidy, and texts the chunks cannot give back.
    QImage spaced = shaded;
    // PNG does not allow a keyword to begin or end with a space or to hold two in a row, so such a
    // key could not come back unchanged.
    spaced.setText(QStringLiteral(" Comment"), QStringLiteral("kept by the general writer"));
    QImage doubled = shaded;
    doubled.setText(QStringLiteral("Camera  model"), QStringLiteral("kept by the general writer"));
    QImage control = shaded;
    control.setText(QStringLiteral("Tab\tkey"), QStringLiteral("kept by the general writer"));
    QImage cutAtSpace = shaded;
    // 78 letters and the space make exactly the 79 characters kept, so the space becomes forbidden
    // only through the cut.
    cutAtSpace.setText(QString(78, QLatin1Char('k')) + QStringLiteral(" and more"), QStringLiteral("kept"));
    QImage nul = shaded;
    nul.setText(QStringLiteral("Comment"), QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
    QImage surrogate = shaded;
    // Half of a surrogate pair stands for no character and has no valid UTF-8 form, so the text
    // could not be read back as it was.
    surrogate.setText(QStringLiteral("Comment"), QString(QChar(0xd800)));
    QTest::newRow("null") << QImage();
    QTest::newRow("alpha") << shaded.convertToFormat(QImage::Format_ARGB32);
    QTest::newRow("premultiplied") << shaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Holds the same colours without alpha, but packs three bytes a pixel; the writer takes
    // pictures of the RGB32 format in these tests.
    QTest::newRow("24-bit") << shaded.convertToFormat(QImage::Format_RGB888);
    QTest::newRow("gray") << shaded.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("a key with a space in front") << spaced;
    QTest::newRow("a key with two spaces in a row") << doubled;
    QTest::newRow("a key with a tab") << control;
    QTest::newRow("a key that ends in a space when cut") << cutAtSpace;
    QTest::newRow("a NUL in a text") << nul;
    QTest::newRow("a lone surrogate in a text") << surrogate;
}

void tst_PlainPng::leavesOtherPicturesToTheGeneralWriter()
{
    QFETCH(QImage, picture);
    // Starts with bytes of its own, so the test sees that a refusal leaves the caller's output as
    // it was.
    QByteArray png("untouched");
    QVERIFY(!writePlainPng(picture, &png));
    QCOMPARE(png, QByteArray("untouched"));
}

// Pictures, processes and files need no window system, so the test runs with a core application
// only.
QTEST_GUILESS_MAIN(tst_PlainPng)
#include "tst_plainpng.moc"
