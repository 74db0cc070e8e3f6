#pragma once

#include "camerainfos.h"
#include "visca/visca.h"

#include <QtGlobal>

#if defined(BLOCKCAM_BUILD)
#define BLOCKCAM_EXPORT Q_DECL_EXPORT
#else
#define BLOCKCAM_EXPORT Q_DECL_IMPORT
#endif

// The block camera's image settings as values 0..21 of the camera record. Both dialog libraries
// export these three under the same names; the camera window binds the first library it links.

// Reads the settings from the camera; a failed inquiry leaves its value and says so.
BLOCKCAM_EXPORT bool get_infosSony(cameraInfos *record, _VISCA_interface *iface, _VISCA_camera *camera);
// Sends the record's settings; false when any was refused or the record is not a block camera's.
BLOCKCAM_EXPORT bool apply_infosSony(cameraInfos *record, _VISCA_interface *iface, _VISCA_camera *camera);
// The video-signal check has nothing to check on these cameras: always -1.
BLOCKCAM_EXPORT int check_REGISTER_VIDEO_SIGNAL(_VISCA_interface *iface, _VISCA_camera *camera);
