/*
 * Presents a camera opened through Aravis as a VuvoDevice: a tree of GenICam nodes that callers
 * address by number. open finds the device under interfacesMutex and wraps it in an AravisCamera.
 * Most calls then go through onNode, which takes the camera's lock, turns the handle into an
 * Aravis node and, where asked, checks its type and access before the Aravis call runs. Values
 * read from the camera mostly come back through fetched, and writes go out through controlled. A
 * caller must first get a handle from nodeByName, childByIndex or entryByIndex, since find refuses
 * numbers not yet handed out.
 */
#include "aravisdevice.h"
#include "vuvonodes.h"

#include <arv.h>
#include <gio/gio.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Aravis keeps its interfaces and their device lists process-wide.
std::mutex interfacesMutex;

// Holds the GError of Aravis calls and frees it when the scope ends. GLib wants the pointer to be
// null when a call starts, so one Error can serve several calls in a row as long as ok() still
// holds; callers test it between calls for that reason.
struct Error
{
    GError *error = nullptr;
    ~Error() { g_clear_error(&error); }
    GError **out() { return &error; }
    bool ok() const { return error == nullptr; }
};

// Copies as much of the text as fits and terminates it: with a capacity of 4, "Gain" becomes "Gai"
// plus the null, and the answer is still VUVO_OK. A null text gives an empty string, so a node
// without a tooltip or unit is not an error. A capacity of 0 is refused first because capacity - 1
// would wrap around.
int32_t copyText(const char *text, char *out, uint32_t capacity)
{
    if (!out || capacity == 0)
        return VUVO_ERR_ARGUMENT;
    const size_t n = text ? std::min<size_t>(std::strlen(text), capacity - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = '\0';
    return VUVO_OK;
}

// Our node types for Aravis's node classes. An enumeration is an integer and a string to Aravis
// too, so it is asked first.
int32_t typeOf(ArvGcNode *node)
{
    if (ARV_IS_GC_CATEGORY(node))
        return VUVO_NODE_CATEGORY;
    if (ARV_IS_GC_ENUM_ENTRY(node))
        return VUVO_NODE_ENTRY;
    if (ARV_IS_GC_ENUMERATION(node))
        return VUVO_NODE_ENUMERATION;
    if (ARV_IS_GC_COMMAND(node))
        return VUVO_NODE_COMMAND;
    if (ARV_IS_GC_BOOLEAN(node))
        return VUVO_NODE_BOOLEAN;
    if (ARV_IS_GC_FLOAT(node))
        return VUVO_NODE_FLOAT;
    if (ARV_IS_GC_INTEGER(node))
        return VUVO_NODE_INTEGER;
    if (ARV_IS_GC_STRING(node))
        return VUVO_NODE_STRING;
    // Asked after the value interfaces. An integer or string kept in a register offers both
    // interfaces in Aravis, and is typed by its value here.
    if (ARV_IS_GC_REGISTER(node))
        return VUVO_NODE_REGISTER;
    if (ARV_IS_GC_PORT(node))
        return VUVO_NODE_PORT;
    // A feature node of none of the kinds above is still reported as a value; VUVO_NODE_UNKNOWN is
    // left for nodes that are not features.
    return ARV_IS_GC_FEATURE_NODE(node) ? VUVO_NODE_VALUE : VUVO_NODE_UNKNOWN;
}

// Beginner, Expert, Guru, Invisible as 0-3; a node that names none is for everyone.
int32_t visibilityOf(ArvGcFeatureNode *node)
{
    switch (arv_gc_feature_node_get_visibility(node)) {
    case ARV_GC_VISIBILITY_INVISIBLE: return 3;
    case ARV_GC_VISIBILITY_GURU: return 2;
    case ARV_GC_VISIBILITY_EXPERT: return 1;
    default: return 0;
    }
}


// Owns one reference to the ArvDevice. m_gc and the node pointers in m_nodes belong to that device
// and live as long as it does, so the destructor releases the device alone.
class AravisCamera final : public VuvoDevice
{
public:
    // Takes over the caller's reference to the device. open has already checked that the device
    // has a GenICam description, so m_gc is not null here.
    AravisCamera(ArvDevice *device, std::string protocol)
        : m_device(device), m_gc(arv_device_get_genicam(device)), m_protocol(std::move(protocol))
    {
        // Values changed by the camera or another program show at the next read.
        arv_device_set_register_cache_policy(m_device, ARV_REGISTER_CACHE_POLICY_DISABLE);
        // A properties window does not lock other programs out of the camera: it holds the
        // control privilege only while it writes.
        if (ARV_IS_GV_DEVICE(m_device) && arv_gv_device_is_controller(ARV_GV_DEVICE(m_device)))
            arv_gv_device_leave_control(ARV_GV_DEVICE(m_device), nullptr);
    }
    ~AravisCamera() override { g_object_unref(m_device); }

    // Looks the name up in the camera's GenICam description. A node that is not a feature counts
    // as not found, because name, visibility and accessOf cast the node behind a handle to
    // ArvGcFeatureNode without asking again.
    int32_t nodeByName(const char *name, VuvoNode *out) override
    {
        if (!name || !out)
            return VUVO_ERR_ARGUMENT;
        std::lock_guard lock(m_mutex);
        ArvGcNode *n = arv_gc_get_node(m_gc, name);
        if (!n || !ARV_IS_GC_FEATURE_NODE(n))
            return VUVO_ERR_NOT_FOUND;
        *out = handleOf(n);
        return VUVO_OK;
    }

    int32_t nodeType(VuvoNode node, int32_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, [&](ArvGcNode *n) { return stored(out, typeOf(n)); });
    }

    int32_t childCount(VuvoNode node, uint32_t *count) override
    {
        if (!count)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_CATEGORY,
                      [&](ArvGcNode *n) { return stored(count, uint32_t(features(n).size())); });
    }

    // Builds the same list that childCount counts, so the index runs from 0 to that count less
    // one. The child gets its handle when it is first asked for.
    int32_t childByIndex(VuvoNode node, uint32_t index, VuvoNode *child) override
    {
        if (!child)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_CATEGORY, [&](ArvGcNode *n) { return handleAt(features(n), index, child); });
    }

    int32_t name(VuvoNode node, char *out, uint32_t capacity) override
    {
        return onNode(node, [&](ArvGcNode *n) {
            return copyText(arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(n)), out, capacity);
        });
    }

    int32_t access(VuvoNode node, int32_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, [&](ArvGcNode *n) { return accessOf(n, out); });
    }

    int32_t visibility(VuvoNode node, int32_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, [&](ArvGcNode *n) { return stored(out, visibilityOf(ARV_GC_FEATURE_NODE(n))); });
    }

    // A `which` of 0 asks for the tooltip, 1 for the description and any other number for the
    // unit. Integers and floats have a unit; for other types the text stays null and an empty
    // string is stored.
    int32_t text(VuvoNode node, int which, char *out, uint32_t *capacity) override
    {
        if (!capacity)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, [&](ArvGcNode *n) {
            const char *text = nullptr;
            if (which == 0)
                text = arv_gc_feature_node_get_tooltip(ARV_GC_FEATURE_NODE(n));
            else if (which == 1)
                text = arv_gc_feature_node_get_description(ARV_GC_FEATURE_NODE(n));
            else if (typeOf(n) == VUVO_NODE_INTEGER)
                text = arv_gc_integer_get_unit(ARV_GC_INTEGER(n));
            else if (typeOf(n) == VUVO_NODE_FLOAT)
                text = arv_gc_float_get_unit(ARV_GC_FLOAT(n));
            return copyText(text, out, *capacity);
        });
    }

    int32_t representation(VuvoNode node, int32_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, [&](ArvGcNode *n) -> int32_t {
            ArvGcRepresentation r = ARV_GC_REPRESENTATION_UNDEFINED;
            if (typeOf(n) == VUVO_NODE_INTEGER)
                r = arv_gc_integer_get_representation(ARV_GC_INTEGER(n));
            else if (typeOf(n) == VUVO_NODE_FLOAT)
                r = arv_gc_float_get_representation(ARV_GC_FLOAT(n));
            else
                return VUVO_ERR_TYPE;
            // Aravis numbers them as GenICam does; a node that names none is a pure number.
            return stored(out, r == ARV_GC_REPRESENTATION_UNDEFINED ? int32_t(ARV_GC_REPRESENTATION_PURE_NUMBER)
                                                                    : int32_t(r));
        });
    }

    // A `which` of 0 asks for the minimum, 1 for the maximum and any other number for the
    // increment. They are asked for at each call because GenICam lets them depend on other
    // features.
    int32_t intRange(VuvoNode node, int which, int64_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_INTEGER, [&](ArvGcNode *n) {
            return fetched(out, [&](GError **error) {
                return which == 0 ? arv_gc_integer_get_min(ARV_GC_INTEGER(n), error)
                       : which == 1 ? arv_gc_integer_get_max(ARV_GC_INTEGER(n), error)
                                    : arv_gc_integer_get_inc(ARV_GC_INTEGER(n), error);
            });
        });
    }

    int32_t floatRange(VuvoNode node, int which, double *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_FLOAT, [&](ArvGcNode *n) {
            return fetched(out, [&](GError **error) {
                // The increment goes through floatInc, so that a float without one answers 0, in
                // agreement with floatHasInc.
                if (which == 2)
                    return floatInc(n, error);
                return which == 0 ? arv_gc_float_get_min(ARV_GC_FLOAT(n), error) : arv_gc_float_get_max(ARV_GC_FLOAT(n), error);
            });
        });
    }

    int32_t floatHasInc(VuvoNode node, uint8_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_FLOAT, [&](ArvGcNode *n) {
            // A failed read of the increment is reported as VUVO_ERR_IO by fetched and is not
            // mistaken for a float without an increment.
            return fetched(out, [&](GError **error) { return uint8_t(floatInc(n, error) > 0 ? 1 : 0); });
        });
    }

    // Serves integers, booleans and enumerations, with `type` choosing the Aravis call. onNode has
    // compared it with the node's own type by then, so the casts match. A boolean reads as 0 or 1,
    // an enumeration as the number of its current entry.
    int32_t readInt(VuvoNode node, int32_t type, int64_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, type, vuvoReadable, [&](ArvGcNode *n) {
            return fetched(out, [&](GError **error) -> int64_t {
                if (type == VUVO_NODE_BOOLEAN)
                    return arv_gc_boolean_get_value(ARV_GC_BOOLEAN(n), error) ? 1 : 0;
                if (type == VUVO_NODE_ENUMERATION)
                    return arv_gc_enumeration_get_int_value(ARV_GC_ENUMERATION(n), error);
                return arv_gc_integer_get_value(ARV_GC_INTEGER(n), error);
            });
        });
    }

    int32_t readFloat(VuvoNode node, double *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_FLOAT, vuvoReadable, [&](ArvGcNode *n) {
            return fetched(out, [&](GError **error) { return arv_gc_float_get_value(ARV_GC_FLOAT(n), error); });
        });
    }

    int32_t readString(VuvoNode node, char *out, uint32_t *capacity) override
    {
        if (!capacity)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_STRING, vuvoReadable, [&](ArvGcNode *n) -> int32_t {
            Error e;
            // The string belongs to the Aravis node, so it is copied out while the lock is still
            // held.
            const char *v = arv_gc_string_get_value(ARV_GC_STRING(n), e.out());
            if (!e.ok())
                return VUVO_ERR_IO;
            return copyText(v, out, *capacity);
        });
    }

    // Integers and enumerations are checked before anything is sent, so an unfit value gives
    // VUVO_ERR_RANGE and a failed exchange VUVO_ERR_IO. With a minimum of -5 and an increment of
    // 3, the value 4 passes because its distance 9 divides by 3, while 5 is refused because 10
    // leaves 1. Booleans need no check: any number but 0 writes true.
    int32_t writeInt(VuvoNode node, int32_t type, int64_t value) override
    {
        return onNode(node, type, vuvoWritable, [&](ArvGcNode *n) -> int32_t {
            if (type == VUVO_NODE_INTEGER) {
                Error e;
                const int64_t min = arv_gc_integer_get_min(ARV_GC_INTEGER(n), e.out());
                // Once a read has failed, the later ones are skipped, since GLib must not be
                // handed a pointer that already holds an error. The zeros are not used then, as
                // the test below returns first.
                const int64_t max = e.ok() ? arv_gc_integer_get_max(ARV_GC_INTEGER(n), e.out()) : 0;
                const int64_t inc = e.ok() ? arv_gc_integer_get_inc(ARV_GC_INTEGER(n), e.out()) : 0;
                if (!e.ok())
                    return VUVO_ERR_IO;
                // The grid is counted from the minimum, in unsigned arithmetic: the span may exceed
                // what a signed 64-bit number holds.
                if (value < min || value > max || (inc > 1 && (uint64_t(value) - uint64_t(min)) % uint64_t(inc) != 0))
                    return VUVO_ERR_RANGE;
            } else if (type == VUVO_NODE_ENUMERATION && !entryTaken(n, value)) {
                // No implemented and available entry was found to carry this number.
                return VUVO_ERR_RANGE;
            }
            return controlled([&](GError **error) {
                if (type == VUVO_NODE_BOOLEAN)
                    arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), value != 0, error);
                else if (type == VUVO_NODE_ENUMERATION)
                    arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(n), value, error);
                else
                    arv_gc_integer_set_value(ARV_GC_INTEGER(n), value, error);
            });
        });
    }

    int32_t writeFloat(VuvoNode node, double value) override
    {
        return onNode(node, VUVO_NODE_FLOAT, vuvoWritable, [&](ArvGcNode *n) -> int32_t {
            Error e;
            // The limits are read again for each write, as another feature may have moved them
            // since the last one.
            const double min = arv_gc_float_get_min(ARV_GC_FLOAT(n), e.out());
            const double max = e.ok() ? arv_gc_float_get_max(ARV_GC_FLOAT(n), e.out()) : 0;
            if (!e.ok())
                return VUVO_ERR_IO;
            // The test is negated on purpose: comparisons with NaN are false, so asking whether
            // the value lies outside the limits would let NaN through.
            if (!(value >= min && value <= max))   // NaN too
                return VUVO_ERR_RANGE;
            return controlled([&](GError **error) { arv_gc_float_set_value(ARV_GC_FLOAT(n), value, error); });
        });
    }

    int32_t writeString(VuvoNode node, const char *value) override
    {
        if (!value)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_STRING, vuvoWritable, [&](ArvGcNode *n) -> int32_t {
            Error e;
            const int64_t maxLength = arv_gc_string_get_max_length(ARV_GC_STRING(n), e.out());
            // The length is counted in bytes. A maximum that cannot be read, or is 0, sets no
            // limit here, and the write itself then decides.
            if (e.ok() && maxLength > 0 && int64_t(std::strlen(value)) > maxLength)
                return VUVO_ERR_RANGE;
            return controlled([&](GError **error) { arv_gc_string_set_value(ARV_GC_STRING(n), value, error); });
        });
    }

    // Nothing here waits for the command to finish: VUVO_OK means that Aravis could send it.
    int32_t execute(VuvoNode node) override
    {
        return onNode(node, VUVO_NODE_COMMAND, vuvoWritable, [&](ArvGcNode *n) {
            return controlled([&](GError **error) { arv_gc_command_execute(ARV_GC_COMMAND(n), error); });
        });
    }

    int32_t entryCount(VuvoNode node, uint32_t *count) override
    {
        if (!count)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_ENUMERATION,
                      [&](ArvGcNode *n) { return stored(count, uint32_t(entries(n).size())); });
    }

    // The index counts the implemented entries. If the second of three entries is not implemented,
    // index 1 gives the third.
    int32_t entryByIndex(VuvoNode node, uint32_t index, VuvoNode *entry) override
    {
        if (!entry)
            return VUVO_ERR_ARGUMENT;
        return onNode(node, VUVO_NODE_ENUMERATION, [&](ArvGcNode *n) { return handleAt(entries(n), index, entry); });
    }

    int32_t entryValue(VuvoNode entry, int64_t *out) override
    {
        if (!out)
            return VUVO_ERR_ARGUMENT;
        return onNode(entry, VUVO_NODE_ENTRY, [&](ArvGcNode *n) {
            return fetched(out, [&](GError **error) { return arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(n), error); });
        });
    }

    int32_t entryName(VuvoNode entry, char *out, uint32_t *capacity) override
    {
        if (!capacity)
            return VUVO_ERR_ARGUMENT;
        return onNode(entry, VUVO_NODE_ENTRY, [&](ArvGcNode *n) {
            return copyText(arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(n)), out, *capacity);
        });
    }

    // Reads a string by name without giving out a handle. A missing node, another type, no read
    // access and a failed read all give an empty string, so a caller cannot tell them from an
    // empty value.
    std::string stringValue(const char *nodeName) override
    {
        std::lock_guard lock(m_mutex);
        ArvGcNode *n = arv_gc_get_node(m_gc, nodeName);
        if (!n || typeOf(n) != VUVO_NODE_STRING)
            return {};
        int32_t a = 0;
        if (accessOf(n, &a) != VUVO_OK || !vuvoReadable(a))
            return {};
        Error e;
        const char *v = arv_gc_string_get_value(ARV_GC_STRING(n), e.out());
        return e.ok() && v ? std::string(v) : std::string();
    }

    // 0 means that no size is known, either because the camera is not a GigE Vision one or because
    // the read failed.
    uint32_t maxPacketSize() override
    {
        std::lock_guard lock(m_mutex);
        if (!ARV_IS_GV_DEVICE(m_device))
            return 0;
        Error e;
        const guint size = arv_gv_device_get_packet_size(ARV_GV_DEVICE(m_device), e.out());
        return e.ok() ? uint32_t(size) : 0;
    }

    std::string protocol() const override { return m_protocol; }

