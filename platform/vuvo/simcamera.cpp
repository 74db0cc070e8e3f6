/*
 * Plays a camera in memory from a list of SimNode, whose handles are positions in m_nodes plus
 * one. Reads by handle go through query and writes through change; both lock m_mutex, refuse nodes
 * that are not shown at present and apply injected faults, and change also sees to the write log.
 * Which nodes are shown depends on the current values of selectors and is cached, so code that may
 * move a selector must clear m_presence. Other methods set values, faults and the running state
 * from outside, and frame paints an image from the current values.
 */
#include "simcamera.h"
#include "vuvonodes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Cuts the text to capacity - 1 bytes to leave room for the null, so a capacity of 5 keeps four
// characters and still answers VUVO_OK.
int32_t copyText(const std::string &text, char *out, uint32_t capacity)
{
    if (!out || capacity == 0)
        return VUVO_ERR_ARGUMENT;
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return VUVO_OK;
}

} // namespace

// m_defaults and m_userSet are copied from m_nodes, which must therefore be declared before them.
// Loading the user set before any save thus gives the starting values. Entries stay out of
// m_byName, so one that shares a feature's name cannot hide it.
SimCamera::SimCamera(std::vector<SimNode> nodes)
    : m_nodes(std::move(nodes)), m_defaults(m_nodes), m_userSet(m_nodes)
{
    // Names and the tree never change after the description is read (user sets and resets
    // replace values only), so the first node of each name is found once here.
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].type != VUVO_NODE_ENTRY)
            m_byName.emplace(m_nodes[i].name, i);
}

// Answers m_nodes.size() for an unknown name, so the result must be compared with that before it
// is used as an index.
size_t SimCamera::indexOf(const std::string &name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? m_nodes.size() : it->second;
}

// The caller must hold m_mutex, because even this const method may fill the caches, and the index
// must be below m_nodes.size().
bool SimCamera::presentIndex(size_t index) const
{
    workOutPresence();
    return m_presence[index] != 0;
}

// Works out the index from the node's address, so the argument must be the element of m_nodes
// itself, not a copy. The list holds until the caches are worked out again.
const std::vector<size_t> &SimCamera::shownChildren(const SimNode &node) const
{
    workOutPresence();
    return m_shownChildren[size_t(&node - m_nodes.data())];
}

// The size of m_presence tells whether the caches are current: clear() elsewhere empties it, and
// the next question fills both again. m_shownChildren is not cleared with it and may be out of
// date until then.
void SimCamera::workOutPresence() const
{
    // Worked out for every node at once, again after each change that may move a selector.
    if (m_presence.size() == m_nodes.size())
        return;
    m_presence.resize(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i)
        m_presence[i] = walkPresent(i) ? 1 : 0;
    // A child asked for by index is found at once, not by counting the shown ones before it.
    m_shownChildren.assign(m_nodes.size(), {});
    for (size_t i = 0; i < m_nodes.size(); ++i)
        for (size_t c : m_nodes[i].children)
            if (m_presence[c])
                m_shownChildren[i].push_back(c);
}

// A node is present when its own condition and those of its ancestors hold. A condition names an
// enumeration and one of its entries: with selector "GainSelector" and whenEntry "Red", the node
// shows while the selector's value equals the number of the entry Red.
bool SimCamera::walkPresent(size_t index) const
{
    // Walks up to Root; the description is a tree, so the walk ends.
    for (size_t guard = 0; guard <= m_nodes.size(); ++guard) {
        const SimNode &n = m_nodes[index];
        if (!n.selector.empty()) {
            const size_t sel = indexOf(n.selector);
            // A condition on a selector that does not exist, or is not an enumeration, cannot be
            // met and hides the node.
            if (sel == m_nodes.size() || m_nodes[sel].type != VUVO_NODE_ENUMERATION)
                return false;
            bool shown = false;
            for (size_t e : m_nodes[sel].children)
                if (m_nodes[e].name == n.whenEntry && m_nodes[e].intValue == m_nodes[sel].intValue)
                    shown = true;
            if (!shown)
                return false;
        }
        if (index == 0)
            return true;
        index = n.parent;
    }
    return false;
}

// A hidden node is answered like a bad handle. A handle obtained earlier thus fails while its
// selector stands elsewhere, and works again once it returns.
const SimNode *SimCamera::present(VuvoNode node) const
{
    if (node == 0 || node > m_nodes.size() || !presentIndex(node - 1))
        return nullptr;
    return &m_nodes[node - 1];
}

