/*
 * Checks the text form in which variantToString() stores values and from which stringToVariant()
 * restores them, given the type to expect. Tables fix the exact text for each type and the answers
 * to incomplete or unreadable text; round trips then cover numbers, fonts, pictures and bytes.
 * Numbers get the closest look: they must come back bit for bit and be spelled as Qt spells its
 * shortest form. Pictures travel as PNG in base64, which the last test confirms with programs
 * outside Qt.
 */
#include "variantcodec.h"
#include "outsidetool.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QMatrix4x4>
#include <QPixmap>
#include <QRegion>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <limits>
#include <QTransform>
#include <QVector3D>

#include <algorithm>
#include <random>
#include <bit>
#include <cmath>
#include <limits>

// 16 and 3 big-endian doubles, made with Python's struct and base64 modules.
static const char kMatrix1to16[] =
    "P/AAAAAAAABAAAAAAAAAAEAIAAAAAAAAQBAAAAAAAABAFAAAAAAAAEAYAAAAAAAAQBwAAAAAAABAIAAAAAAAAEAiAAAAAAAA"
    "QCQAAAAAAABAJgAAAAAAAEAoAAAAAAAAQCoAAAAAAABALAAAAAAAAEAuAAAAAAAAQDAAAAAAAAA=";
// Three doubles are 24 bytes, which base64 turns into 32 characters without padding.
static const char kVector[] = "P/AAAAAAAABABAAAAAAAAMAIAAAAAAAA";

// Each pixel depends on its position, so shifted, mirrored or swapped rows and columns show. Red
// reaches 36 * 7 = 252, green 22 * 11 = 242, and alpha falls from 255 to 147, so all channels stay
// within a byte and no pixel is fully transparent.
static QImage sampleImage()
{
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) % 256, 255 - x * 3));
    return image;
}

class TestVariantCodec : public QObject
{
    Q_OBJECT

private slots:
    void writesText_data();
    void writesText();
    void readsText_data();
    void readsText();
    void numbersReadBackExactly_data();
    void numbersReadBackExactly();
    void numbersAsQtWritesThem_data();
    void numbersAsQtWritesThem();
    void colourLosesAlpha();
    void fontRoundTrip();
    void olderFontWeights_data();
    void olderFontWeights();
    void imageRoundTripKeepsPixels();
    void pixmapWritesPng();
    void pixmapRoundTripKeepsPixels();
    void pixmapReadsOlderXpm();
    void byteArrayRoundTripKeepsEveryByte();
    void nullImageRoundTrip();
    void imageTextIsPngForOtherTools();
};

