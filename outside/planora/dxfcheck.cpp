/*
 * Goes through the text of an ASCII DXF file twice, first for line lengths, then as code/value
 * pairs. Each pair is parsed by the range its group code falls in and handed to a tracker, which
 * gathers one entity at a time and checks its ranges and counts once the next code 0 pair arrives.
 * A bad pair ends the pass at once, while the first bad entity is remembered and reported only
 * after the whole text has been read. Lines and pairs are views into the caller's text, so that
 * text must stay alive during the pass.
 */
#include "dxfcheck.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dxf {

namespace {

constexpr std::size_t maxLine = 1000;
constexpr int maxCode = 1071;
// Drawings are far smaller than this in any unit; larger values only overflow our arithmetic.
constexpr double maxCoordinate = 1e12;
constexpr double maxAngle = 1e6;

struct Pair {
    int code;
    std::string_view value;
    std::size_t line; // 1-based line of the code
    // At most one of these two is filled, since the real and integer code ranges do not overlap;
    // both stay 0 for text codes.
    double real = 0;           // for real codes
    std::int64_t integer = 0;  // for integer codes
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Lines are cut at '\n' alone, so in a file with CRLF line ends the '\r' is still here to be
    // dropped.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool isRealCode(int c)
{
    return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239)
           || (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059);
}

bool isIntegerCode(int c)
{
    return (c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 289)
           || (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 420 && c <= 429)
           || (c >= 440 && c <= 459) || (c >= 1060 && c <= 1071);
}

bool parseReal(std::string_view s, double &v)
{
    s = trimmed(s);
    // std::from_chars takes a minus sign but not a leading plus.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text, so "1.5x" fails; isfinite then drops the "inf" and
    // "nan" that from_chars accepts.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool parseInteger(std::string_view s, std::int64_t &v)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // "12.0" fails because parsing stops at the point, and a value beyond 64 bits fails through
    // the error code.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string at(std::size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// Codes that announce how many of something follow, per entity type.
bool isCountCode(std::string_view type, int code)
{
    if (type == "LWPOLYLINE")
        return code == 90;
    if (type == "SPLINE")
        return code >= 72 && code <= 74;
    if (type == "HATCH")
        return code == 91 || code == 93 || code == 95 || code == 96 || code == 97 || code == 98;
    return false;
}

bool hasCounts(std::string_view type)
{
    return type == "LWPOLYLINE" || type == "SPLINE" || type == "HATCH";
}

// The pairs that fill what a count announced: they must not outnumber it.
int filledBy(std::string_view type, int countCode)
{
    if (type == "LWPOLYLINE")
        return 10;
    // In a spline, 72 announces the knots (40), 73 the control points (10) and 74 the fit points
    // (11).
    if (type == "SPLINE")
        return countCode == 72 ? 40 : countCode == 73 ? 10 : 11;
    // No single filler code: for a HATCH only the bound by the pairs left applies.
    return -1;
}

// Checks the pairs from begin up to but not including end; the one at begin must be the code 0
// pair that names the type. `reason` is written only on refusal.
bool checkEntity(const std::vector<Pair> &pairs, std::size_t begin, std::size_t end, std::string &reason)
{
    const std::string_view type = trimmed(pairs[begin].value);
    for (std::size_t i = begin + 1; i < end; ++i) {
        const Pair &p = pairs[i];
        // Both ranges tested here lie within the real codes, so p.real holds the parsed value. The
        // bounds are inclusive: a coordinate of exactly 1e12 passes.
        if (p.code >= 10 && p.code <= 48) {
            if (std::fabs(p.real) > maxCoordinate) {
                reason = at(p.line) + "value out of range in " + std::string(type);
                return false;
            }
        } else if (p.code >= 50 && p.code <= 58) {
            if (std::fabs(p.real) > maxAngle) {
                reason = at(p.line) + "angle out of range in " + std::string(type);
                return false;
            }
        }
        if (!isCountCode(type, p.code))
            continue;
        const std::int64_t count = p.integer;
        // With 12 pairs in the entity and the count at index 3, 12 - 3 - 1 = 8 pairs are left: a
        // count of 8 passes, 9 or -1 is refused.
        const auto left = static_cast<std::int64_t>(end - i - 1);
        if (count < 0 || count > left) {
            reason = at(p.line) + "count " + std::to_string(count) + " in " + std::string(type)
                     + " exceeds the " + std::to_string(left) + " pairs left in the entity";
            return false;
        }
        const int filler = filledBy(type, p.code);
        if (filler < 0)
            continue;
        std::int64_t seen = 0;
        // Fillers are counted over the whole entity, also those before the count. An LWPOLYLINE
        // that announces 4 vertices is refused with five code 10 pairs but passes with three.
        for (std::size_t j = begin + 1; j < end; ++j)
            seen += pairs[j].code == filler;
        if (seen > count) {
            reason = at(p.line) + std::string(type) + " holds more entries than its count "
                     + std::to_string(count);
            return false;
        }
    }
    return true;
}

// Follows the pairs as they come and checks each entity of the BLOCKS and ENTITIES sections
// when it ends, holding only that entity's pairs.
class entityTracker
{
public:
    // Expects the pairs in file order. A code 0 pair closes the open entity and may open another;
    // other pairs join the open entity or are dropped.
    void add(const Pair &p)
    {
        if (m_failed)
            return;
        if (m_sectionPending) {
            m_sectionPending = false;
            if (p.code == 2) {
                // A SECTION met before the previous section ended was opened like an entity; its
                // name discards it unchecked.
                m_open = false;
                const std::string_view name = trimmed(p.value);
                m_inGeometry = name == "ENTITIES" || name == "BLOCKS";
                return;
            }
        }
        if (p.code != 0) {
            if (m_open)
                m_entity.push_back(p);
            return;
        }
        // Must come before m_entity is cleared below, or the previous entity would go unchecked.
        finish();
        const std::string_view v = trimmed(p.value);
        if (v == "SECTION") {
            // A section name must follow; without one SECTION counts as any other pair.
            m_sectionPending = true;
        } else if (v == "ENDSEC") {
            m_inGeometry = false;
            return;
        }
        // dxflib reads an entity wherever it stands and sizes its arrays from the counts: an
        // entity with counts is checked in any section, or outside all of them.
        if (!m_inGeometry && !hasCounts(v))
            return;
        m_open = true;
        m_entity.clear();
        m_entity.push_back(p);
    }
    // The first entity refused, if any.
    bool end(std::string &reason)
    {
        // EOF has code 0 and has already closed the entity before it. If the section was left
        // open, EOF itself is checked here as an entity of one pair, and passes.
        finish();
        if (m_failed)
            reason = m_reason;
        return !m_failed;
    }

private:
    void finish()
    {
        if (!m_open || m_failed)
            return;
        m_open = false;
        m_failed = !checkEntity(m_entity, 0, m_entity.size(), m_reason);
    }

    std::vector<Pair> m_entity;
    std::string m_reason;
    bool m_open = false;
    bool m_inGeometry = false; // BLOCKS or ENTITIES
    bool m_sectionPending = false;
    bool m_failed = false;
};

// Hands out the text line by line without the '\n'. A newline at the very end starts no further
// line: "a\nb\n" gives two.
class lineReader
{
public:
    explicit lineReader(std::string_view text) : m_text(text) {}
    bool next(std::string_view &line)
    {
        if (m_pos >= m_text.size())
            return false;
        const char *begin = m_text.data() + m_pos;
        // The search is bounded by the bytes left because a string_view need not end in a null.
        const auto *nl = static_cast<const char *>(std::memchr(begin, '\n', m_text.size() - m_pos));
        const std::size_t length = nl ? std::size_t(nl - begin) : m_text.size() - m_pos;
        line = std::string_view(begin, length);
        m_pos += nl ? length + 1 : length;
        ++m_number;
        return true;
    }
    std::size_t number() const { return m_number; } // 1-based number of the last line read

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_number = 0;
};

} // namespace

bool precheck(std::string_view text, std::string &reason)
{
    if (text.substr(0, 18) == "AutoCAD Binary DXF") {
        reason = "binary DXF is not supported";
        return false;
    }
    // An over-long line anywhere is refused before anything else.
    {
        lineReader lines(text);
        std::string_view l;
        while (lines.next(l)) {
            // The size includes a '\r' but not the '\n': 999 bytes pass, 1,000 do not.
            if (l.size() >= maxLine) {
                reason = at(lines.number()) + "longer than 1,000 bytes";
                return false;
            }
        }
    }
    // After EOF, blank lines and an end-of-file mark may follow.
    auto isPadding = [](std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\x1a')
                return false;
        return true;
    };

    // Pair errors come before entity errors, wherever they stand in the file.
    entityTracker entities;
    lineReader lines(text);
    bool sawEof = false;
    while (!sawEof) {
        std::string_view codeLine, value;
        if (!lines.next(codeLine))
            break;
        const std::size_t line = lines.number();
        if (!lines.next(value)) {
            // A lone blank last line is not half a pair; the loop ends and the missing EOF is
            // reported instead.
            if (isPadding(codeLine))
                break;
            reason = at(line) + "the file ends inside a code/value pair";
            return false;
        }
        std::int64_t code = -1;
        if (!parseInteger(codeLine, code) || code < 0 || code > maxCode) {
            reason = at(line) + "not a group code (0-1071)";
            return false;
        }
        // The pair keeps the line of its code; errors in the value are reported one line further
        // down.
        Pair p{static_cast<int>(code), value, line};
        if (isRealCode(p.code)) {
            if (!parseReal(value, p.real)) {
                reason = at(line + 1) + "not a finite number";
                return false;
            }
        } else if (isIntegerCode(p.code)) {
            // Takes both signed and unsigned 32-bit values: 4294967295 passes, 4294967296 does
            // not.
            if (!parseInteger(value, p.integer) || p.integer < INT32_MIN || p.integer > UINT32_MAX) {
                reason = at(line + 1) + "not an integer";
                return false;
            }
        }
        entities.add(p);
        if (p.code == 0 && trimmed(value) == "EOF")
            sawEof = true;
    }
    if (!sawEof) {
        reason = "no EOF at the end of the file";
        return false;
    }
    std::string_view rest;
    while (lines.next(rest)) {
        if (!isPadding(rest)) {
            reason = at(lines.number()) + "data after EOF";
            return false;
        }
    }
    return entities.end(reason);
}

} // namespace dxf
