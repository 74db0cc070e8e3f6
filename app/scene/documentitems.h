#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class LargeBlock;

// The items of a checked document kept as the file's text instead of as a tree: a document of
// tens of thousands of items, each an element of some forty attributes, makes a tree of more than
// a million nodes, whose allocation took most of the time of opening it. Each item is built into
// an element only when it is read, one element per kind, refilled from one item to the next.
// Only the plain form the program writes is kept this way: one empty element of attributes,
// `<Name a="v" b="w"/>`, ASCII names, double-quoted values with the five predefined entities and
// character references only; whatever else a document holds among its items is left to the tree.
class DocumentItems
{
public:
    struct Span
    {
        qsizetype start; // at '<'
        qsizetype end;   // after "/>"
    };

    // `bytes` holds the spans' text; `block`, when not null, the memory `bytes` points into.
    DocumentItems(QByteArray bytes, std::shared_ptr<LargeBlock> block, QList<Span> spans);
    ~DocumentItems();
    DocumentItems(const DocumentItems&) = delete;
    DocumentItems& operator=(const DocumentItems&) = delete;

    qsizetype size() const { return m_spans.size(); }
    QString tagAt(qsizetype index) const;
    // The item as an element holding its attributes only. The element belongs to the item's kind
    // and the next item of that kind refills it: a reader must not keep it beyond its call.
    QDomElement elementAt(qsizetype index);

    // Where the plain element starting at `from` ('<') ends (after "/>"), or null when it is not
    // plain. `utf8`: bytes beyond ASCII are read as UTF-8 (false: such a byte makes it not plain).
    // `attribute(name, nameEnd, value, valueEnd)` is called for each attribute as found.
    // `checkNames` false: the element is known to name no attribute twice.
    template<typename AttributeFunction>
    static const char* plainItemEnd(const char* from, const char* end, bool utf8, AttributeFunction&& attribute,
                                    bool checkNames = true);

private:
    struct Kind;
    Kind& kindOf(QByteArrayView tag);

    QByteArray m_bytes;
    std::shared_ptr<LargeBlock> m_block;
    QList<Span> m_spans;
    // Owns the elements the items are built into.
    QDomDocument m_document;
    std::vector<std::unique_ptr<Kind>> m_kinds;
};

namespace DocumentItemsDetail {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

inline bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A character an XML document may hold.
inline bool isDocumentChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The reference at `p` ('&'): its character, and `p` moved past its ';'; 0 when it is not one of
// the predefined entities or a character reference to a character a document may hold.
char32_t readReference(const char*& p, const char* end);

// The UTF-8 sequence at `p`: its character, and `p` moved past it; 0 for a sequence that is not
// UTF-8 as a parser reads it (overlong, a surrogate, beyond U+10FFFF, cut short).
char32_t readUtf8(const char*& p, const char* end);

// Names seen in one element, to refuse a repeated one.
class NameSet
{
public:
    // False when the name was already there.
    bool insert(const char* name, const char* nameEnd);
    void clear();

private:
    struct Slot
    {
        const char* name = nullptr;
        qsizetype length = 0;
        unsigned generation = 0;
    };
    static constexpr unsigned slotCount = 256;
    Slot m_slots[slotCount];
    unsigned m_generation = 1;
    unsigned m_used = 0;
};

} // namespace DocumentItemsDetail

template<typename AttributeFunction>
const char* DocumentItems::plainItemEnd(const char* from, const char* end, bool utf8, AttributeFunction&& attribute,
                                        bool checkNames)
{
    using namespace DocumentItemsDetail;
    thread_local NameSet names;
    if (checkNames)
        names.clear();
    const char* p = from + 1;
    if (p >= end || !isNameStart(*p))
        return nullptr;
    while (p < end && isNameChar(*p))
        ++p;
    for (;;) {
        if (p >= end)
            return nullptr;
        const bool spaced = isSpace(*p);
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end)
            return nullptr;
        if (*p == '/')
            return p + 1 < end && p[1] == '>' ? p + 2 : nullptr;
        if (!spaced || !isNameStart(*p))
            return nullptr;
        const char* const name = p;
        while (p < end && isNameChar(*p))
            ++p;
        const char* const nameEnd = p;
        if (end - p < 2 || p[0] != '=' || p[1] != '"')
            return nullptr;
        if (checkNames && !names.insert(name, nameEnd))
            return nullptr;
        p += 2;
        const char* const value = p;
        for (;;) {
            if (p >= end)
                return nullptr;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"')
                break;
            if (c == '&') {
                if (!readReference(p, end))
                    return nullptr;
            } else if (c >= 0x80) {
                if (!utf8 || !readUtf8(p, end))
                    return nullptr;
            } else if (c < 0x20 || c == 0x7F || c == '<') {
                // A raw tab or line end in a value is read as a space: not the writer's form.
                return nullptr;
            } else {
                ++p;
            }
        }
        attribute(name, nameEnd, value, p);
        ++p;
    }
}