void TestVariantCodec::writesText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // The constructor takes its values row by row, and the expected text holds 1 to 16 in that
    // order, so a transposed matrix would be noticed.
    QMatrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The rectangles lie apart, so the region cannot merge them into one.
    QRegion twoRects = QRegion(0, 0, 10, 10) + QRegion(20, 20, 5, 5);

    QTest::newRow("string list") << QVariant(QStringList{"a", "b c", "d"}) << "a, b c, d";
    // The second pair is width and height, not the opposite corner.
    QTest::newRow("rect int") << QVariant(QRect(10, 20, 300, 200)) << "10x20 300x200";
    QTest::newRow("rect double") << QVariant(QRectF(0.25, 0.5, 100.75, 50)) << "0.25x0.5 100.75x50";
    QTest::newRow("rect double, every digit") << QVariant(QRectF(1234.5678, 0, 1, 1)) << "1234.5678x0 1x1";
    QTest::newRow("size int") << QVariant(QSize(640, 480)) << "640x480";
    // The exponent form is used where it is the shorter one: 2000000 becomes 2e+06, while
    // 1234.5678 above keeps plain digits.
    QTest::newRow("size double exponent") << QVariant(QSizeF(2000000, 0.5)) << "2e+06x0.5";
    // The pair after "at" is the line's end point, not its length.
    QTest::newRow("line int") << QVariant(QLine(1, 2, -3, 4)) << "1 x 2 at -3 x 4";
    QTest::newRow("line double") << QVariant(QLineF(0.5, 1.25, 1234.5678, -2)) << "0.5 x 1.25 at 1234.5678 x -2";
    QTest::newRow("point int") << QVariant(QPoint(-5, 7)) << "-5x7";
    QTest::newRow("point double") << QVariant(QPointF(12.5, -3)) << "12.5x-3";
    // Only a region of exactly one rectangle has its geometry in the text; the others leave a note
    // that cannot be turned back into the region.
    QTest::newRow("empty region") << QVariant(QRegion()) << "<empty>";
    QTest::newRow("one-rect region") << QVariant(QRegion(1, 2, 30, 40)) << "1x2 30x40";
    QTest::newRow("two-rect region") << QVariant(twoRects) << "<2 rects>";
    // The three rows are separated by commas; the last one holds the translation.
    QTest::newRow("transform") << QVariant(QTransform(1, 0.5, 0, -0.5, 2, 0, 10.25, 1234.5678, 1))
                               << "[1 0.5 0, -0.5 2 0, 10.25 1234.5678 1]";
    QTest::newRow("matrix 4x4") << QVariant(m) << kMatrix1to16;
    QTest::newRow("vector 3d") << QVariant(QVector3D(1, 2.5, -3)) << kVector;
    QTest::newRow("integer") << QVariant(-42) << "-42";
    QTest::newRow("double, shortest exact") << QVariant(1.0 / 3) << "0.3333333333333333";
    // 0.1 + 0.2 is not the double nearest to 0.3, so it takes 17 digits to tell them apart.
    QTest::newRow("point double, shortest exact") << QVariant(QPointF(0.1 + 0.2, 76.96103)) << "0.30000000000000004x76.96103";
    QTest::newRow("double short") << QVariant(0.1) << "0.1";
    QTest::newRow("bool") << QVariant(true) << "true";
    QTest::newRow("colour with alpha") << QVariant(QColor(255, 0, 128, 100)) << "#ff0080";
    QTest::newRow("byte array as hex pairs") << QVariant(QByteArray("abc")) << "616263";
    // The length is passed explicitly because the first byte is zero and would otherwise end the
    // string.
    QTest::newRow("byte array, any byte") << QVariant(QByteArray("\x00\xff\x0a\x22", 4)) << "00ff0a22";
    QTest::newRow("empty byte array") << QVariant(QByteArray()) << "";
    QTest::newRow("null image") << QVariant(QImage()) << "<no image>";
}

void TestVariantCodec::writesText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(variantToString(value), text);
}

