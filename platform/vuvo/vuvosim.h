#pragma once

// What tests and test hosts do to a simulated camera beyond the SDK: read the log of writes,
// make calls fail on demand, change values as if the device changed them itself.

#include "vuvo.h"

#include <string>
#include <vector>

namespace vuvosim {

struct WriteRecord
{
    std::string node;
    std::string value;   // decimal integer, %.17g float, 0/1, the text, or "execute"
    int32_t result = 0;
};

// Read covers values, ranges and a node's type, name, access, visibility and texts; Child the
// child and entry lookups; Lookup the search by name.
enum class Fault { Write, Read, Child, Lookup };

VUVO_API std::vector<WriteRecord> writeLog(VuvoCamera cam);
VUVO_API void clearWriteLog(VuvoCamera cam);
// Makes every call of that kind fail on the named node (every node when empty) until cleared.
VUVO_API bool injectFault(VuvoCamera cam, Fault fault, const std::string &node = {});
VUVO_API void clearFaults(VuvoCamera cam);
VUVO_API void failSystemInfo(bool fail);
// Sets a value without the device's checks and without logging: a change made behind the host.
VUVO_API bool setValue(VuvoCamera cam, const std::string &node, const std::string &value);
VUVO_API bool isRunning(VuvoCamera cam);
VUVO_API void setRunning(VuvoCamera cam, bool running);

} // namespace vuvosim
