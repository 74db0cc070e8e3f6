#pragma once

#include "vuvo.h"

#include <string>

// One open camera behind the SDK's handle: the simulated camera or a camera reached through
// Aravis. Each call answers as the matching SDK function does (VUVO_OK or an error); node
// handles are the device's own and fail on any other device. Implementations are thread-safe.
class VuvoDevice
{
public:
    virtual ~VuvoDevice() = default;

    virtual int32_t nodeByName(const char *name, VuvoNode *node) = 0;
    virtual int32_t nodeType(VuvoNode node, int32_t *type) = 0;
    virtual int32_t childCount(VuvoNode node, uint32_t *count) = 0;
    virtual int32_t childByIndex(VuvoNode node, uint32_t index, VuvoNode *child) = 0;
    virtual int32_t name(VuvoNode node, char *out, uint32_t capacity) = 0;
    virtual int32_t access(VuvoNode node, int32_t *out) = 0;
    virtual int32_t visibility(VuvoNode node, int32_t *out) = 0;
    virtual int32_t text(VuvoNode node, int which, char *out, uint32_t *capacity) = 0;  // 0 tip, 1 description, 2 unit
    virtual int32_t representation(VuvoNode node, int32_t *out) = 0;
    virtual int32_t intRange(VuvoNode node, int which, int64_t *out) = 0;  // 0 min, 1 max, 2 inc
    virtual int32_t floatRange(VuvoNode node, int which, double *out) = 0;
    virtual int32_t floatHasInc(VuvoNode node, uint8_t *out) = 0;
    virtual int32_t readInt(VuvoNode node, int32_t type, int64_t *out) = 0;  // integer, boolean, enumeration
    virtual int32_t readFloat(VuvoNode node, double *out) = 0;
    virtual int32_t readString(VuvoNode node, char *out, uint32_t *capacity) = 0;
    virtual int32_t writeInt(VuvoNode node, int32_t type, int64_t value) = 0;
    virtual int32_t writeFloat(VuvoNode node, double value) = 0;
    virtual int32_t writeString(VuvoNode node, const char *value) = 0;
    virtual int32_t execute(VuvoNode node) = 0;
    virtual int32_t entryCount(VuvoNode node, uint32_t *count) = 0;
    virtual int32_t entryByIndex(VuvoNode node, uint32_t index, VuvoNode *entry) = 0;
    virtual int32_t entryValue(VuvoNode entry, int64_t *out) = 0;
    virtual int32_t entryName(VuvoNode entry, char *out, uint32_t *capacity) = 0;

    // The text of a string node, empty when there is none: the camera record's texts.
    virtual std::string stringValue(const char *nodeName) = 0;
    // The camera record's numbers; 0 where the device has none.
    virtual uint32_t adaptorVendorId() { return 0; }
    virtual uint32_t adaptorDeviceId() { return 0; }
    virtual uint32_t maxPacketSize() { return 0; }
    // How the device is reached, for the system information ("GigE Vision", ...); empty for the
    // simulated camera.
    virtual std::string protocol() const { return {}; }
};