private:
    // Handles are indexes + 1 into the nodes handed out so far; any other number fails.
    ArvGcNode *find(VuvoNode node) const { return node == 0 || node > m_nodes.size() ? nullptr : m_nodes[node - 1]; }

    // Gives a node the same handle each time. The first node handed out sits at index 0 and
    // becomes handle 1, the next becomes 2. Nothing is removed, so a handle stays good as long as
    // this object. m_handles is the way back from node to handle and must grow together with
    // m_nodes.
    VuvoNode handleOf(ArvGcNode *node)
    {
        const auto it = m_handles.find(node);
        if (it != m_handles.end())
            return it->second;
        m_nodes.push_back(node);
        m_handles.emplace(node, m_nodes.size());
        return m_nodes.size();
    }

    // Aravis lists a category's features by name, so each one is looked up. Names without a node,
    // or whose node is not a feature, are dropped here, and therefore from both childCount and
    // childByIndex.
    std::vector<ArvGcNode *> features(ArvGcNode *category) const
    {
        std::vector<ArvGcNode *> list;
        for (const GSList *l = arv_gc_category_get_features(ARV_GC_CATEGORY(category)); l; l = l->next) {
            ArvGcNode *n = arv_gc_get_node(m_gc, static_cast<const char *>(l->data));
            if (n && ARV_IS_GC_FEATURE_NODE(n))
                list.push_back(n);
        }
        return list;
    }

    // The entries the camera implements.
    std::vector<ArvGcNode *> entries(ArvGcNode *enumeration) const
    {
        std::vector<ArvGcNode *> list;
        // The list and its nodes stay Aravis's property and are not freed. An entry whose state
        // cannot be read is left out like one that is not implemented.
        for (const GSList *l = arv_gc_enumeration_get_entries(ARV_GC_ENUMERATION(enumeration)); l; l = l->next) {
            ArvGcNode *n = static_cast<ArvGcNode *>(l->data);
            Error e;
            if (ARV_IS_GC_ENUM_ENTRY(n) && arv_gc_feature_node_is_implemented(ARV_GC_FEATURE_NODE(n), e.out()) && e.ok())
                list.push_back(n);
        }
        return list;
    }

    // Whether an available entry carries the value.
    bool entryTaken(ArvGcNode *enumeration, int64_t value) const
    {
        for (ArvGcNode *n : entries(enumeration)) {
            // Each entry gets its own Error, so that one unreadable entry does not end the search.
            Error e;
            const int64_t v = arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(n), e.out());
            if (e.ok() && v == value && arv_gc_feature_node_is_available(ARV_GC_FEATURE_NODE(n), e.out()) && e.ok())
                return true;
        }
        return false;
    }

    // Not implemented 0, not available 1, write-only 2, read-only (or locked) 3, read-write 4.
    int32_t accessOf(ArvGcNode *node, int32_t *out) const
    {
        // The questions go from implemented to available to locked, and the first no decides.
        // Aravis also answers false when the read fails, so the error is looked at before a false
        // is taken as a no.
        ArvGcFeatureNode *f = ARV_GC_FEATURE_NODE(node);
        Error e;
        if (!arv_gc_feature_node_is_implemented(f, e.out())) {
            if (!e.ok())
                return VUVO_ERR_IO;
            *out = VUVO_ACCESS_NI;
            return VUVO_OK;
        }
        if (!arv_gc_feature_node_is_available(f, e.out())) {
            if (!e.ok())
                return VUVO_ERR_IO;
            *out = VUVO_ACCESS_NA;
            return VUVO_OK;
        }
        const bool locked = arv_gc_feature_node_is_locked(f, e.out());
        if (!e.ok())
            return VUVO_ERR_IO;
        // A lock turns read-write into read-only. Modes other than write-only and read-write are
        // reported as read-only.
        switch (arv_gc_feature_node_get_actual_access_mode(f)) {
        case ARV_GC_ACCESS_MODE_WO: *out = VUVO_ACCESS_WO; break;
        case ARV_GC_ACCESS_MODE_RW: *out = locked ? VUVO_ACCESS_RO : VUVO_ACCESS_RW; break;
        default: *out = VUVO_ACCESS_RO; break;
        }
        return VUVO_OK;
    }

    // The type is compared first because that needs no exchange with the camera, while accessOf
    // may. A failure of accessOf is passed on, so a camera that does not answer gives VUVO_ERR_IO
    // and not VUVO_ERR_ACCESS.
    int32_t checkAccess(ArvGcNode *node, int32_t type, bool (*allowed)(int32_t)) const
    {
        if (typeOf(node) != type)
            return VUVO_ERR_TYPE;
        int32_t a = 0;
        if (const int32_t r = accessOf(node, &a))
            return r;
        return allowed(a) ? VUVO_OK : VUVO_ERR_ACCESS;
    }

    // A float's increment, 0 when it has none (Aravis answers the smallest double then).
    static double floatInc(ArvGcNode *node, GError **error)
    {
        // The comparison is strict, so DBL_MIN itself becomes 0, as do negative numbers,
        // infinities and NaN. After a failed read the number has no meaning; both callers run
        // inside fetched, which then drops it.
        const double inc = arv_gc_float_get_inc(ARV_GC_FLOAT(node), error);
        return std::isfinite(inc) && inc > DBL_MIN ? inc : 0.0;
    }

    // Runs `use` on the node under the lock, or fails for a handle we never gave out.
    template<class Use>
    int32_t onNode(VuvoNode node, Use use)
    {
        // The lock is held until `use` returns, so the lookup, the checks and the Aravis calls are
        // one step. The mutex is not recursive: `use` has to work with the private helpers,
        // because a public method that locks would deadlock.
        std::lock_guard lock(m_mutex);
        ArvGcNode *n = find(node);
        if (!n)
            return VUVO_ERR_HANDLE;
        return use(n);
    }

    // The same for a node that must be of the given type.
    template<class Use>
    int32_t onNode(VuvoNode node, int32_t type, Use use)
    {
        return onNode(node, [&](ArvGcNode *n) -> int32_t { return typeOf(n) == type ? use(n) : VUVO_ERR_TYPE; });
    }

    // The same for a node of the given type whose access `allowed` (readable, writable) accepts.
    template<class Use>
    int32_t onNode(VuvoNode node, int32_t type, bool (*allowed)(int32_t), Use use)
    {
        // The checks run inside the inner lambda so that they share the lock with `use`. Another
        // call on this object therefore cannot change the access between the check and the write.
        return onNode(node, [&](ArvGcNode *n) -> int32_t {
            if (const int32_t r = checkAccess(n, type, allowed))
                return r;
            return use(n);
        });
    }

    template<class T, class V>
    static int32_t stored(T *out, V value)
    {
        *out = value;
        return VUVO_OK;
    }

    // Stores what `get` reads from the camera; `out` is left alone when the read fails.
    template<class T, class Get>
    static int32_t fetched(T *out, Get get)
    {
        Error e;
        // Kept in a local first: what Aravis returns along with an error is not a reading. T comes
        // from `out`, so the result is converted to the caller's type here.
        const T v = get(e.out());
        if (!e.ok())
            return VUVO_ERR_IO;
        return stored(out, v);
    }

    // The handle of a list's node at the index.
    int32_t handleAt(const std::vector<ArvGcNode *> &list, uint32_t index, VuvoNode *out)
    {
        // An empty list refuses every index, and a refused index creates no handle.
        if (index >= list.size())
            return VUVO_ERR_ARGUMENT;
        return stored(out, handleOf(list[index]));
    }

    // Runs a write with the control privilege of a GigE Vision camera taken for it, when no other
    // program holds it, and given back afterwards.
    template<class Write>
    int32_t controlled(Write write)
    {
        // Null for USB3 Vision and fake cameras, which have no control privilege; the write then
        // runs directly.
        ArvGvDevice *gv = ARV_IS_GV_DEVICE(m_device) ? ARV_GV_DEVICE(m_device) : nullptr;
        // True when this very call took the privilege, so one that was held before is not given
        // away below. If it cannot be taken, the write is tried all the same and its own error
        // decides the answer.
        const bool took = gv && !arv_gv_device_is_controller(gv) && arv_gv_device_take_control(gv, nullptr);
        Error e;
        write(e.out());
        // Runs after a failed write too, or the camera would stay closed to other programs. A
        // failure to leave is ignored and does not change the result of the write.
        if (took)
            arv_gv_device_leave_control(gv, nullptr);
        return e.ok() ? VUVO_OK : VUVO_ERR_IO;
    }

    std::mutex m_mutex;
    ArvDevice *m_device;
    ArvGc *m_gc;
    std::string m_protocol;
    std::vector<ArvGcNode *> m_nodes;
    std::unordered_map<ArvGcNode *, VuvoNode> m_handles;
};