// A fault stored with an empty name applies to every node, any other to the nodes of that name.
bool SimCamera::faulty(vuvosim::Fault fault, const SimNode &node) const
{
    if (m_faults.empty())
        return false;
    return m_faults.count({fault, std::string()}) || m_faults.count({fault, node.name});
}

int32_t SimCamera::nodeByName(const char *name, VuvoNode *node)
{
    if (!name || !node)
        return VUVO_ERR_ARGUMENT;
    std::lock_guard lock(m_mutex);
    const size_t i = indexOf(name);
    if (i == m_nodes.size() || !presentIndex(i))
        return VUVO_ERR_NOT_FOUND;
    if (faulty(vuvosim::Fault::Lookup, m_nodes[i]))
        return VUVO_ERR_IO;
    *node = i + 1;
    return VUVO_OK;
}

// The order of the checks decides which error a caller sees: argument, handle, type, access, then
// fault. A faulty node of the wrong type gives VUVO_ERR_TYPE, but VUVO_ERR_IO with faultFirst.
// `answer` runs under the lock, so it must not call a method that locks again.
template <typename Answer>
int32_t SimCamera::query(VuvoNode node, bool hasOut, const Query &checks, Answer answer)
{
    if (!hasOut)
        return VUVO_ERR_ARGUMENT;
    std::lock_guard lock(m_mutex);
    const SimNode *n = present(node);
    if (!n)
        return VUVO_ERR_HANDLE;
    const bool fault = checks.fault && faulty(*checks.fault, *n);
    if (checks.faultFirst && fault)
        return VUVO_ERR_IO;
    if (checks.type && n->type != *checks.type)
        return VUVO_ERR_TYPE;
    if (checks.mustRead && !vuvoReadable(n->access))
        return VUVO_ERR_ACCESS;
    if (fault)
        return VUVO_ERR_IO;
    return answer(*n);
}

int32_t SimCamera::nodeType(VuvoNode node, int32_t *type)
{
    return query(node, type, {}, [&](const SimNode &n) {
        *type = n.type;
        return VUVO_OK;
    });
}

int32_t SimCamera::childCount(VuvoNode node, uint32_t *count)
{
    return query(node, count, {.type = VUVO_NODE_CATEGORY, .fault = vuvosim::Fault::Child},
                 [&](const SimNode &n) {
                     uint32_t c = 0;
                     for (size_t i : n.children)
                         c += presentIndex(i) ? 1 : 0;
                     *count = c;
                     return VUVO_OK;
                 });
}

int32_t SimCamera::childByIndex(VuvoNode node, uint32_t index, VuvoNode *child)
{
    // query is given no fault because a Child fault may be set on the category or on a single
    // child, and the child is known only once the index has been checked.
    return query(node, child, {.type = VUVO_NODE_CATEGORY, .fault = std::nullopt}, [&](const SimNode &n) {
        const std::vector<size_t> &shown = shownChildren(n);
        if (index >= shown.size())
            return VUVO_ERR_ARGUMENT;
        const size_t i = shown[index];
        if (faulty(vuvosim::Fault::Child, n) || faulty(vuvosim::Fault::Child, m_nodes[i]))
            return VUVO_ERR_IO;
        *child = i + 1;
        return VUVO_OK;
    });
}

int32_t SimCamera::name(VuvoNode node, char *out, uint32_t capacity)
{
    // copyText refuses a missing buffer itself.
    return query(node, true, {}, [&](const SimNode &n) { return copyText(n.name, out, capacity); });
}

int32_t SimCamera::access(VuvoNode node, int32_t *out)
{
    return query(node, out, {}, [&](const SimNode &n) {
        *out = n.access;
        return VUVO_OK;
    });
}

int32_t SimCamera::visibility(VuvoNode node, int32_t *out)
{
    return query(node, out, {}, [&](const SimNode &n) {
        *out = n.visibility;
        return VUVO_OK;
    });
}

int32_t SimCamera::text(VuvoNode node, int which, char *out, uint32_t *capacity)
{
    return query(node, capacity, {}, [&](const SimNode &n) {
        return copyText(which == 0 ? n.toolTip : which == 1 ? n.description : n.unit, out, *capacity);
    });
}