// The ok flag and the validity of the value are separate answers. An invalid value can come with
// ok true, as for absent text or a wrong number of parts, so a caller that needs a value has to
// look at both.
void TestVariantCodec::readsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("ok");

    const QVariant invalid;
    QTest::newRow("rect int") << "10x20 300x200" << int(QMetaType::QRect) << QVariant(QRect(10, 20, 300, 200)) << true;
    QTest::newRow("rect int spaces") << "10 20 300 200" << int(QMetaType::QRect) << QVariant(QRect(10, 20, 300, 200)) << true;
    // A part that is no number counts as 0 and does not clear ok; here only the width is lost.
    QTest::newRow("rect int unreadable part") << "10x20 ax200" << int(QMetaType::QRect) << QVariant(QRect(10, 20, 0, 200)) << true;
    QTest::newRow("rect int three parts") << "10x20 300" << int(QMetaType::QRect) << invalid << true;
    QTest::newRow("rect double") << "0.25x0.5 100.75x50" << int(QMetaType::QRectF) << QVariant(QRectF(0.25, 0.5, 100.75, 50)) << true;
    QTest::newRow("rect double rounded") << "1234.57x0 1x1" << int(QMetaType::QRectF) << QVariant(QRectF(1234.57, 0, 1, 1)) << true;
    QTest::newRow("point int") << "-5x7" << int(QMetaType::QPoint) << QVariant(QPoint(-5, 7)) << true;
    QTest::newRow("point double") << "12.5x-3" << int(QMetaType::QPointF) << QVariant(QPointF(12.5, -3)) << true;
    QTest::newRow("point one part") << "12.5" << int(QMetaType::QPointF) << invalid << true;
    QTest::newRow("point three parts") << "1x2x3" << int(QMetaType::QPointF) << invalid << true;
    // The empty part before the x is kept as 0; dropping it would leave one part and make the
    // point invalid.
    QTest::newRow("point empty part kept") << "x3" << int(QMetaType::QPoint) << QVariant(QPoint(0, 3)) << true;
    // QString() is a null string and stands for an attribute that is not there, which is no error.
    // The empty but present text further down fails for an int.
    QTest::newRow("absent as int") << QString() << int(QMetaType::Int) << invalid << true;
    QTest::newRow("absent as rect") << QString() << int(QMetaType::QRect) << invalid << true;
    QTest::newRow("absent as bytes") << QString() << int(QMetaType::QByteArray) << invalid << true;
    QTest::newRow("absent as image") << QString() << int(QMetaType::QImage) << invalid << true;
    QTest::newRow("absent, no type") << QString() << int(QMetaType::UnknownType) << invalid << true;
    QTest::newRow("empty as int") << "" << int(QMetaType::Int) << invalid << false;
    QTest::newRow("not a number") << "12a" << int(QMetaType::Int) << invalid << false;
    QTest::newRow("int") << "42" << int(QMetaType::Int) << QVariant(42) << true;
    QTest::newRow("double") << "0.333333333333333" << int(QMetaType::Double) << QVariant(0.333333333333333) << true;
    QTest::newRow("bool") << "false" << int(QMetaType::Bool) << QVariant(false) << true;
    QTest::newRow("colour") << "#ff0080" << int(QMetaType::QColor) << QVariant(QColor(255, 0, 128)) << true;
    QTest::newRow("no type") << "1" << int(QMetaType::UnknownType) << invalid << false;
    QTest::newRow("bytes") << "0aff" << int(QMetaType::QByteArray) << QVariant(QByteArray("\x0a\xff", 2)) << true;
    QTest::newRow("bytes upper case") << "0AFF" << int(QMetaType::QByteArray) << QVariant(QByteArray("\x0a\xff", 2)) << true;
    // The unreadable pair becomes a zero byte and clears ok, but the bytes are still returned.
    QTest::newRow("bytes bad pair") << "0azz" << int(QMetaType::QByteArray) << QVariant(QByteArray("\x0a\x00", 2)) << false;
    // The single digit left at the end also becomes a zero byte, yet here ok stays true.
    QTest::newRow("bytes odd digit") << "0ab" << int(QMetaType::QByteArray) << QVariant(QByteArray("\x0a\x00", 2)) << true;
    QTest::newRow("bytes empty") << "" << int(QMetaType::QByteArray) << QVariant(QByteArray()) << true;
    QTest::newRow("matrix 4x4") << kMatrix1to16 << int(QMetaType::QMatrix4x4)
                                << QVariant(QMatrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)) << true;
    // 8 bytes are too few for the 128 of a matrix, so the result is a default one, the identity;
    // the vector below likewise falls back to zeros.
    QTest::newRow("matrix 4x4 short data") << "P/AAAAAAAAA=" << int(QMetaType::QMatrix4x4) << QVariant(QMatrix4x4()) << true;
    QTest::newRow("vector 3d short data") << "P/AAAAAAAAA=" << int(QMetaType::QVector3D) << QVariant(QVector3D()) << true;
    QTest::newRow("vector 3d") << kVector << int(QMetaType::QVector3D) << QVariant(QVector3D(1, 2.5, -3)) << true;
}

void TestVariantCodec::readsText()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QVariant, expected);
    QFETCH(bool, ok);

    // Starts as the opposite of the expected answer, so a call that never set it would fail.
    bool readOk = !ok;
    const QVariant value = stringToVariant(text, QMetaType::Type(type), &readOk);
    QCOMPARE(readOk, ok);
    // Checked apart from the value, because an invalid variant and a valid default value are
    // different answers.
    QCOMPARE(value.isValid(), expected.isValid());
    QCOMPARE(value, expected);
}

void TestVariantCodec::numbersReadBackExactly_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("third") << 1.0 / 3;
    QTest::newRow("sum of tenths") << 0.1 + 0.2;
    // Uses up the full precision of a double, as computed lengths usually do.
    QTest::newRow("radius from a drag") << std::hypot(70.25, 70.125);
    QTest::newRow("large") << 123456789.123456789;
    QTest::newRow("small") << -2.5e-7 / 3;
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min();
    // Subnormal numbers have fewer significant bits and need their own handling when digits are
    // produced or read.
    QTest::newRow("denormal") << std::numeric_limits<double>::denorm_min() * 3;
    QTest::newRow("largest") << std::numeric_limits<double>::max();
}