// The local address a unicast to the device leaves from. A datagram socket's connect sends
// nothing.
GInetAddress *localAddressFor(GInetAddress *device)
{
    // Connecting a UDP socket makes the system choose a route and with it a local address, which
    // is then read back. The result is a reference the caller must release, or null if the socket,
    // the connect or the query fails.
    GSocket *socket = g_socket_new(g_inet_address_get_family(device), G_SOCKET_TYPE_DATAGRAM,
                                   G_SOCKET_PROTOCOL_UDP, nullptr);
    if (!socket)
        return nullptr;
    GInetAddress *local = nullptr;
    GSocketAddress *remote = g_inet_socket_address_new(device, 3956);
    if (g_socket_connect(socket, remote, nullptr, nullptr)) {
        if (GSocketAddress *mine = g_socket_get_local_address(socket, nullptr)) {
            // The address belongs to the socket address `mine`, so it needs a reference of its own
            // before `mine` is released.
            local = G_INET_ADDRESS(g_object_ref(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(mine))));
            g_object_unref(mine);
        }
    }
    g_object_unref(remote);
    g_object_unref(socket);
    return local;
}

// Compares the whole id with the list the interface holds now. It does not refresh that list, so a
// caller who wants current devices updates it first.
bool listed(ArvInterface *iface, const std::string &id)
{
    for (unsigned int i = 0; i < arv_interface_get_n_devices(iface); ++i)
        if (const char *listedId = arv_interface_get_device_id(iface, i); listedId && id == listedId)
            return true;
    return false;
}

} // namespace

