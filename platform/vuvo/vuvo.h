#ifndef OPTRIX_VUVO_H
#define OPTRIX_VUVO_H

/* The camera SDK: a GenICam node tree behind a plain C interface. Every call but
   vuvoSystemInfo takes the camera handle first, then a node handle (0 for none). Results are
   0 on success, non-zero on failure; an unknown or closed camera handle, or a node handle the
   camera did not hand out, fails every call. Texts are zero-terminated ASCII; a capacity is
   passed by address, and a text that does not fit is cut and terminated.

   Camera ids: "sim:" opens the simulated camera with its built-in description, "sim:<path>" one
   described by that file; "arv:<address>" the GigE Vision camera at that numeric address and
   "arv:<id>" the camera Aravis names so (its fake camera "Fake_1", a USB3 Vision camera, or a
   GigE Vision camera found by the last listing). Opening never searches the network. */

#include "camerarecord.h"

#include <stdint.h>

#if defined(OPTRIX_VUVO_BUILD)
#define VUVO_API __attribute__((visibility("default")))
#else
#define VUVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t VuvoCamera;
typedef uintptr_t VuvoNode;

enum {
    VUVO_NAME_SIZE = 64,
    VUVO_TEXT_SIZE = 1024,
    VUVO_ENTRY_NAME_SIZE = 256,
    VUVO_SYSTEM_INFO_SIZE = 496,
};

enum {
    VUVO_OK = 0,
    VUVO_ERR_HANDLE = 1,     /* unknown camera or node */
    VUVO_ERR_ARGUMENT = 2,   /* null pointer, bad index, capacity 0 */
    VUVO_ERR_TYPE = 3,       /* the node is not of that type */
    VUVO_ERR_ACCESS = 4,     /* not readable or not writable */
    VUVO_ERR_RANGE = 5,      /* out of range, off the increment's grid, no such entry */
    VUVO_ERR_BUSY = 6,       /* may change only while acquisition is stopped */
    VUVO_ERR_IO = 7,         /* the device did not answer */
    VUVO_ERR_NOT_FOUND = 8,
};

/* Node types, access modes and visibilities as GenICam names them. */
enum {
    VUVO_NODE_VALUE = 0, VUVO_NODE_BASE, VUVO_NODE_INTEGER, VUVO_NODE_BOOLEAN, VUVO_NODE_COMMAND,
    VUVO_NODE_FLOAT, VUVO_NODE_STRING, VUVO_NODE_REGISTER, VUVO_NODE_CATEGORY,
    VUVO_NODE_ENUMERATION, VUVO_NODE_ENTRY, VUVO_NODE_PORT, VUVO_NODE_UNKNOWN
};
enum { VUVO_ACCESS_NI = 0, VUVO_ACCESS_NA = 1, VUVO_ACCESS_WO = 2, VUVO_ACCESS_RO = 3, VUVO_ACCESS_RW = 4 };

/* System information: the driver text at byte 0, the API text at byte 384. */
typedef struct VuvoSystemInfo {
    char driver[384];
    char api[112];
} VuvoSystemInfo;

VUVO_API int32_t vuvoSystemInfo(VuvoSystemInfo *info);

VUVO_API int32_t vuvoNodeByName(VuvoCamera cam, VuvoNode scope, const char *name, VuvoNode *node);
VUVO_API int32_t vuvoNodeType(VuvoCamera cam, VuvoNode node, int32_t *type);
VUVO_API int32_t vuvoChildCount(VuvoCamera cam, VuvoNode node, uint32_t *count);
VUVO_API int32_t vuvoChildByIndex(VuvoCamera cam, VuvoNode node, uint32_t index, VuvoNode *child);
VUVO_API int32_t vuvoNodeName(VuvoCamera cam, VuvoNode node, char name[VUVO_NAME_SIZE]);
VUVO_API int32_t vuvoNodeAccess(VuvoCamera cam, VuvoNode node, int32_t *access);
VUVO_API int32_t vuvoNodeVisibility(VuvoCamera cam, VuvoNode node, int32_t *visibility);
VUVO_API int32_t vuvoNodeToolTip(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity);
VUVO_API int32_t vuvoNodeDescription(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity);
VUVO_API int32_t vuvoNodeRepresentation(VuvoCamera cam, VuvoNode node, int32_t *representation);
VUVO_API int32_t vuvoNodeUnit(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity);

