#pragma once

#include "simdescription.h"
#include "vuvo.h"
#include "vuvodevice.h"
#include "vuvosim.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A simulated GenICam camera. It refuses what a device refuses: reads of write-only and writes
// of read-only nodes, values out of range or off the increment's grid, enumeration values no
// entry carries, and changes of the stop-only nodes while acquisition runs. Node handles are
// indexes + 1 into the description's list; a node that the current format hides fails like an
// unknown one. Thread-safe.
class SimCamera : public VuvoDevice
{
public:
    explicit SimCamera(std::vector<SimNode> nodes);

    int32_t nodeByName(const char *name, VuvoNode *node) override;
    int32_t nodeType(VuvoNode node, int32_t *type) override;
    int32_t childCount(VuvoNode node, uint32_t *count) override;
    int32_t childByIndex(VuvoNode node, uint32_t index, VuvoNode *child) override;
    int32_t name(VuvoNode node, char *out, uint32_t capacity) override;
    int32_t access(VuvoNode node, int32_t *out) override;
    int32_t visibility(VuvoNode node, int32_t *out) override;
    int32_t text(VuvoNode node, int which, char *out, uint32_t *capacity) override;  // 0 tip, 1 description, 2 unit
    int32_t representation(VuvoNode node, int32_t *out) override;
    int32_t intRange(VuvoNode node, int which, int64_t *out) override;  // 0 min, 1 max, 2 inc
    int32_t floatRange(VuvoNode node, int which, double *out) override;
    int32_t floatHasInc(VuvoNode node, uint8_t *out) override;
    int32_t readInt(VuvoNode node, int32_t type, int64_t *out) override;  // integer, boolean, enumeration
    int32_t readFloat(VuvoNode node, double *out) override;
    int32_t readString(VuvoNode node, char *out, uint32_t *capacity) override;
    int32_t writeInt(VuvoNode node, int32_t type, int64_t value) override;
    int32_t writeFloat(VuvoNode node, double value) override;
    int32_t writeString(VuvoNode node, const char *value) override;
    int32_t execute(VuvoNode node) override;
    int32_t entryCount(VuvoNode node, uint32_t *count) override;
    int32_t entryByIndex(VuvoNode node, uint32_t index, VuvoNode *entry) override;
    int32_t entryValue(VuvoNode entry, int64_t *out) override;
    int32_t entryName(VuvoNode entry, char *out, uint32_t *capacity) override;

    std::string stringValue(const char *nodeName) override;

    std::vector<vuvosim::WriteRecord> writeLog();
    void clearWriteLog();
    void injectFault(vuvosim::Fault fault, const std::string &node);
    void clearFaults();
    bool setValue(const std::string &node, const std::string &value);
    bool isRunning();
    void setRunning(bool running);
    int32_t frame(int bitsPerPixel, uint32_t width, uint32_t height, uint32_t stride, unsigned char *buffer);
    void setBrightness(double c);

private:
    // What a read checks before it answers, in this order: the node's type, the fault when
    // faultFirst, readable access, then the fault.
    struct Query
    {
        std::optional<int32_t> type;   // none takes any type
        bool mustRead = false;
        std::optional<vuvosim::Fault> fault = vuvosim::Fault::Read;
        bool faultFirst = false;
    };
    // A call that reads a node: refuses a missing out-pointer, an unknown or hidden node and what
    // the query checks; otherwise answers under the lock.
    template <typename Answer>
    int32_t query(VuvoNode node, bool hasOut, const Query &checks, Answer answer);
    // A call that changes a node: refuses an unknown or hidden node, one of another type and
    // what checkWrite refuses (logged with text); otherwise apply changes it and logs.
    template <typename Apply>
    int32_t change(VuvoNode node, int32_t type, const std::string &text, Apply apply);
    const SimNode *present(VuvoNode node) const;   // null for unknown or hidden nodes
    bool presentIndex(size_t index) const;
    // The node's children that are shown, in order.
    const std::vector<size_t> &shownChildren(const SimNode &node) const;
    void workOutPresence() const;
    bool walkPresent(size_t index) const;
    bool faulty(vuvosim::Fault fault, const SimNode &node) const;
    int32_t checkWrite(const SimNode &node) const;
    int32_t logged(const SimNode &node, std::string value, int32_t result);
    size_t indexOf(const std::string &name) const;

    std::mutex m_mutex;
    std::vector<SimNode> m_nodes;
    std::vector<SimNode> m_defaults;
    std::vector<SimNode> m_userSet;
    std::unordered_map<std::string, size_t> m_byName;
    mutable std::vector<uint8_t> m_presence;   // per node, 1 when shown; worked out when needed
    mutable std::vector<std::vector<size_t>> m_shownChildren; // per node, with m_presence
    bool m_running = false;
    double m_brightness = 0.008;
    std::vector<vuvosim::WriteRecord> m_log;
    std::set<std::pair<vuvosim::Fault, std::string>> m_faults;
};