namespace aravisbackend {

// Needs a non-null `result`, which starts as VUVO_ERR_NOT_FOUND and becomes VUVO_ERR_IO when
// Aravis reports an error or the device has no description. The lock is held throughout, so a
// listing cannot change the device lists between finding an id and opening it.
std::shared_ptr<VuvoDevice> open(const std::string &id, int32_t *result)
{
    *result = VUVO_ERR_NOT_FOUND;
    if (id.empty())
        return nullptr;
    std::lock_guard lock(interfacesMutex);
    ArvDevice *device = nullptr;
    std::string protocol;
    Error e;
    // Text that is not a numeric address gives null here and goes on to the interface lists. An
    // address that does parse is not looked up in them, even when opening it fails.
    if (GInetAddress *address = g_inet_address_new_from_string(id.c_str())) {
        if (GInetAddress *local = localAddressFor(address)) {
            device = arv_gv_device_new(local, address, e.out());
            g_object_unref(local);
        }
        g_object_unref(address);
        protocol = "GigEVision";
    } else {
        ArvInterface *fake = arv_fake_interface_get_instance();
        arv_interface_update_device_list(fake);
        if (listed(fake, id)) {
            device = arv_interface_open_device(fake, id.c_str(), e.out());
            protocol = "Fake";
        } else {
            ArvInterface *usb = arv_uv_interface_get_instance();
            // This looks at the local USB bus. The same call on the GigE interface would broadcast
            // on the network, so it is not made for that one.
            arv_interface_update_device_list(usb);
            ArvInterface *gige = arv_gv_interface_get_instance();
            if (listed(usb, id)) {
                device = arv_interface_open_device(usb, id.c_str(), e.out());
                protocol = "USB3Vision";
            } else if (listed(gige, id)) {   // found by the last listing: no new discovery
                device = arv_interface_open_device(gige, id.c_str(), e.out());
                protocol = "GigEVision";
            }
        }
    }
    // Without an error the id matched nothing, or no local address was found for it, and
    // VUVO_ERR_NOT_FOUND stands.
    if (!device) {
        if (!e.ok())
            *result = VUVO_ERR_IO;
        return nullptr;
    }
    // Every node comes from this description, so a device without one is of no use here. No
    // AravisCamera owns the device yet, so its reference is released by hand.
    if (!arv_device_get_genicam(device)) {
        g_object_unref(device);
        *result = VUVO_ERR_IO;
        return nullptr;
    }
    *result = VUVO_OK;
    return std::make_shared<AravisCamera>(device, protocol);
}

// Also fills the GigE Vision list that open searches: a camera of that kind can be opened by its
// id after a listing has found it. The text is empty when there are no devices.
std::string listDevices()
{
    std::lock_guard lock(interfacesMutex);
    arv_update_device_list();
    std::string ids;
    for (unsigned int i = 0; i < arv_get_n_devices(); ++i)
        if (const char *id = arv_get_device_id(i))
            ids += std::string("arv:") + id + "\n";
    return ids;
}

std::string version()
{
    return "Aravis " + std::to_string(arv_get_major_version()) + "." + std::to_string(arv_get_minor_version()) + "."
           + std::to_string(arv_get_micro_version());
}

} // namespace aravisbackend
