#include "documentshape.h"

#include "documentitems.h"

#include "guardedxml.h"
#include "ioqdom.h"

#include <QByteArray>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstring>

namespace DocumentShape {

namespace {

// Attributes that hold the operator's words, names, paths or pictures, never a coordinate.
bool isTextAttribute(QStringView name)
{
    static constexpr std::array<QLatin1String, 12> names{
        QLatin1String("guidname"), QLatin1String("note"),        QLatin1String("text"),
        QLatin1String("html"),     QLatin1String("linkname"),    QLatin1String("font1"),
        QLatin1String("font2"),    QLatin1String("font-family"), QLatin1String("path"),
        QLatin1String("pixmap"),   QLatin1String("DXFfilename"), QLatin1String("calibUnit"),
    };
    return std::any_of(names.cbegin(), names.cend(), [name](QLatin1String n) { return name == n; });
}

// A value written as numbers only ("12.5x-3", "1x2 3x4", "1x2;3x4;", "0.25") with one of them
// not finite: "nan", "inf", or a literal beyond the range of a double.
bool isNonFiniteNumberText(QStringView text)
{
    static const QRegularExpression separators(QStringLiteral("(?:\\s|;|,|\\[|\\]|x|\\bat\\b)+"));
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(?:(nan|inf|infinity)|(?:\\d+\\.?\\d*|\\.\\d+)(?:e([+-]?)\\d+)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Without the letters of "nan", "inf" or an exponent, only a literal of more digits than a
    // double's range holds can overflow: plain short numbers need no closer look.
    constexpr qsizetype longestPlainNumber = 300;
    if (text.size() < longestPlainNumber
        && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
               const char16_t u = c.toLower().unicode();
               return u == u'n' || u == u'i' || u == u'e';
           }))
        return false;
    bool nonFinite = false;
    const QStringList tokens = text.toString().split(separators, Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        const QRegularExpressionMatch match = number.match(token);
        if (!match.hasMatch())
            return false;
        if (match.capturedLength(1) > 0) {
            nonFinite = true;
            continue;
        }
        bool ok = false;
        const double value = QLocale::c().toDouble(token, &ok);
        // A literal the conversion refuses is out of range: too large unless its exponent is
        // negative (then it only underflows towards zero).
        if (ok ? !qIsFinite(value) : match.captured(2) != QLatin1String("-"))
            nonFinite = true;
    }
    return nonFinite;
}

// Measure values are results the read computes again from the geometry; a degenerate drawing
// may have stored "nan" there itself.
bool isMeasureAttribute(QStringView name)
{
    // "mesure" or "mesureP", then one digit or more; asked of every attribute of every item.
    const QLatin1String stem("mesure");
    if (!name.startsWith(stem))
        return false;
    QStringView rest = name.mid(stem.size());
    if (rest.startsWith(u'P'))
        rest = rest.mid(1);
    return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isNonFiniteAttribute(QStringView name, QStringView value)
{
    return !isMeasureAttribute(name) && !isTextAttribute(name) && isNonFiniteNumberText(value);
}


// The same pass tells whether every item's attributes hold finite numbers only: the tree's
// attributes are reached by index alone, at a cost that grows with the index, so each item's
// own check would cost the square of its attribute count.
ShapeFault streamShapeFault(const QByteArray& bytes, qsizetype limit, bool* itemsFinite)
{
    *itemsFinite = false;
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false);
    int depth = 0;
    bool inScene = false;
    bool inItems = false;
    bool finite = true;
    qsizetype count = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > GuardedXml::maxDepth)
                return ShapeFault::TooDeep;
            if (depth == 2) {
                inScene = reader.qualifiedName() == ioQDom::sceneTag;
            } else if (depth == 3) {
                inItems = inScene && reader.qualifiedName() == ioQDom::itemsTag;
            } else if (depth == 4 && inItems) {
                ++count;
                if (finite) {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    finite = std::none_of(attributes.cbegin(), attributes.cend(), [](const QXmlStreamAttribute& a) {
                        return isNonFiniteAttribute(a.qualifiedName(), a.value());
                    });
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    *itemsFinite = finite && !reader.hasError();
    return count > limit ? ShapeFault::TooManyItems : ShapeFault::None;
}

// Whether the text is read as UTF-8: no declaration, or one that names UTF-8 or no encoding.
bool declaresUtf8(const QByteArray& bytes)
{
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (bytes.indexOf("<?xml", from) != from)
        return true;
    const qsizetype declarationEnd = bytes.indexOf("?>", from);
    if (declarationEnd < 0)
        return false;
    const QByteArray declaration = bytes.mid(from, declarationEnd - from);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    QByteArray rest = declaration.mid(at + 8).trimmed();
    if (!rest.startsWith('='))
        return false;
    rest = rest.mid(1).trimmed();
    if (rest.size() < 2 || (rest.front() != '"' && rest.front() != '\''))
        return false;
    const qsizetype close = rest.indexOf(rest.front(), 1);
    return close >= 0 && rest.mid(1, close - 1).toLower() == "utf-8";
}

// The same pass over the markup alone, for text whose every '<' and '>' is a byte of its own
// (no zero byte, no UTF-16 mark) and that declares no document type (no entity can expand into
// elements): tags, comments, processing instructions and character data sections are told apart
// as the stream reader tells them, attributes are stepped over instead of read. Up to the first
// fault of well-formedness, where the tree's parse stops, both count the same; beyond it this
// one may count more, never less. Each item's quoted attribute values are looked at as the stream
// pass looks at them; a value holding a reference is left to the tree's own check. False for text
// it does not take.
bool markupShapeFault(const QByteArray& bytes, qsizetype limit, ShapeFault* fault, bool* itemsFinite,
                      ItemsSection* section)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    if (bytes.size() >= 2 && ((uchar(p[0]) == 0xFE && uchar(p[1]) == 0xFF) || (uchar(p[0]) == 0xFF && uchar(p[1]) == 0xFE)))
        return false;
    if (std::memchr(p, 0, std::size_t(bytes.size())))
        return false;
    const auto after = [&end](const char* from, QByteArrayView closing) -> const char* {
        const qsizetype at = QByteArrayView(from, end - from).indexOf(closing);
        return at < 0 ? nullptr : from + at + closing.size();
    };
    const auto startsWith = [&end](const char* from, QByteArrayView text) {
        return end - from >= text.size() && QByteArrayView(from, text.size()) == text;
    };
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto finiteValue = [](const char* name, const char* nameEnd, QByteArrayView value) {
        if (!name || !nameEnd || value.contains('&'))
            return false;
        // Plain short numbers: no letter of "nan", "inf" or an exponent, nothing beyond ASCII.
        constexpr qsizetype longestPlainNumber = 300;
        if (value.size() < longestPlainNumber && std::none_of(value.begin(), value.end(), [](char c) {
                const auto u = uchar(c);
                return u >= 0x80 || u == 'n' || u == 'N' || u == 'i' || u == 'I' || u == 'e' || u == 'E';
            }))
            return true;
        return !isNonFiniteAttribute(QString::fromUtf8(name, nameEnd - name), QString::fromUtf8(value));
    };
    int depth = 0;
    bool inScene = false;
    bool inItems = false;
    bool finite = true;
    qsizetype count = 0;
    // The items the read takes are those of the first "items" in the first "scene"; their spans
    // are kept while every one of them is plain.
    enum class Section { Before, Inside, After, Spoiled };
    Section state = section ? Section::Before : Section::Spoiled;
    const bool utf8 = state != Section::Spoiled && declaresUtf8(bytes);
    bool sceneSeen = false;
    bool inFirstScene = false;
    qsizetype contentStart = -1;
    qsizetype contentEnd = -1;
    QList<DocumentItems::Span> spans;
    const auto spoil = [&state, &spans] {
        state = Section::Spoiled;
        spans = {};
    };
    const auto collectFinite = [&finite, &finiteValue](const char* name, const char* nameEnd, const char* value,
                                                       const char* valueEnd) {
        if (finite)
            finite = finiteValue(name, nameEnd, QByteArrayView(value, valueEnd - value));
    };
    while (p && p < end) {
        const char* const gap = p;
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (state == Section::Inside && !std::all_of(gap, p ? p : end, isSpace))
            spoil();
        if (!p || ++p >= end)
            break;
        if (state == Section::Inside && *p != '/' && *p != '?' && *p != '!') {
            const char* const itemEnd = DocumentItems::plainItemEnd(p - 1, end, utf8, collectFinite);
            if (itemEnd) {
                // Beyond the limit the document is refused: its spans are not kept.
                if (++count > limit)
                    spoil();
                else
                    spans.append({p - 1 - bytes.constData(), itemEnd - bytes.constData()});
                p = itemEnd;
                continue;
            }
            spoil();
        }
        if (*p == '?') {
            if (state == Section::Inside)
                spoil();
            p = after(p, "?>");
        } else if (*p == '!') {
            if (state == Section::Inside)
                spoil();
            if (startsWith(p, "!--"))
                p = after(p + 3, "-->");
            else if (startsWith(p, "![CDATA["))
                p = after(p, "]]>");
            else
                return false;
        } else if (*p == '/') {
            if (state == Section::Inside) {
                const QByteArrayView closing("/items");
                const char* q = p + closing.size();
                if (startsWith(p, closing)) {
                    while (q < end && isSpace(*q))
                        ++q;
                }
                if (startsWith(p, closing) && q < end && *q == '>') {
                    contentEnd = p - 1 - bytes.constData();
                    state = Section::After;
                } else {
                    spoil();
                }
            }
            if (depth == 2)
                inFirstScene = false;
            --depth;
            p = after(p, ">");
        } else {
            const char* const name = p;
            while (p < end && !isSpace(*p) && *p != '/' && *p != '>')
                ++p;
            const QByteArrayView tag(name, p - name);
            if (++depth > GuardedXml::maxDepth) {
                *fault = ShapeFault::TooDeep;
                return true;
            }
            bool opensSection = false;
            if (depth == 2) {
                inScene = tag == QByteArrayView(ioQDom::sceneTag.data(), ioQDom::sceneTag.size());
                inFirstScene = inScene && !sceneSeen;
                sceneSeen = sceneSeen || inScene;
            } else if (depth == 3) {
                inItems = inScene && tag == QByteArrayView(ioQDom::itemsTag.data(), ioQDom::itemsTag.size());
                opensSection = inItems && inFirstScene && state == Section::Before;
            } else if (depth == 4 && inItems) {
                ++count;
            }
            // The attributes, to the tag's end: a '>' in a quoted value is the value's.
            const bool item = depth == 4 && inItems;
            const char* attributeName = nullptr;
            const char* attributeNameEnd = nullptr;
            const char* valueStart = nullptr;
            char quote = 0;
            char last = 0;
            for (; p < end; ++p) {
                const char c = *p;
                if (quote) {
                    if (c == quote) {
                        quote = 0;
                        if (item && finite)
                            finite = finiteValue(attributeName, attributeNameEnd, QByteArrayView(valueStart, p - valueStart));
                        attributeName = nullptr;
                    }
                } else if (c == '"' || c == '\'') {
                    quote = c;
                    valueStart = p + 1;
                } else if (c == '>') {
                    break;
                } else if (item) {
                    if (isSpace(c) || c == '=' || c == '/') {
                        if (attributeName && !attributeNameEnd)
                            attributeNameEnd = p;
                    } else if (!attributeName || attributeNameEnd) {
                        attributeName = p;
                        attributeNameEnd = nullptr;
                    }
                }
                last = c;
            }
            if (p >= end)
                break;
            const bool empty = last == '/' && !quote;
            if (empty)
                --depth;
            if (empty && depth == 1)
                inFirstScene = false;
            ++p;
            if (opensSection) {
                // An empty section has nothing to keep apart from the tree.
                if (empty) {
                    spoil();
                } else {
                    state = Section::Inside;
                    contentStart = p - bytes.constData();
                }
            }
        }
    }
    *fault = count > limit ? ShapeFault::TooManyItems : ShapeFault::None;
    *itemsFinite = finite;
    if (state == Section::After) {
        section->plain = true;
        section->contentStart = contentStart;
        section->contentEnd = contentEnd;
        section->spans = std::move(spans);
    }
    return true;
}

} // namespace

ShapeFault documentShapeFault(const QByteArray& bytes, qsizetype limit, bool* itemsFinite, ItemsSection* section)
{
    ShapeFault fault = ShapeFault::None;
    *itemsFinite = false;
    if (section)
        *section = ItemsSection();
    if (markupShapeFault(bytes, limit, &fault, itemsFinite, section))
        return fault;
    if (section)
        *section = ItemsSection();
    return streamShapeFault(bytes, limit, itemsFinite);
}

bool hasNonFiniteNumbers(const QDomElement& element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        if (isNonFiniteAttribute(attribute.nodeName(), attribute.nodeValue()))
            return true;
    }
    return false;
}

} // namespace DocumentShape
