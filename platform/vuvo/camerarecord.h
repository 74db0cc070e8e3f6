#ifndef OPTRIX_CAMERARECORD_H
#define OPTRIX_CAMERARECORD_H

/* The host's record of an open camera: 512 bytes, owned by the host, read in place by the
   properties window and by retreiveFromEnum. Texts are ASCII in fixed 64-byte fields and need
   not be terminated when they fill the field. Plain C so that hosts without C++ can include it. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CameraRecord {
    uint64_t handle;              /* camera handle for every SDK call */
    uint8_t reserved[44];         /* the host's own; never read here */
    char manufacturer[64];
    char model[64];
    char serialNumber[64];
    char userName[64];
    char family[64];
    char deviceVersion[64];
    char manufacturerInfo[64];
    uint32_t adaptorVendorId;
    uint32_t adaptorDeviceId;
    uint32_t adapterMaxPacketSize;
} CameraRecord;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(CameraRecord, handle) == 0);
static_assert(offsetof(CameraRecord, manufacturer) == 52);
static_assert(offsetof(CameraRecord, model) == 116);
static_assert(offsetof(CameraRecord, serialNumber) == 180);
static_assert(offsetof(CameraRecord, userName) == 244);
static_assert(offsetof(CameraRecord, family) == 308);
static_assert(offsetof(CameraRecord, deviceVersion) == 372);
static_assert(offsetof(CameraRecord, manufacturerInfo) == 436);
static_assert(offsetof(CameraRecord, adaptorVendorId) == 500);
static_assert(offsetof(CameraRecord, adaptorDeviceId) == 504);
static_assert(offsetof(CameraRecord, adapterMaxPacketSize) == 508);
static_assert(sizeof(CameraRecord) == 512);
#else
_Static_assert(sizeof(CameraRecord) == 512, "CameraRecord is 512 bytes");
#endif

#endif
