#include "dxfcheck.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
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
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool parseInteger(std::string_view s, std::int64_t &v)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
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

// The pairs that fill what a count announced: they must not outnumber it.
int filledBy(std::string_view type, int countCode)
{
    if (type == "LWPOLYLINE")
        return 10;
    if (type == "SPLINE")
        return countCode == 72 ? 40 : countCode == 73 ? 10 : 11;
    return -1;
}

bool checkEntity(const std::vector<Pair> &pairs, std::size_t begin, std::size_t end, std::string &reason)
{
    const std::string_view type = trimmed(pairs[begin].value);
    for (std::size_t i = begin + 1; i < end; ++i) {
        const Pair &p = pairs[i];
        if (p.code >= 10 && p.code <= 48) {
            double v = 0;
            parseReal(p.value, v);
            if (std::fabs(v) > maxCoordinate) {
                reason = at(p.line) + "value out of range in " + std::string(type);
                return false;
            }
        } else if (p.code >= 50 && p.code <= 58) {
            double v = 0;
            parseReal(p.value, v);
            if (std::fabs(v) > maxAngle) {
                reason = at(p.line) + "angle out of range in " + std::string(type);
                return false;
            }
        }
        if (!isCountCode(type, p.code))
            continue;
        std::int64_t count = 0;
        parseInteger(p.value, count);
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

} // namespace

bool precheck(std::string_view text, std::string &reason)
{
    if (text.substr(0, 18) == "AutoCAD Binary DXF") {
        reason = "binary DXF is not supported";
        return false;
    }
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (end - pos >= maxLine) {
            reason = at(lines.size() + 1) + "longer than 1,000 bytes";
            return false;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    // After EOF, blank lines and an end-of-file mark may follow.
    auto isPadding = [](std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\x1a')
                return false;
        return true;
    };

    std::vector<Pair> pairs;
    pairs.reserve(lines.size() / 2);
    bool sawEof = false;
    std::size_t i = 0;
    for (; i < lines.size(); i += 2) {
        if (sawEof)
            break;
        if (i + 1 >= lines.size()) {
            if (isPadding(lines[i]))
                break;
            reason = at(i + 1) + "the file ends inside a code/value pair";
            return false;
        }
        std::int64_t code = -1;
        if (!parseInteger(lines[i], code) || code < 0 || code > maxCode) {
            reason = at(i + 1) + "not a group code (0-1071)";
            return false;
        }
        const int c = static_cast<int>(code);
        const std::string_view value = lines[i + 1];
        if (isRealCode(c)) {
            double v = 0;
            if (!parseReal(value, v)) {
                reason = at(i + 2) + "not a finite number";
                return false;
            }
        } else if (isIntegerCode(c)) {
            std::int64_t v = 0;
            if (!parseInteger(value, v) || v < INT32_MIN || v > UINT32_MAX) {
                reason = at(i + 2) + "not an integer";
                return false;
            }
        }
        pairs.push_back({c, value, i + 1});
        if (c == 0 && trimmed(value) == "EOF")
            sawEof = true;
    }
    if (!sawEof) {
        reason = "no EOF at the end of the file";
        return false;
    }
    for (; i < lines.size(); ++i) {
        if (!isPadding(lines[i])) {
            reason = at(i + 1) + "data after EOF";
            return false;
        }
    }

    bool inGeometry = false; // BLOCKS or ENTITIES
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].code != 0)
            continue;
        const std::string_view v = trimmed(pairs[k].value);
        if (v == "SECTION" && k + 1 < pairs.size() && pairs[k + 1].code == 2) {
            const std::string_view name = trimmed(pairs[k + 1].value);
            inGeometry = name == "ENTITIES" || name == "BLOCKS";
            continue;
        }
        if (v == "ENDSEC") {
            inGeometry = false;
            continue;
        }
        if (!inGeometry)
            continue;
        std::size_t end = k + 1;
        while (end < pairs.size() && pairs[end].code != 0)
            ++end;
        if (!checkEntity(pairs, k, end, reason))
            return false;
    }
    return true;
}

} // namespace dxf
