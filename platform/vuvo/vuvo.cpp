/*
 * Turns the C camera calls into method calls on device objects, looked up by handle in a
 * process-wide registry. vuvoOpen picks the backend from the id's prefix, fills the caller's
 * record and registers the device under a fresh handle; vuvoClose takes it out again. In between,
 * a call resolves its handle through find(), which tries a per-thread memory before the locked
 * map, and holds shared ownership of the device until it returns. The functions in vuvosim and the
 * two vuvoSim calls take the same route, then narrow the device to the simulated kind.
 */
#include "vuvo.h"

#include "aravisdevice.h"
#include "simcamera.h"
#include "vuvosimframe.h"

#include <QFile>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// One registry of open cameras per process: the library is shared so that the host and the
// properties plug-in, which both link it, reach the same cameras through the same handles.
namespace {

std::mutex registryMutex;
// Built on first use, so it is ready even for a call made during static initialisation. The
// reference is handed out unlocked: hold registryMutex for as long as the map or an iterator into
// it is in use.
std::map<VuvoCamera, std::shared_ptr<VuvoDevice>> &registry()
{
    static std::map<VuvoCamera, std::shared_ptr<VuvoDevice>> cameras;
    return cameras;
}
// Handles start far from small numbers, so a stray 0, 1 or a pointer is never mistaken for one.
VuvoCamera nextHandle = 0x5675766f00000001ull;
std::atomic<bool> systemInfoFails{false};

// Each thread remembers the camera it reached last, so that the run of calls a window makes on
// one camera takes neither the registry's lock nor its search. Any close makes every thread look
// again: a closed handle fails at once, and the memory keeps no camera alive.
std::atomic<uint64_t> closings{0};
struct LastCamera
{
    VuvoCamera handle = 0;
    uint64_t closings = 0;
    std::weak_ptr<VuvoDevice> device;
};
thread_local LastCamera lastCamera;

std::shared_ptr<VuvoDevice> find(VuvoCamera cam)
{
    // Read before the search, not after. If a close raises the count from 5 to 6 while this thread
    // is searching, the entry is stored with 5, fails the comparison next time and is looked up
    // again. Reading it afterwards would store 6 and let a closed handle pass as current.
    const uint64_t seen = closings.load(std::memory_order_acquire);
    if (cam != 0 && lastCamera.handle == cam && lastCamera.closings == seen)
        if (std::shared_ptr<VuvoDevice> device = lastCamera.device.lock())
            return device;
    std::shared_ptr<VuvoDevice> device;
    {
        std::lock_guard lock(registryMutex);
        const auto it = registry().find(cam);
        if (it == registry().end())
            return nullptr;
        // The copy made under the lock gives the caller its own share, so a close on another
        // thread cannot destroy the device in the middle of a call.
        device = it->second;
    }
    lastCamera = {cam, seen, device};
    return device;
}

// The test API reaches simulated cameras only.
std::shared_ptr<SimCamera> findSim(VuvoCamera cam) { return std::dynamic_pointer_cast<SimCamera>(find(cam)); }

// How the open cameras other than simulated ones are reached, each once, in the order opened.
std::string openProtocols()
{
    std::lock_guard lock(registryMutex);
    std::string list;
    for (const auto &[handle, device] : registry()) {
        const std::string p = device->protocol();
        // Both sides are wrapped in separators so that only whole names match: with "GigE Vision"
        // in the list, a second such camera is skipped, while a protocol called just "GigE" would
        // still be added.
        if (!p.empty() && (", " + list + ", ").find(", " + p + ", ") == std::string::npos)
            list += (list.empty() ? "" : ", ") + p;
    }
    return list;
}

// Taking the array by reference keeps sizeof at 64; a plain pointer would give the pointer's size.
// At most 63 bytes are copied, so a 70-byte text loses its last 7 and the zeros from memset end
// it.
void copyField(char (&field)[64], const std::string &text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

} // namespace

// Expands to several statements ending in a return, so it has to be the whole body of a function
// whose handle parameter is called cam. The argument is pasted after the arrow and must be a call
// on VuvoDevice. The handle is checked first; judging nodes and pointers is left to the device.
#define WITH_CAMERA(call)                            \
    const std::shared_ptr<VuvoDevice> c = find(cam); \
    if (!c)                                          \
        return VUVO_ERR_HANDLE;                      \
    return c->call

extern "C" {

int32_t vuvoSystemInfo(VuvoSystemInfo *info)
{
    if (!info)
        return VUVO_ERR_ARGUMENT;
    // Set through vuvosim::failSystemInfo; the caller's structure is left untouched in this case.
    if (systemInfoFails)
        return VUVO_ERR_IO;
    std::memset(info, 0, sizeof *info);
    const std::string protocols = openProtocols();
    // Empty when no camera is open as well as when only simulated ones are, so the text can change
    // as cameras come and go.
    if (protocols.empty()) {
        std::strcpy(info->driver, "Optrix simulated camera driver 1.0");
    } else {
        const std::string driver = aravisbackend::version() + " (" + protocols + ")";
        // Copies at most 383 bytes; the memset above supplies the terminator.
        std::memcpy(info->driver, driver.data(), std::min(driver.size(), sizeof info->driver - 1));
    }
    std::strcpy(info->api, "Optrix camera API 1.0");
    return VUVO_OK;
}

// The scope node is not passed on: the device gets the name alone.
int32_t vuvoNodeByName(VuvoCamera cam, VuvoNode, const char *name, VuvoNode *node) { WITH_CAMERA(nodeByName(name, node)); }
int32_t vuvoNodeType(VuvoCamera cam, VuvoNode node, int32_t *type) { WITH_CAMERA(nodeType(node, type)); }
int32_t vuvoChildCount(VuvoCamera cam, VuvoNode node, uint32_t *count) { WITH_CAMERA(childCount(node, count)); }
int32_t vuvoChildByIndex(VuvoCamera cam, VuvoNode node, uint32_t index, VuvoNode *child) { WITH_CAMERA(childByIndex(node, index, child)); }
int32_t vuvoNodeName(VuvoCamera cam, VuvoNode node, char name[VUVO_NAME_SIZE]) { WITH_CAMERA(name(node, name, VUVO_NAME_SIZE)); }
int32_t vuvoNodeAccess(VuvoCamera cam, VuvoNode node, int32_t *access) { WITH_CAMERA(access(node, access)); }
int32_t vuvoNodeVisibility(VuvoCamera cam, VuvoNode node, int32_t *visibility) { WITH_CAMERA(visibility(node, visibility)); }
int32_t vuvoNodeToolTip(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity) { WITH_CAMERA(text(node, 0, text, capacity)); }
int32_t vuvoNodeDescription(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity) { WITH_CAMERA(text(node, 1, text, capacity)); }
int32_t vuvoNodeRepresentation(VuvoCamera cam, VuvoNode node, int32_t *representation) { WITH_CAMERA(representation(node, representation)); }
int32_t vuvoNodeUnit(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity) { WITH_CAMERA(text(node, 2, text, capacity)); }

int32_t vuvoIntMin(VuvoCamera cam, VuvoNode node, int64_t *value) { WITH_CAMERA(intRange(node, 0, value)); }
int32_t vuvoIntMax(VuvoCamera cam, VuvoNode node, int64_t *value) { WITH_CAMERA(intRange(node, 1, value)); }
int32_t vuvoIntInc(VuvoCamera cam, VuvoNode node, int64_t *value) { WITH_CAMERA(intRange(node, 2, value)); }
// Integers, booleans and enumerations share the device's readInt and writeInt; the type argument
// tells it which kind of node the caller expects.
int32_t vuvoIntWrite(VuvoCamera cam, VuvoNode node, int64_t value, uint8_t) { WITH_CAMERA(writeInt(node, VUVO_NODE_INTEGER, value)); }
int32_t vuvoIntRead(VuvoCamera cam, VuvoNode node, int64_t *value, uint8_t, uint8_t) { WITH_CAMERA(readInt(node, VUVO_NODE_INTEGER, value)); }

int32_t vuvoFloatMin(VuvoCamera cam, VuvoNode node, double *value) { WITH_CAMERA(floatRange(node, 0, value)); }
int32_t vuvoFloatMax(VuvoCamera cam, VuvoNode node, double *value) { WITH_CAMERA(floatRange(node, 1, value)); }
int32_t vuvoFloatHasInc(VuvoCamera cam, VuvoNode node, uint8_t *hasInc) { WITH_CAMERA(floatHasInc(node, hasInc)); }
int32_t vuvoFloatInc(VuvoCamera cam, VuvoNode node, double *value) { WITH_CAMERA(floatRange(node, 2, value)); }
int32_t vuvoFloatWrite(VuvoCamera cam, VuvoNode node, double value, uint8_t) { WITH_CAMERA(writeFloat(node, value)); }
int32_t vuvoFloatRead(VuvoCamera cam, VuvoNode node, double *value, uint8_t, uint8_t) { WITH_CAMERA(readFloat(node, value)); }

// Any non-zero byte is written as 1, so 5 and 1 have the same effect.
int32_t vuvoBoolWrite(VuvoCamera cam, VuvoNode node, uint8_t value, uint8_t) { WITH_CAMERA(writeInt(node, VUVO_NODE_BOOLEAN, value ? 1 : 0)); }
// Written out because the device delivers 64 bits and the caller supplies one byte: the value
// passes through a local and is reduced to 0 or 1. On failure the caller's byte keeps its old
// content.
int32_t vuvoBoolRead(VuvoCamera cam, VuvoNode node, uint8_t *value, uint8_t, uint8_t)
{
    if (!value)
        return VUVO_ERR_ARGUMENT;
    int64_t v = 0;
    const std::shared_ptr<VuvoDevice> c = find(cam);
    if (!c)
        return VUVO_ERR_HANDLE;
    const int32_t r = c->readInt(node, VUVO_NODE_BOOLEAN, &v);
    if (r == VUVO_OK)
        *value = v ? 1 : 0;
    return r;
}

int32_t vuvoEnumEntryCount(VuvoCamera cam, VuvoNode node, uint32_t *count) { WITH_CAMERA(entryCount(node, count)); }
int32_t vuvoEnumWriteInt(VuvoCamera cam, VuvoNode node, int64_t value, uint8_t) { WITH_CAMERA(writeInt(node, VUVO_NODE_ENUMERATION, value)); }
int32_t vuvoEnumReadInt(VuvoCamera cam, VuvoNode node, int64_t *value, uint8_t, uint8_t) { WITH_CAMERA(readInt(node, VUVO_NODE_ENUMERATION, value)); }
int32_t vuvoEnumEntryByIndex(VuvoCamera cam, VuvoNode node, uint32_t index, VuvoNode *entry) { WITH_CAMERA(entryByIndex(node, index, entry)); }
int32_t vuvoEntryIntValue(VuvoCamera cam, VuvoNode entry, int64_t *value) { WITH_CAMERA(entryValue(entry, value)); }
int32_t vuvoEntrySymbolic(VuvoCamera cam, VuvoNode entry, char *text, uint32_t *capacity) { WITH_CAMERA(entryName(entry, text, capacity)); }

int32_t vuvoCommandExecute(VuvoCamera cam, VuvoNode node, uint8_t) { WITH_CAMERA(execute(node)); }

int32_t vuvoStringWrite(VuvoCamera cam, VuvoNode node, const char *text, uint8_t) { WITH_CAMERA(writeString(node, text)); }
int32_t vuvoStringRead(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity, uint8_t, uint8_t) { WITH_CAMERA(readString(node, text, capacity)); }

int32_t vuvoOpen(const char *deviceId, CameraRecord *record)
{
    if (!deviceId || !record)
        return VUVO_ERR_ARGUMENT;
    const std::string id = deviceId;
    std::shared_ptr<VuvoDevice> camera;
    // rfind with position 0 can match only at the start, which makes it a prefix test. The four
    // characters are then cut off: "arv:Fake_1" reaches the backend as "Fake_1".
    if (id.rfind("arv:", 0) == 0) {
        int32_t result = VUVO_OK;
        camera = aravisbackend::open(id.substr(4), &result);
        if (!camera)
            return result;
    } else if (id.rfind("sim:", 0) == 0) {
        std::string description = defaultSimDescription();
        if (id.size() > 4) {
            // A file that cannot be opened or exceeds 16 MiB (16 << 20 = 16777216 bytes) counts as
            // not found; one that is read but cannot be parsed gives VUVO_ERR_ARGUMENT below.
            QFile file(QString::fromLocal8Bit(id.substr(4)));
            // A description is small; a larger file is not one.
            if (!file.open(QIODevice::ReadOnly) || file.size() > (16 << 20))
                return VUVO_ERR_NOT_FOUND;
            description = file.readAll().toStdString();
        }
        std::vector<SimNode> nodes;
        if (!readSimDescription(description, nodes))
            return VUVO_ERR_ARGUMENT;
        camera = std::make_shared<SimCamera>(std::move(nodes));
    } else {
        return VUVO_ERR_NOT_FOUND;
    }

    // The record is first touched here, so a failed open leaves it as it was. The texts are read
    // before the lock is taken, so a slow device does not hold up calls on other cameras.
    std::memset(record, 0, sizeof *record);
    copyField(record->manufacturer, camera->stringValue("DeviceVendorName"));
    copyField(record->model, camera->stringValue("DeviceModelName"));
    copyField(record->serialNumber, camera->stringValue("DeviceSerialNumber"));
    copyField(record->userName, camera->stringValue("DeviceUserID"));
    copyField(record->family, camera->stringValue("DeviceFamilyName"));
    copyField(record->deviceVersion, camera->stringValue("DeviceVersion"));
    copyField(record->manufacturerInfo, camera->stringValue("DeviceManufacturerInfo"));
    record->adaptorVendorId = camera->adaptorVendorId();
    record->adaptorDeviceId = camera->adaptorDeviceId();
    record->adapterMaxPacketSize = camera->maxPacketSize();

    std::lock_guard lock(registryMutex);
    // The lock guards the counter too. It only counts up, so a closed camera's handle is not given
    // to a later one, and the map's key order is the order of opening.
    record->handle = nextHandle++;
    registry().emplace(record->handle, std::move(camera));
    return VUVO_OK;
}

int32_t vuvoClose(VuvoCamera cam)
{
    std::shared_ptr<VuvoDevice> closed;   // let go of outside the lock: a device may take time to close
    {
        std::lock_guard lock(registryMutex);
        const auto it = registry().find(cam);
        if (it == registry().end())
            return VUVO_ERR_HANDLE;
        // Moving the pointer out first keeps erase from destroying the device under the lock. It
        // goes when this function returns, or later if a call on another thread still holds it.
        closed = std::move(it->second);
        registry().erase(it);
    }
    // Must follow the erase. Raised earlier, another thread could read the new count, still find
    // the entry and remember the closed camera as current.
    closings.fetch_add(1, std::memory_order_release);
    return VUVO_OK;
}

int32_t vuvoListDevices(char *ids, uint32_t *capacity, uint32_t flags)
{
    if (!ids || !capacity || *capacity == 0)
        return VUVO_ERR_ARGUMENT;
    std::string list = "sim:\n";
    if (flags & VUVO_LIST_DISCOVER)
        list += aravisbackend::listDevices();
    // The check above rules out capacity 0, so the subtraction cannot wrap. A cut may fall inside
    // an id: capacity 4 yields "sim". The capacity itself is not updated.
    const size_t n = std::min<size_t>(list.size(), *capacity - 1);
    std::memcpy(ids, list.data(), n);
    ids[n] = '\0';
    return VUVO_OK;
}

} // extern "C"

namespace vuvosim {

std::vector<WriteRecord> writeLog(VuvoCamera cam)
{
    const auto c = findSim(cam);
    return c ? c->writeLog() : std::vector<WriteRecord>();
}

void clearWriteLog(VuvoCamera cam)
{
    if (const auto c = findSim(cam))
        c->clearWriteLog();
}

// True means the handle belongs to a simulated camera; it does not tell whether the node exists.
bool injectFault(VuvoCamera cam, Fault fault, const std::string &node)
{
    const auto c = findSim(cam);
    if (c)
        c->injectFault(fault, node);
    return c != nullptr;
}

void clearFaults(VuvoCamera cam)
{
    if (const auto c = findSim(cam))
        c->clearFaults();
}

// Applies to the whole process, not to one camera, and lasts until called with false.
void failSystemInfo(bool fail) { systemInfoFails = fail; }

// False covers both a handle that is not a simulated camera's and a value the camera refused.
bool setValue(VuvoCamera cam, const std::string &node, const std::string &value)
{
    const auto c = findSim(cam);
    return c && c->setValue(node, value);
}

bool isRunning(VuvoCamera cam)
{
    const auto c = findSim(cam);
    return c && c->isRunning();
}

void setRunning(VuvoCamera cam, bool running)
{
    if (const auto c = findSim(cam))
        c->setRunning(running);
}

} // namespace vuvosim

int32_t vuvoSimFrame(VuvoCamera cam, int bitsPerPixel, uint32_t width, uint32_t height, uint32_t stride,
                     unsigned char *buffer)
{
    // An open camera that is not simulated also ends in VUVO_ERR_HANDLE, since the cast in findSim
    // gives null for it.
    const auto c = findSim(cam);
    return c ? c->frame(bitsPerPixel, width, height, stride, buffer) : VUVO_ERR_HANDLE;
}

int32_t vuvoSimSetBrightness(VuvoCamera cam, double c)
{
    const auto camera = findSim(cam);
    if (!camera)
        return VUVO_ERR_HANDLE;
    camera->setBrightness(c);
    return VUVO_OK;
}