int32_t SimCamera::representation(VuvoNode node, int32_t *out)
{
    return query(node, out, {}, [&](const SimNode &n) {
        *out = n.representation;
        return VUVO_OK;
    });
}

int32_t SimCamera::intRange(VuvoNode node, int which, int64_t *out)
{
    return query(node, out, {.type = VUVO_NODE_INTEGER}, [&](const SimNode &n) {
        *out = which == 0 ? n.intMin : which == 1 ? n.intMax : n.intInc;
        return VUVO_OK;
    });
}

int32_t SimCamera::floatRange(VuvoNode node, int which, double *out)
{
    return query(node, out, {.type = VUVO_NODE_FLOAT}, [&](const SimNode &n) {
        *out = which == 0 ? n.floatMin : which == 1 ? n.floatMax : n.floatInc;
        return VUVO_OK;
    });
}

int32_t SimCamera::floatHasInc(VuvoNode node, uint8_t *out)
{
    return query(node, out, {.type = VUVO_NODE_FLOAT, .faultFirst = true}, [&](const SimNode &n) {
        *out = n.floatHasInc ? 1 : 0;
        return VUVO_OK;
    });
}

// Integers, booleans and enumerations share intValue, so `type` serves only as the check that the
// node is what the caller expects.
int32_t SimCamera::readInt(VuvoNode node, int32_t type, int64_t *out)
{
    return query(node, out, {.type = type, .mustRead = true}, [&](const SimNode &n) {
        *out = n.intValue;
        return VUVO_OK;
    });
}

int32_t SimCamera::readFloat(VuvoNode node, double *out)
{
    return query(node, out, {.type = VUVO_NODE_FLOAT, .mustRead = true}, [&](const SimNode &n) {
        *out = n.floatValue;
        return VUVO_OK;
    });
}

int32_t SimCamera::readString(VuvoNode node, char *out, uint32_t *capacity)
{
    return query(node, capacity, {.type = VUVO_NODE_STRING, .mustRead = true},
                 [&](const SimNode &n) { return copyText(n.text, out, *capacity); });
}

// Access comes first, then the running state, then the injected fault. A feature that vuvoStopOnly
// accepts gives VUVO_ERR_BUSY until acquisition is stopped.
int32_t SimCamera::checkWrite(const SimNode &node) const
{
    if (!vuvoWritable(node.access))
        return VUVO_ERR_ACCESS;
    if (m_running && vuvoStopOnly(node.name))
        return VUVO_ERR_BUSY;
    if (faulty(vuvosim::Fault::Write, node))
        return VUVO_ERR_IO;
    return VUVO_OK;
}

// Hands back the result it was given, so a caller can log and return in one step. Refused writes
// are recorded too. The caller holds the lock.
int32_t SimCamera::logged(const SimNode &node, std::string value, int32_t result)
{
    m_log.push_back({node.name, std::move(value), result});
    return result;
}

// A bad or hidden handle is not logged, as there is no node to name. Later refusals are logged
// here, and `apply` must log its own outcome.
template <typename Apply>
int32_t SimCamera::change(VuvoNode node, int32_t type, const std::string &text, Apply apply)
{
    std::lock_guard lock(m_mutex);
    if (!present(node))
        return VUVO_ERR_HANDLE;
    SimNode &n = m_nodes[node - 1];
    if (n.type != type)
        return logged(n, text, VUVO_ERR_TYPE);
    if (const int32_t r = checkWrite(n))
        return logged(n, text, r);
    return apply(n);
}

int32_t SimCamera::writeInt(VuvoNode node, int32_t type, int64_t value)
{
    const std::string text = std::to_string(value);
    return change(node, type, text, [&](SimNode &n) {
        if (type == VUVO_NODE_INTEGER) {
            // The limits themselves are allowed. With a minimum of 10 and an increment of 4, 18
            // passes the grid test below because its distance 8 leaves nothing, and 20 is refused
            // because 10 leaves 2.
            if (value < n.intMin || value > n.intMax)
                return logged(n, text, VUVO_ERR_RANGE);
            // The grid counts from the minimum; unsigned arithmetic keeps the difference defined.
            if (n.intInc > 0 && (uint64_t(value) - uint64_t(n.intMin)) % uint64_t(n.intInc) != 0)
                return logged(n, text, VUVO_ERR_RANGE);
        } else if (type == VUVO_NODE_BOOLEAN) {
            if (value != 0 && value != 1)
                return logged(n, text, VUVO_ERR_RANGE);
        } else {
            // The children of an enumeration are its entries, and one of them must carry the
            // number.
            bool known = false;
            for (size_t e : n.children)
                known = known || m_nodes[e].intValue == value;
            if (!known)
                return logged(n, text, VUVO_ERR_RANGE);
        }
        n.intValue = value;
        m_presence.clear();   // a selector may have moved
        return logged(n, text, VUVO_OK);
    });
}

