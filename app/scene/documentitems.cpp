/*
 * Builds elements from the text of plain items when they are asked for, and holds the character
 * readers and the name set that plainItemEnd scans with. Spans given to the constructor must have
 * passed that scan already, because the reads here do not look at its verdict again. elementAt
 * runs the scan once more for its callback, compares each attribute with what the kind's one
 * element holds, and changes only what differs up to the first difference in names.
 */
#include "documentitems.h"

#include "largeblock.h"

#include <cstring>
#include <utility>

namespace DocumentItemsDetail {

// On success p stands after the ';'; on 0 it is still at the '&'. Zero is free to mean failure
// because a document may not hold that character.
char32_t readReference(const char*& p, const char* end)
{
    const auto entity = [&p, end](const char* text, qsizetype length, char32_t c) -> char32_t {
        if (end - p < length || std::memcmp(p, text, std::size_t(length)) != 0)
            return 0;
        p += length;
        return c;
    };
    // Makes p[1] and p[2] readable below; no reference is shorter than this.
    if (end - p < 3)
        return 0;
    if (p[1] != '#') {
        switch (p[1]) {
        case 'l':
            return entity("&lt;", 4, u'<');
        case 'g':
            return entity("&gt;", 4, u'>');
        case 'a':
            return p[2] == 'm' ? entity("&amp;", 5, u'&') : entity("&apos;", 6, u'\'');
        case 'q':
            return entity("&quot;", 6, u'"');
        default:
            return 0;
        }
    }
    const char* q = p + 2;
    const bool hex = *q == 'x';
    if (hex)
        ++q;
    const char* const digits = q;
    // For "&#x41;" the digits give 4 * 16 + 1 = 65, 'A'. Eight hexadecimal digits just fit the 32
    // bits, so the value cannot wrap before the limit in the loop stops it.
    char32_t value = 0;
    for (; q < end && *q != ';'; ++q) {
        // Eight digits reach past the last character already.
        if (q - digits >= 8)
            return 0;
        const char c = *q;
        if (c >= '0' && c <= '9')
            value = value * (hex ? 16 : 10) + char32_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            value = value * 16 + char32_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            value = value * 16 + char32_t(c - 'A' + 10);
        else
            return 0;
    }
    if (q >= end || q == digits || !isDocumentChar(value))
        return 0;
    p = q + 1;
    return value;
}

char32_t readUtf8(const char*& p, const char* end)
{
    const auto byte = [](const char* at) { return static_cast<unsigned char>(*at); };
    const unsigned char lead = byte(p);
    qsizetype length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong forms, and leads from F5 up lie beyond U+10FFFF, so none
    // of them is taken.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char next = byte(p + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (next & 0x3F);
    }
    // E2 82 AC gives 0x2, 0x82, then 0x20AC, and passes. E0 80 AF gives 0x2F, below the least
    // value for three bytes, so it is overlong; ED A0 80 gives the surrogate 0xD800, which
    // isDocumentChar refuses.
    if (value < least || !isDocumentChar(value))
        return 0;
    p += length;
    return value;
}

// The slots keep pointers, not copies: the names' text must stay in place until clear().
bool NameSet::insert(const char* name, const char* nameEnd)
{
    const qsizetype length = nameEnd - name;
    unsigned hash = unsigned(length) * 31u;
    for (const char* c = name; c < nameEnd; ++c)
        hash = hash * 131u + static_cast<unsigned char>(*c);
    // Beyond half full the table is not a set any more: refused, the tree takes such an element.
    if (++m_used > slotCount / 2)
        return false;
    // At most 128 of the 256 slots are taken in one generation, so the probing meets a free slot
    // and ends. A slot of an older generation counts as free, and its stale name pointer is not
    // read.
    for (unsigned i = hash % slotCount;; i = (i + 1) % slotCount) {
        Slot& slot = m_slots[i];
        if (slot.generation != m_generation) {
            slot = {name, length, m_generation};
            return true;
        }
        if (slot.length == length && std::memcmp(slot.name, name, std::size_t(length)) == 0)
            return false;
    }
}

void NameSet::clear()
{
    m_used = 0;
    // Raising the generation empties the table without touching its slots. When the counter wraps
    // to 0, the mark of an unused slot, old marks could match again, so all are reset and counting
    // restarts at 1.
    if (++m_generation == 0) {
        for (Slot& slot : m_slots)
            slot.generation = 0;
        m_generation = 1;
    }
}

} // namespace DocumentItemsDetail

