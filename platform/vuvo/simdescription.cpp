/*
 * Turns the XML description into a flat list of SimNode, linked by indexes instead of pointers.
 * One pass over the tokens keeps a stack of the open elements' indexes; its top is the parent of
 * the next element. Each start tag is checked for place, then its attributes are parsed by the
 * small helpers, then the node as a whole is checked and appended. The first problem ends the pass
 * through fail, and the caller's list is replaced only after the whole text has been accepted.
 */
#include "simdescription.h"

#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Counts open nodes without the <camera> wrapper: Root is level 1, and a node nested at level 33
// is refused.
constexpr int maxDepth = 32;
constexpr size_t maxNodes = 100000;
constexpr qsizetype maxText = 4096;

// The reader tests these numbers as literals (8 category, 9 enumeration, 10 entry and so on), so a
// number changed here must change there too.
struct TypeName { const char *element; int32_t type; };
constexpr TypeName typeNames[] = {
    {"category", 8}, {"integer", 2}, {"boolean", 3}, {"command", 4}, {"float", 5},
    {"string", 6}, {"enumeration", 9}, {"entry", 10},
};

int32_t typeOf(QStringView element)
{
    for (const TypeName &t : typeNames)
        if (element == QLatin1String(t.element))
            return t.type;
    return -1;
}

// Takes decimal or 0x hex with an optional minus, so "-0x10" gives -16. The whole text must be
// used up: "12a", "0x", "+5" and an empty text are refused, and out is then left alone.
bool parseInt(QStringView text, int64_t &out)
{
    const QByteArray b = text.toLatin1();
    const char *first = b.constData(), *last = first + b.size();
    int base = 10;
    bool negative = false;
    if (first != last && *first == '-') { negative = true; ++first; }
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) { base = 16; first += 2; }
    uint64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
    if (ec != std::errc() || ptr != last || first == last)
        return false;
    if (negative) {
        // The magnitude is unsigned because the lowest int64_t, -2^63, has no positive counterpart
        // in that type. A magnitude of exactly 2^63 is therefore allowed here but not in the
        // branch without a minus.
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return false;
        out = int64_t(0 - magnitude);
    } else {
        if (magnitude > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        out = int64_t(magnitude);
    }
    return true;
}