int32_t SimCamera::writeFloat(VuvoNode node, double value)
{
    // 17 significant digits bring back the same double when read again, so the log is exact. The
    // longest such text has 24 characters.
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    const std::string text = digits;
    return change(node, VUVO_NODE_FLOAT, text, [&](SimNode &n) {
        if (!std::isfinite(value) || value < n.floatMin || value > n.floatMax)
            return logged(n, text, VUVO_ERR_RANGE);
        if (n.floatHasInc && n.floatInc > 0) {
            // The value must lie a whole number of steps from the minimum, within a tolerance that
            // grows with the step count. With minimum 0 and increment 0.1, 0.3 comes out as just
            // under 3 steps and passes, while 0.25 gives 2.5 and is refused.
            const double steps = (value - n.floatMin) / n.floatInc;
            if (std::fabs(steps - std::round(steps)) > 1e-9 * std::max(1.0, std::fabs(steps)))
                return logged(n, text, VUVO_ERR_RANGE);
        }
        n.floatValue = value;
        return logged(n, text, VUVO_OK);
    });
}

int32_t SimCamera::writeString(VuvoNode node, const char *value)
{
    if (!value)
        return VUVO_ERR_ARGUMENT;
    const std::string text = value;
    return change(node, VUVO_NODE_STRING, text, [&](SimNode &n) {
        // The longest text accepted is VUVO_NAME_SIZE - 1 bytes, which leaves room for the
        // terminating null.
        if (text.size() >= VUVO_NAME_SIZE)
            return logged(n, text, VUVO_ERR_RANGE);
        n.text = text;
        return logged(n, text, VUVO_OK);
    });
}

int32_t SimCamera::execute(VuvoNode node)
{
    const std::string text = "execute";
    // Loading and resetting replace the whole node list, hidden nodes included. The tree is the
    // same in all three lists, so handles stay valid. A command of any other name is just logged.
    return change(node, VUVO_NODE_COMMAND, text, [&](SimNode &n) {
        if (n.name == "AcquisitionStart") {
            m_running = true;
        } else if (n.name == "AcquisitionStop") {
            m_running = false;
        } else if (n.name == "UserSetSave") {
            m_userSet = m_nodes;
        } else if (n.name == "UserSetLoad") {
            m_nodes = m_userSet;
        } else if (n.name == "UserSetErase") {
            m_userSet = m_defaults;
        } else if (n.name == "DeviceReset") {
            m_nodes = m_defaults;
            // The running state is not part of the nodes, so a reset has to clear it separately.
            m_running = false;
        }
        m_presence.clear();
        // The node is fetched again by its handle, as the list may have been replaced above.
        return logged(m_nodes[node - 1], text, VUVO_OK);
    });
}

int32_t SimCamera::entryCount(VuvoNode node, uint32_t *count)
{
    return query(node, count, {.type = VUVO_NODE_ENUMERATION, .fault = vuvosim::Fault::Child},
                 [&](const SimNode &n) {
                     *count = uint32_t(n.children.size());
                     return VUVO_OK;
                 });
}

int32_t SimCamera::entryByIndex(VuvoNode node, uint32_t index, VuvoNode *entry)
{
    // Entries are indexed as described, whether or not a condition hides them, which agrees with
    // entryCount. The Child fault is tested here because it may sit on the entry as well as on the
    // enumeration.
    return query(node, entry, {.type = VUVO_NODE_ENUMERATION, .fault = std::nullopt}, [&](const SimNode &n) {
        if (index >= n.children.size())
            return VUVO_ERR_ARGUMENT;
        if (faulty(vuvosim::Fault::Child, n) || faulty(vuvosim::Fault::Child, m_nodes[n.children[index]]))
            return VUVO_ERR_IO;
        *entry = n.children[index] + 1;
        return VUVO_OK;
    });
}