namespace {

// The value's text: references replaced, bytes beyond ASCII read as UTF-8 (the scan found both
// well-formed).
QString valueText(const char* value, const char* valueEnd)
{
    const auto plainAscii = [](const char* from, const char* to) {
        for (; from < to; ++from)
            if (*from == '&' || static_cast<unsigned char>(*from) >= 0x80)
                return false;
        return true;
    };
    if (plainAscii(value, valueEnd))
        return QString::fromLatin1(value, valueEnd - value);
    QString text;
    text.reserve(valueEnd - value);
    const char* run = value;
    // Text between references is converted in runs; a run ends at an '&', so no UTF-8 sequence is
    // split. The reference must be well-formed: readReference does not move p on failure, and the
    // loop would not advance.
    for (const char* p = value; p < valueEnd;) {
        if (*p != '&') {
            ++p;
            continue;
        }
        text += QString::fromUtf8(run, p - run);
        const char32_t c = DocumentItemsDetail::readReference(p, valueEnd);
        const char32_t chars[1] = {c};
        text += QString::fromUcs4(chars, 1);
        run = p;
    }
    text += QString::fromUtf8(run, valueEnd - run);
    return text;
}

QByteArrayView tagOf(const char* start, const char* end)
{
    const char* p = start + 1;
    while (p < end && DocumentItemsDetail::isNameChar(*p))
        ++p;
    return QByteArrayView(start + 1, p - start - 1);
}

} // namespace

struct DocumentItems::Kind
{
    QByteArray tag;
    QDomElement element;
    // The attributes the element holds, in the order the last item of the kind gave them: their
    // names, and their values as that item's text has them.
    QList<QString> names;
    // Views into m_bytes, which lives as long as the kinds do.
    QList<QByteArrayView> values;
};

DocumentItems::DocumentItems(QByteArray bytes, std::shared_ptr<LargeBlock> block, QList<Span> spans)
    : m_bytes(std::move(bytes))
    , m_block(std::move(block))
    , m_spans(std::move(spans))
{
}

// Defined here because destroying the kinds needs Kind complete, and the header only declares it.
DocumentItems::~DocumentItems() = default;

QString DocumentItems::tagAt(qsizetype index) const
{
    const Span& span = m_spans.at(index);
    const QByteArrayView tag = tagOf(m_bytes.constData() + span.start, m_bytes.constData() + span.end);
    return QString::fromLatin1(tag.data(), tag.size());
}

DocumentItems::Kind& DocumentItems::kindOf(QByteArrayView tag)
{
    for (const std::unique_ptr<Kind>& kind : m_kinds)
        if (kind->tag == tag)
            return *kind;
    auto kind = std::make_unique<Kind>();
    kind->tag = tag.toByteArray();
    kind->element = m_document.createElement(QString::fromLatin1(tag.data(), tag.size()));
    m_kinds.push_back(std::move(kind));
    // The reference outlasts later additions: the vector moves its pointers, not the kinds.
    return *m_kinds.back();
}

QDomElement DocumentItems::elementAt(qsizetype index)
{
    const Span& span = m_spans.at(index);
    const char* const start = m_bytes.constData() + span.start;
    const char* const end = m_bytes.constData() + span.end;
    Kind& kind = kindOf(tagOf(start, end));
    // The names of the last item from the first one this item names otherwise: each goes unless
    // this item names it too.
    QList<QString> dropped;
    qsizetype at = 0;
    bool same = true;
    // Say the last item had a, b, c and this one has a, c. At c the names differ from b: dropped
    // becomes b, c, the names shrink to a, and c is appended and set. At the end c is named again
    // and stays, so b alone is removed.
    const auto diverge = [&kind, &dropped, &at, &same] {
        same = false;
        dropped = kind.names.mid(at);
        kind.names.resize(at);
        kind.values.resize(at);
    };
    plainItemEnd(
        start, end, true,
        [&](const char* name, const char* nameEnd, const char* value, const char* valueEnd) {
            const QLatin1String bytes(name, nameEnd - name);
            const QByteArrayView text(value, valueEnd - value);
            // Items of one kind name their attributes alike, in the same order, and share many of
            // their values: a value the element holds already is not set again (each setting
            // makes a node).
            if (same && at < kind.names.size() && kind.names.at(at) == bytes) {
                // The raw texts are compared, so the same value written with another reference is
                // merely set again.
                if (kind.values.at(at) != text) {
                    kind.element.setAttribute(kind.names.at(at), valueText(value, valueEnd));
                    kind.values[at] = text;
                }
            } else {
                if (same)
                    diverge();
                kind.names.append(QString(bytes));
                kind.values.append(text);
                kind.element.setAttribute(kind.names.constLast(), valueText(value, valueEnd));
            }
            ++at;
        },
        false);
    // An item that ends early has met no difference, yet the names left over from the last one
    // must go.
    if (same && at < kind.names.size())
        diverge();
    for (const QString& name : std::as_const(dropped))
        if (!kind.names.contains(name))
            kind.element.removeAttribute(name);
    return kind.element;
}