bool parseFloat(QStringView text, double &out)
{
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

// A level is given by name or by its position in names: for access, "RO" and "3" both give 3,
// while "5" is refused.
bool parseLevel(QStringView text, const char *const names[], int count, int32_t &out)
{
    for (int i = 0; i < count; ++i)
        if (text == QLatin1String(names[i])) { out = i; return true; }
    int64_t v = 0;
    if (!parseInt(text, v) || v < 0 || v >= count)
        return false;
    out = int32_t(v);
    return true;
}

const char *const accessNames[] = {"NI", "NA", "WO", "RO", "RW"};
const char *const visibilityNames[] = {"Beginner", "Expert", "Guru", "Invisible"};

bool fail(std::string *error, const std::string &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool readSimDescription(const std::string &xml, std::vector<SimNode> &nodes, std::string *error)
{
    std::vector<SimNode> out;
    std::vector<size_t> stack;
    // fromRawData doesn't copy, so the reader works directly on xml's bytes; xml must stay
    // unchanged until the pass ends.
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    bool inCamera = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!inCamera) {
                if (reader.name() != QLatin1String("camera"))
                    return fail(error, "the outer element is not <camera>");
                inCamera = true;
                continue;
            }
            const int32_t type = typeOf(reader.name());
            if (type < 0)
                return fail(error, "unknown element " + reader.name().toString().toStdString());
            if (stack.size() >= size_t(maxDepth) || out.size() >= maxNodes)
                return fail(error, "description too deep or too large");
            // Both are empty only for the first node. An empty stack with nodes already listed
            // means that Root has been closed and a second tree begins.
            if (stack.empty() != out.empty())
                return fail(error, "more than one tree");
            const size_t parentIndex = stack.empty() ? 0 : stack.back();
            if (!stack.empty()) {
                const int32_t parentType = out[parentIndex].type;
                // Entries belong only in enumerations, and enumerations hold only entries. The
                // second half refuses children of anything else, such as an integer inside an
                // integer.
                if ((type == 10) != (parentType == 9) || (parentType != 8 && parentType != 9))
                    return fail(error, "element in the wrong place");
            }
            SimNode node;
            node.type = type;
            node.parent = parentIndex;
            // Defaults when no access attribute follows: categories RO, commands WO, the rest RW,
            // as positions in accessNames.
            node.access = type == 8 ? 3 : type == 4 ? 2 : 4;
            const QXmlStreamAttributes attrs = reader.attributes();
            for (const QXmlStreamAttribute &a : attrs) {
                const QStringView key = a.name(), value = a.value();
                if (value.size() > maxText)
                    return fail(error, "attribute text too long");
                bool ok = true;
                if (key == QLatin1String("name")) node.name = value.toLatin1().toStdString();
                else if (key == QLatin1String("tooltip")) node.toolTip = value.toLatin1().toStdString();
                else if (key == QLatin1String("description")) node.description = value.toLatin1().toStdString();
                else if (key == QLatin1String("unit")) node.unit = value.toLatin1().toStdString();
                else if (key == QLatin1String("access")) ok = parseLevel(value, accessNames, 5, node.access);
                else if (key == QLatin1String("visibility")) ok = parseLevel(value, visibilityNames, 4, node.visibility);
                else if (key == QLatin1String("representation")) {
                    int64_t v = 0;
                    ok = parseInt(value, v) && v >= 0 && v < 1000;
                    node.representation = int32_t(v);
                } else if (key == QLatin1String("when")) {
                    const qsizetype eq = value.indexOf(u'=');
                    ok = eq > 0;
                    node.selector = value.left(eq).toLatin1().toStdString();
                    node.whenEntry = value.mid(eq + 1).toLatin1().toStdString();
                } else if (key == QLatin1String("min") || key == QLatin1String("max")
                           || key == QLatin1String("inc") || key == QLatin1String("value")) {
                    // One letter picks the field: min gives i, max a, inc n. The test for a
                    // leading v comes first because the second letter of value is also a.
                    const char k = char(key.at(0).unicode()) == 'v' ? 'v' : char(key.at(1).unicode());
                    if (type == 5) {
                        double d = 0;
                        ok = parseFloat(value, d);
                        (k == 'i' ? node.floatMin : k == 'a' ? node.floatMax : k == 'n' ? node.floatInc : node.floatValue) = d;
                        if (k == 'n') node.floatHasInc = true;
                    } else if (type == 6) {
                        ok = k == 'v';
                        node.text = value.toLatin1().toStdString();
                    } else {
                        int64_t v = 0;
                        ok = parseInt(value, v);
                        (k == 'i' ? node.intMin : k == 'a' ? node.intMax : k == 'n' ? node.intInc : node.intValue) = v;
                    }
                } else {
                    ok = false;
                }
                if (!ok)
                    return fail(error, "bad attribute " + key.toString().toStdString());
            }
            if (node.name.empty() || node.name.size() >= 64)
                return fail(error, "a node needs a name below 64 characters");
            if (out.empty() && (type != 8 || node.name != "Root"))
                return fail(error, "the tree's top is not the category Root");
            // Attributes may come in any order, so the range is checked only once all are read. An
            // omitted bound counts as 0: an integer with min="5" and no max is refused.
            if ((type == 2 && node.intMin > node.intMax) || (type == 5 && node.floatMin > node.floatMax)
                || (type == 2 && node.intInc < 0) || (type == 5 && node.floatInc < 0))
                return fail(error, "bad range in " + node.name);
            const size_t index = out.size();
            // The parent is reached by index because push_back may move the whole vector. The
            // index noted here becomes valid with the append that follows.
            if (!stack.empty())
                out[parentIndex].children.push_back(index);
            out.push_back(std::move(node));
            stack.push_back(index);
        } else if (token == QXmlStreamReader::EndElement) {
            // With no node open, the closing tag is that of <camera> itself.
            if (stack.empty())
                inCamera = false;
            else
                stack.pop_back();
        }
    }
    // The loop also ends on a syntax error or on text that breaks off early, so reaching this
    // point doesn't yet mean success.
    if (reader.hasError())
        return fail(error, reader.errorString().toStdString());
    if (out.empty())
        return fail(error, "no Root");
    nodes = std::move(out);
    return true;
}