int32_t SimCamera::entryValue(VuvoNode entry, int64_t *out)
{
    return query(entry, out, {.type = VUVO_NODE_ENTRY}, [&](const SimNode &n) {
        *out = n.intValue;
        return VUVO_OK;
    });
}

int32_t SimCamera::entryName(VuvoNode entry, char *out, uint32_t *capacity)
{
    return query(entry, capacity, {.type = VUVO_NODE_ENTRY},
                 [&](const SimNode &n) { return copyText(n.name, out, *capacity); });
}

// Reads straight from the node: presence, access and injected faults play no part. An unknown name
// or another type gives an empty string.
std::string SimCamera::stringValue(const char *nodeName)
{
    std::lock_guard lock(m_mutex);
    const size_t i = indexOf(nodeName);
    return i < m_nodes.size() && m_nodes[i].type == VUVO_NODE_STRING ? m_nodes[i].text : std::string();
}

std::vector<vuvosim::WriteRecord> SimCamera::writeLog()
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void SimCamera::clearWriteLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

// The fault stays in force until clearFaults; an empty node name makes it apply to all nodes.
void SimCamera::injectFault(vuvosim::Fault fault, const std::string &node)
{
    std::lock_guard lock(m_mutex);
    m_faults.insert({fault, node});
}

void SimCamera::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

// Changes a value from outside the node interface, so access, range and running state are not
// checked and nothing is logged. An enumeration takes the number of an entry, not its name.
// Unknown names and types without a value answer false.
bool SimCamera::setValue(const std::string &node, const std::string &value)
{
    std::lock_guard lock(m_mutex);
    const size_t i = indexOf(node);
    if (i == m_nodes.size())
        return false;
    SimNode &n = m_nodes[i];
    // Cleared for every type, although only an enumeration can be a selector; the cost is one more
    // calculation.
    m_presence.clear();
    switch (n.type) {
    case VUVO_NODE_STRING:
        n.text = value;
        return true;
    case VUVO_NODE_FLOAT: {
        const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n.floatValue);
        return ec == std::errc() && p == value.data() + value.size();
    }
    case VUVO_NODE_INTEGER:
    case VUVO_NODE_BOOLEAN:
    case VUVO_NODE_ENUMERATION: {
        const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n.intValue);
        return ec == std::errc() && p == value.data() + value.size();
    }
    default:
        return false;
    }
}

bool SimCamera::isRunning()
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

// Has the same effect on checkWrite as running the AcquisitionStart or AcquisitionStop command.
void SimCamera::setRunning(bool running)
{
    std::lock_guard lock(m_mutex);
    m_running = running;
}

void SimCamera::setBrightness(double c)
{
    std::lock_guard lock(m_mutex);
    m_brightness = c;
}

// Paints the whole image in one grey, brightness times gain times exposure, rounded down and held
// to 0-255: 0.5 * 2 * 100 gives 100, and 300 would give 255. Pixels of 8, 24 and 32 bits are
// supported.
int32_t SimCamera::frame(int bitsPerPixel, uint32_t width, uint32_t height, uint32_t stride, unsigned char *buffer)
{
    const uint32_t bytes = bitsPerPixel == 8 ? 1 : bitsPerPixel == 24 ? 3 : bitsPerPixel == 32 ? 4 : 0;
    // The row size is worked out in 64 bits, since a large width times 4 could wrap in 32 bits and
    // pass the test.
    if (!buffer || bytes == 0 || uint64_t(width) * bytes > stride)
        return VUVO_ERR_ARGUMENT;
    double gain = 0, exposure = 0;
    {
        std::lock_guard lock(m_mutex);
        // A description without one of these features leaves its factor at 0, and the image is
        // black.
        const size_t g = indexOf("Gain"), x = indexOf("ExposureTime");
        if (g < m_nodes.size())
            gain = m_nodes[g].floatValue;
        if (x < m_nodes.size())
            exposure = m_nodes[x].floatValue;
        const double level = std::floor(m_brightness * gain * exposure);
        // NaN and infinity become 0 before the cast, because converting NaN to an integer type is
        // undefined.
        const auto grey = static_cast<unsigned char>(std::clamp(std::isfinite(level) ? level : 0.0, 0.0, 255.0));
        for (uint32_t y = 0; y < height; ++y)
            std::memset(buffer + size_t(stride) * y, grey, size_t(width) * bytes);
    }
    return VUVO_OK;
}