VUVO_API int32_t vuvoIntMin(VuvoCamera cam, VuvoNode node, int64_t *value);
VUVO_API int32_t vuvoIntMax(VuvoCamera cam, VuvoNode node, int64_t *value);
VUVO_API int32_t vuvoIntInc(VuvoCamera cam, VuvoNode node, int64_t *value);
VUVO_API int32_t vuvoIntWrite(VuvoCamera cam, VuvoNode node, int64_t value, uint8_t verify);
VUVO_API int32_t vuvoIntRead(VuvoCamera cam, VuvoNode node, int64_t *value, uint8_t verify, uint8_t ignoreCache);

VUVO_API int32_t vuvoFloatMin(VuvoCamera cam, VuvoNode node, double *value);
VUVO_API int32_t vuvoFloatMax(VuvoCamera cam, VuvoNode node, double *value);
VUVO_API int32_t vuvoFloatHasInc(VuvoCamera cam, VuvoNode node, uint8_t *hasInc);
VUVO_API int32_t vuvoFloatInc(VuvoCamera cam, VuvoNode node, double *value);
VUVO_API int32_t vuvoFloatWrite(VuvoCamera cam, VuvoNode node, double value, uint8_t verify);
VUVO_API int32_t vuvoFloatRead(VuvoCamera cam, VuvoNode node, double *value, uint8_t verify, uint8_t ignoreCache);

VUVO_API int32_t vuvoBoolWrite(VuvoCamera cam, VuvoNode node, uint8_t value, uint8_t verify);
VUVO_API int32_t vuvoBoolRead(VuvoCamera cam, VuvoNode node, uint8_t *value, uint8_t verify, uint8_t ignoreCache);

VUVO_API int32_t vuvoEnumEntryCount(VuvoCamera cam, VuvoNode node, uint32_t *count);
VUVO_API int32_t vuvoEnumWriteInt(VuvoCamera cam, VuvoNode node, int64_t value, uint8_t verify);
VUVO_API int32_t vuvoEnumReadInt(VuvoCamera cam, VuvoNode node, int64_t *value, uint8_t verify, uint8_t ignoreCache);
VUVO_API int32_t vuvoEnumEntryByIndex(VuvoCamera cam, VuvoNode node, uint32_t index, VuvoNode *entry);
VUVO_API int32_t vuvoEntryIntValue(VuvoCamera cam, VuvoNode entry, int64_t *value);
VUVO_API int32_t vuvoEntrySymbolic(VuvoCamera cam, VuvoNode entry, char *text, uint32_t *capacity);

VUVO_API int32_t vuvoCommandExecute(VuvoCamera cam, VuvoNode node, uint8_t verify);

VUVO_API int32_t vuvoStringWrite(VuvoCamera cam, VuvoNode node, const char *text, uint8_t verify);
VUVO_API int32_t vuvoStringRead(VuvoCamera cam, VuvoNode node, char *text, uint32_t *capacity, uint8_t verify,
                                uint8_t ignoreCache);

/* For hosts: opens a camera by id and fills the record (handle; the seven texts from the nodes
   DeviceVendorName ... DeviceManufacturerInfo; numbers 0 where the device has none). */
VUVO_API int32_t vuvoOpen(const char *deviceId, CameraRecord *record);
VUVO_API int32_t vuvoClose(VuvoCamera cam);
/* The ids of the cameras that can be opened, one a line, cut to the capacity: the simulated
   camera, and with VUVO_LIST_DISCOVER the cameras Aravis finds. That discovery broadcasts on
   every network interface and waits for answers: only at the operator's request. */
enum { VUVO_LIST_DISCOVER = 1 };
VUVO_API int32_t vuvoListDevices(char *ids, uint32_t *capacity, uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif
