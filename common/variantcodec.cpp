#include "variantcodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QLineF>
#include <QLocale>
#include <QMatrix4x4>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QRegularExpression>
#include <QSize>
#include <QSizeF>
#include <QStringBuilder>
#include <QStringList>
#include <QStringView>
#include <QTransform>
#include <QVector3D>

#include <charconv>
#include <cmath>

namespace {

// Fixed so that the base64 of matrices and vectors does not change with the Qt in use. These types
// stream the same bytes (doubles, big endian) in every version since this one.
constexpr int kStreamVersion = QDataStream::Qt_4_8;

QString num(double v)
{
    return exactNumberText(v);
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

QString imageText(const QImage &image)
{
    if (image.isNull())
        return QObject::tr("<no image>");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

template<typename T>
QString streamText(const T &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << value;
    return QString::fromLatin1(bytes.toBase64());
}

template<typename T>
T streamValue(const QString &text, T value)
{
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    T read;
    stream >> read;
    // A short read fills zeros; the starting value is the better answer for damaged text.
    return stream.status() == QDataStream::Ok ? read : value;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Pairs of hex digits, as written (an empty text is the empty array); stops at the first bad pair.
// A trailing single digit is not read.
QByteArray hexBytes(const QString &text, bool *ok)
{
    QByteArray bytes((text.size() + 1) / 2, '\0');
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigit(text.at(i));
        const int lo = hexDigit(text.at(i + 1));
        if (hi < 0 || lo < 0) {
            *ok = false;
            break;
        }
        bytes[i / 2] = char(hi * 16 + lo);
    }
    return bytes;
}

// Pixmaps are written as base64 PNG like images. Older files hold XPM text, which is C source made
// of quoted strings; base64 never holds a quote, so the two forms cannot be confused.
QPixmap pixmapValue(const QString &text)
{
    QPixmap pixmap;
    if (text.contains(QLatin1Char('"')))
        pixmap.loadFromData(text.toLatin1(), "XPM");
    else
        pixmap = QPixmap::fromImage(QImage::fromData(QByteArray::fromBase64(text.toLatin1())));
    return pixmap;
}

QStringList rectParts(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("\\s+|x"));
    return text.split(separators, Qt::SkipEmptyParts);
}

} // namespace

namespace {

// The text Qt's shortest 'g' form gives a finite, non-zero value written without an exponent:
// from 0.001 up to the last of its significant digits. Made from the same shortest digits, without
// the locale's formatting, which costs most of an item's writing. False for the other values.
bool plainDecimalText(double value, QString& text)
{
    char scientific[32];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
    if (written.ec != std::errc())
        return false;
    const char* p = scientific;
    const bool negative = *p == '-';
    p += negative;
    char digits[20];
    int count = 0;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    if (std::from_chars(p + 1 + (p[1] == '+'), written.ptr, exponent).ec != std::errc())
        return false;
    // Where the decimal point falls among the digits.
    const int point = exponent + 1;
    if (point < -2 || point > count)
        return false;
    char16_t out[32];
    int n = 0;
    if (negative)
        out[n++] = u'-';
    if (point <= 0) {
        out[n++] = u'0';
        out[n++] = u'.';
        for (int i = point; i < 0; ++i)
            out[n++] = u'0';
        for (int i = 0; i < count; ++i)
            out[n++] = char16_t(digits[i]);
    } else {
        for (int i = 0; i < count; ++i) {
            if (i == point)
                out[n++] = u'.';
            out[n++] = char16_t(digits[i]);
        }
    }
    text = QString(reinterpret_cast<const QChar*>(out), n);
    return true;
}

} // namespace

QString exactNumberText(double value)
{
    // Most of an item's measure slots are unused and hold zero: written without the conversion.
    if (value == 0 && !std::signbit(value))
        return QStringLiteral("0");
    QString text;
    if (std::isfinite(value) && value != 0 && plainDecimalText(value, text))
        return text;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString variantToString(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::QRect:
        return rectText(value.toRect());
    case QMetaType::QRectF: {
        const QRectF r = value.toRectF();
        return QString(num(r.x()) % QLatin1Char('x') % num(r.y()) % QLatin1Char(' ') % num(r.width()) % QLatin1Char('x')
                       % num(r.height()));
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    }
    case QMetaType::QSizeF: {
        const QSizeF s = value.toSizeF();
        return QString(num(s.width()) % QLatin1Char('x') % num(s.height()));
    }
    case QMetaType::QLine: {
        const QLine l = value.toLine();
        return QStringLiteral("%1 x %2 at %3 x %4").arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2());
    }
    case QMetaType::QLineF: {
        const QLineF l = value.toLineF();
        return QString(num(l.x1()) % QLatin1String(" x ") % num(l.y1()) % QLatin1String(" at ") % num(l.x2())
                       % QLatin1String(" x ") % num(l.y2()));
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("%1x%2").arg(p.x()).arg(p.y());
    }
    case QMetaType::QPointF: {
        const QPointF p = value.toPointF();
        return QString(num(p.x()) % QLatin1Char('x') % num(p.y()));
    }
    case QMetaType::QPixmap:
        return imageText(value.value<QPixmap>().toImage());
    case QMetaType::QImage:
        return imageText(value.value<QImage>());
    case QMetaType::QRegion: {
        const QRegion region = value.value<QRegion>();
        if (region.isEmpty())
            return QStringLiteral("<empty>");
        if (region.rectCount() == 1)
            return rectText(region.boundingRect());
        return QStringLiteral("<%1 rects>").arg(region.rectCount());
    }
    case QMetaType::QTransform: {
        const QTransform t = value.value<QTransform>();
        return QStringLiteral("[%1 %2 %3, %4 %5 %6, %7 %8 %9]")
            .arg(num(t.m11()), num(t.m12()), num(t.m13()), num(t.m21()), num(t.m22()), num(t.m23()),
                 num(t.dx()), num(t.dy()), num(t.m33()));
    }
    case QMetaType::QMatrix4x4:
        return streamText(value.value<QMatrix4x4>());
    case QMetaType::QVector3D:
        return streamText(value.value<QVector3D>());
    case QMetaType::Double:
        return exactNumberText(value.toDouble());
    case QMetaType::QColor:
        // Stored files write colours without alpha.
        return value.value<QColor>().name(QColor::HexRgb);
    case QMetaType::QByteArray:
        // Hex pairs: any byte survives an XML attribute, and the reader has always read this form.
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        return value.toString();
    }
}

QVariant stringToVariant(const QString &text, QMetaType::Type type, bool *ok)
{
    *ok = true;
    if (text.isNull())
        return QVariant();

    switch (type) {
    case QMetaType::UnknownType:
        *ok = false;
        return QVariant();
    case QMetaType::QByteArray:
        return hexBytes(text, ok);
    case QMetaType::QRect: {
        const QStringList p = rectParts(text);
        if (p.size() != 4)
            return QVariant();
        return QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt());
    }
    case QMetaType::QRectF: {
        const QStringList p = rectParts(text);
        if (p.size() != 4)
            return QVariant();
        return QRectF(p[0].toDouble(), p[1].toDouble(), p[2].toDouble(), p[3].toDouble());
    }
    case QMetaType::QPoint: {
        const QStringList p = text.split(QLatin1Char('x'));
        if (p.size() != 2)
            return QVariant();
        return QPoint(p[0].toInt(), p[1].toInt());
    }
    case QMetaType::QPointF: {
        // Every item stores its points so: read without a copy of each part.
        const QList<QStringView> p = QStringView(text).split(u'x');
        if (p.size() != 2)
            return QVariant();
        return QPointF(numberFromText(p[0]), numberFromText(p[1]));
    }
    case QMetaType::QPixmap:
        return pixmapValue(text);
    case QMetaType::QImage:
        return QImage::fromData(QByteArray::fromBase64(text.toLatin1()));
    case QMetaType::QMatrix4x4:
        return streamValue(text, QMatrix4x4());
    case QMetaType::QVector3D:
        return streamValue(text, QVector3D(0, 0, 0));
    default: {
        QVariant v(text);
        if (!v.convert(QMetaType(type))) {
            *ok = false;
            return QVariant();
        }
        return v;
    }
    }
}

QVariant stringToVariant(const QString &text, QMetaType type, bool *ok)
{
    return stringToVariant(text, QMetaType::Type(type.id()), ok);
}

double numberFromText(QStringView text)
{
    char buffer[64];
    const qsizetype n = text.size();
    if (n == 0 || n >= qsizetype(sizeof buffer))
        return text.toDouble();
    bool nonZeroDigit = false;
    bool minus = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const bool digit = c >= u'0' && c <= u'9';
        if (!digit && c != u'.' && c != u'-' && c != u'e' && c != u'E')
            return text.toDouble();
        nonZeroDigit = nonZeroDigit || (digit && c != u'0');
        minus = minus || c == u'-';
        buffer[i] = char(c);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    if (error != std::errc() || end != buffer + n || !(std::isnormal(value) || (value == 0 && !nonZeroDigit && !minus)))
        return text.toDouble();
    return value;
}