// Geometry and values come back as the very doubles that were written, alone and in every
// compound form a document stores.
void TestVariantCodec::numbersReadBackExactly()
{
    QFETCH(double, value);
    // Differs from value in every row, so exchanged coordinates show; the division keeps it finite
    // even for the largest double.
    const double other = value / 7 + 1;
    bool ok = false;
    const QVariant number = stringToVariant(variantToString(QVariant(value)), QMetaType::Double, &ok);
    QVERIFY(ok);
    // The bits are compared because QCOMPARE on doubles accepts a small relative difference, which
    // would hide a lost last digit.
    QCOMPARE(std::bit_cast<quint64>(number.toDouble()), std::bit_cast<quint64>(value));
    const QPointF point(value, other);
    QCOMPARE(stringToVariant(variantToString(QVariant(point)), QMetaType::QPointF, &ok).toPointF(), point);
    QCOMPARE(stringToVariant(variantToString(QVariant(point)), QMetaType::QPointF, &ok).toPointF().x(), value);
    const QRectF rect(value, other, other, value);
    const QRectF read = stringToVariant(variantToString(QVariant(rect)), QMetaType::QRectF, &ok).toRectF();
    // Width and height carry the same two numbers in the opposite order, so each of the four
    // places is checked on its own.
    QCOMPARE(std::bit_cast<quint64>(read.x()), std::bit_cast<quint64>(value));
    QCOMPARE(std::bit_cast<quint64>(read.y()), std::bit_cast<quint64>(other));
    QCOMPARE(std::bit_cast<quint64>(read.width()), std::bit_cast<quint64>(other));
    QCOMPARE(std::bit_cast<quint64>(read.height()), std::bit_cast<quint64>(value));
    QCOMPARE(std::bit_cast<quint64>(exactNumberText(value).toDouble()), std::bit_cast<quint64>(value));
}

// Each row is a range of powers of ten. The borders include those where the notation is likely to
// change, and the last row reaches below the smallest normal double.
void TestVariantCodec::numbersAsQtWritesThem_data()
{
    QTest::addColumn<int>("lowestPower");
    QTest::addColumn<int>("highestPower");
    QTest::newRow("below 0.001") << -12 << -3;
    QTest::newRow("0.001 to 1") << -3 << 0;
    QTest::newRow("1 to 1e6") << 0 << 6;
    QTest::newRow("1e6 to 1e22") << 6 << 22;
    QTest::newRow("beyond") << 22 << 308;
    QTest::newRow("subnormal") << -324 << -300;
}

// Numbers are written in the characters of Qt's own shortest form, on both sides of where it
// switches to an exponent: random values of every length of digits in each range, and the round
// values and the edges of the range.
void TestVariantCodec::numbersAsQtWritesThem()
{
    QFETCH(int, lowestPower);
    QFETCH(int, highestPower);
    // The seed comes from the range, so each run repeats the same values and a failure can be
    // reproduced; adding 1000 keeps it positive for every row.
    std::mt19937_64 random(quint64(lowestPower + 1000));
    std::uniform_real_distribution<double> power(lowestPower, highestPower);
    std::uniform_int_distribution<int> digits(1, 17);
    QList<double> values;
    for (int p = lowestPower; p <= highestPower; ++p) {
        const double round = std::pow(10.0, p);
        // The direct neighbours of a power of ten are the hardest cases nearby: they need many
        // digits and may fall on the other side of a change in notation or exponent.
        values << round << std::nextafter(round, 0.0) << std::nextafter(round, std::numeric_limits<double>::infinity()) << round * 1.5 << round * 7;
    }
    for (int i = 0; i < 20000; ++i) {
        // Rounded to a few digits, as most measured values are not, and then as they are.
        const double v = std::pow(10.0, power(random));
        // Scales so that the wanted number of digits stands before the point. For v = 0.01234 and
        // 3 digits the factor is 10^4: 123.4 rounds to 123, which gives 0.0123.
        const double scale = std::pow(10.0, digits(random) - 1 - std::floor(std::log10(v)));
        values << v << std::round(v * scale) / scale;
    }
    for (const double v : std::as_const(values)) {
        // The ranges run over the edges of a double: 10^-324 becomes 0, 7 * 10^308 becomes
        // infinite, and an infinite scale makes the rounded value NaN. None of these belongs in
        // the comparison.
        if (!std::isfinite(v) || v == 0)
            continue;
        for (const double signedValue : {v, -v}) {
            const QString expected = QString::number(signedValue, 'g', QLocale::FloatingPointShortest);
            // Compared by hand so that only a mismatch builds a message, which matters with tens
            // of thousands of values in a row.
            if (exactNumberText(signedValue) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 written \"%2\"").arg(expected, exactNumberText(signedValue))));
        }
    }
}

void TestVariantCodec::colourLosesAlpha()
{
    bool ok = false;
    const QColor read = stringToVariant(variantToString(QColor(10, 20, 30, 40)), QMetaType::QColor, &ok).value<QColor>();
    QVERIFY(ok);
    QCOMPARE(read, QColor(10, 20, 30));
    // The text has no place for alpha, so 40 comes back as fully opaque.
    QCOMPARE(read.alpha(), 255);
}

void TestVariantCodec::fontRoundTrip()
{
    QFont font(QStringLiteral("DejaVu Sans"), 13);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    bool ok = false;
    const QVariant read = stringToVariant(variantToString(font), QMetaType::QFont, &ok);
    QVERIFY(ok);
    // Checks the type first, since value<QFont>() alone would not show that a variant of another
    // type had come back.
    QCOMPARE(read.typeId(), int(QMetaType::QFont));
    QCOMPARE(read.value<QFont>(), font);
}

// Settings written by the older program carry 10 fields and weights on the 0..99 scale.
void TestVariantCodec::olderFontWeights_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");

    // The fifth field is the weight, where 75 has to become QFont::Bold and 50 QFont::Normal; the
    // sixth is the italic flag. Taken over unchanged on Qt 6's scale of 1 to 1000, both weights
    // would give a very thin font.
    QTest::newRow("bold") << "Arial,10,-1,5,75,0,0,0,0,0" << int(QFont::Bold) << false;
    QTest::newRow("normal") << "Arial,10,-1,5,50,0,0,0,0,0" << int(QFont::Normal) << false;
    QTest::newRow("bold italic") << "Times,12,-1,5,75,1,0,0,0,0" << int(QFont::Bold) << true;
}

void TestVariantCodec::olderFontWeights()
{
    QFETCH(QString, text);
    QFETCH(int, weight);
    QFETCH(bool, italic);

    bool ok = false;
    const QFont font = stringToVariant(text, QMetaType::QFont, &ok).value<QFont>();
    QVERIFY(ok);
    QCOMPARE(int(font.weight()), weight);
    QCOMPARE(font.bold(), weight >= QFont::Bold);
    QCOMPARE(font.italic(), italic);
}

void TestVariantCodec::imageRoundTripKeepsPixels()
{
    const QImage image = sampleImage();
    bool ok = false;
    const QImage read = stringToVariant(variantToString(image), QMetaType::QImage, &ok).value<QImage>();
    QVERIFY(ok);
    QCOMPARE(read.size(), image.size());
    // Decoding may choose another pixel format, so both sides are brought to ARGB32 before they
    // are compared.
    QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), image);
}

void TestVariantCodec::pixmapWritesPng()
{
    const QPixmap pixmap = QPixmap::fromImage(sampleImage());
    // The reference is taken from the pixmap rather than from the sample, because storing
    // translucent pixels in a pixmap can already round their colours.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QString text = variantToString(pixmap);
    // These eight bytes are the signature every PNG file starts with.
    QVERIFY(QByteArray::fromBase64(text.toLatin1()).startsWith("\x89PNG\r\n\x1a\n"));
    bool ok = false;
    // The text written for a pixmap is read here as an image, so both types share one stored form.
    const QImage read = stringToVariant(text, QMetaType::QImage, &ok).value<QImage>();
    QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), image);
}

void TestVariantCodec::pixmapRoundTripKeepsPixels()
{
    // With alpha the pixmap holds premultiplied pixels, so it is compared with what it holds; an
    // opaque one must give back the very pixels it was made from.
    const QImage translucent = sampleImage();
    // RGB32 has no alpha, so premultiplying cannot change any colour.
    const QImage opaque = sampleImage().convertToFormat(QImage::Format_RGB32);
    for (const QImage &source : {translucent, opaque}) {
        const QPixmap pixmap = QPixmap::fromImage(source);
        bool ok = false;
        const QVariant read = stringToVariant(variantToString(pixmap), QMetaType::QPixmap, &ok);
        QVERIFY(ok);
        QCOMPARE(read.typeId(), int(QMetaType::QPixmap));
        const QImage got = read.value<QPixmap>().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(got.size(), source.size());
        QCOMPARE(got, pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Here the comparison is with the original picture and not with the pixmap's own content, so a
    // loss on the way into the pixmap would show as well.
    const QPixmap opaquePixmap = QPixmap::fromImage(opaque);
    bool readOk = false;
    const QImage opaqueRead = stringToVariant(variantToString(opaquePixmap), QMetaType::QPixmap, &readOk)
                                  .value<QPixmap>()
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(opaqueRead, opaque);

    bool ok = false;
    const QString text = variantToString(QPixmap());
    // A null pixmap is written as the same marker as a null image and is read back as a null
    // pixmap without an error.
    QCOMPARE(text, QStringLiteral("<no image>"));
    const QVariant read = stringToVariant(text, QMetaType::QPixmap, &ok);
    QVERIFY(ok);
    QVERIFY(read.value<QPixmap>().isNull());
}

// Files written before pixmaps were stored as PNG hold XPM text.
void TestVariantCodec::pixmapReadsOlderXpm()
{
    // The first quoted line gives 4 columns, 3 rows, 3 colours and 1 character per pixel; three
    // colour lines and three pixel rows follow. The blank stands for transparent.
    const QString xpm = QStringLiteral("/* XPM */\n"
                                       "static const char *const sample[] = {\n"
                                       "\"4 3 3 1\",\n"
                                       "\"  c None\",\n"
                                       "\". c #ff0000\",\n"
                                       "\"+ c #0000ff\",\n"
                                       "\"..++\",\n"
                                       "\". +.\",\n"
                                       "\"++..\"};\n");
    bool ok = false;
    const QImage got = stringToVariant(xpm, QMetaType::QPixmap, &ok).value<QPixmap>().toImage().convertToFormat(
        QImage::Format_ARGB32);
    QVERIFY(ok);
    QCOMPARE(got.size(), QSize(4, 3));
    const char *rows[] = {"..++", ". +.", "++.."};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const char c = rows[y][x];
            const QRgb expected = c == '.' ? qRgb(255, 0, 0) : c == '+' ? qRgb(0, 0, 255) : qRgba(0, 0, 0, 0);
            // For a transparent pixel only the alpha byte is compared, because its colour cannot
            // be seen and may be anything; the other pixels must match in all four bytes.
            QCOMPARE(got.pixel(x, y) & (c == ' ' ? 0xff000000u : 0xffffffffu), expected);
        }
    }
}

void TestVariantCodec::byteArrayRoundTripKeepsEveryByte()
{
    // Covers all 256 byte values. The reversed copy moves the zero byte from the front to the end,
    // so losing it at either place would be noticed.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QByteArray reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    for (const QByteArray &bytes : {all, reversed}) {
        bool ok = false;
        const QString text = variantToString(bytes);
        const QVariant read = stringToVariant(text, QMetaType::QByteArray, &ok);
        QVERIFY(ok);
        QCOMPARE(read.typeId(), int(QMetaType::QByteArray));
        QCOMPARE(read.toByteArray(), bytes);
        // plain ASCII, so any XML attribute holds it
        for (QChar ch : text)
            QVERIFY(ch.unicode() > 0x20 && ch.unicode() < 0x7f);
    }
}

void TestVariantCodec::nullImageRoundTrip()
{
    bool ok = false;
    const QVariant read = stringToVariant(variantToString(QImage()), QMetaType::QImage, &ok);
    QVERIFY(ok);
    // A stored null image is a valid variant holding an empty picture, unlike an absent text,
    // which gives an invalid variant.
    QCOMPARE(read.typeId(), int(QMetaType::QImage));
    QVERIFY(read.value<QImage>().isNull());
}

// Decodes the stored text with the base64 command and has ImageMagick's identify examine the
// result, so a mistake shared by this codec's writer and reader cannot pass. Both programs must be
// installed; otherwise the test fails with runTool()'s reason.
void TestVariantCodec::imageTextIsPngForOtherTools()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString textPath = dir.filePath(QStringLiteral("image.b64"));
    {
        // The inner block closes the file, and so writes out its buffer, before the other program
        // opens it.
        QFile file(textPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(variantToString(sampleImage()).toLatin1());
    }

    const ToolRun decode = runTool(QStringLiteral("base64"), {QStringLiteral("-d"), textPath});
    QVERIFY2(decode.ok, qPrintable(decode.why));
    {
        QFile file(dir.filePath(QStringLiteral("image.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(decode.output), decode.output.size());
    }

    const ToolRun identify = runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"),
                                                                  dir.filePath(QStringLiteral("image.png"))});
    QVERIFY2(identify.ok, qPrintable(identify.why));
    // Format, width and height as identify reports them, matching the 37 by 23 pixels of
    // sampleImage().
    QCOMPARE(QString::fromLatin1(identify.output).trimmed(), QStringLiteral("PNG 37 23"));
}

// Pixmaps and fonts need a GUI application object, which the guiless variant of this macro would
// not create.
QTEST_MAIN(TestVariantCodec)
#include "tst_variantcodec.moc"
