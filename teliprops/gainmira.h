#ifndef OPTRIX_GAINMIRA_H
#define OPTRIX_GAINMIRA_H

/* What a host program shares with the properties plug-in: plain C. */

#include "vuvo/camerarecord.h"

#include <stdint.h>

#if defined(OPTRIX_GAINMIRA_BUILD)
#define GAINMIRA_API __attribute__((visibility("default")))
#else
#define GAINMIRA_API
#endif

#ifdef __cplusplus
class AutoGainExposure;
extern "C" {
#else
typedef struct AutoGainExposure AutoGainExposure;
#endif

/* Called after the window wrote a value the user changed. kind is the node type; text, number
   and value carry the new value by kind (strings live only during the call). */
typedef void (*ParameterUpdateCallback)(const char *nodeName, int kind, const char *text, double number,
                                        int64_t value, void *context);
/* Asked about every node before it is shown; 0 hides the node and everything below it. */
typedef uint8_t (*ParameterFilterCallback)(const char *nodeName, int nodeType, void *context);
/* Called when the user sets the gain or the exposure by hand in the gain and exposure window;
   the host then reads the value from its controller and sends it to the camera. */
typedef void (*CameraAECallback)(void *context);

/* Everything runs on one thread: the host's GUI thread in a Qt host; otherwise the thread of the
   first create call, where the host calls processEvents from its loop (a GLib main loop on that
   thread is served without it). The create calls give 0 where no window can be shown. */
GAINMIRA_API uint8_t createProperties(void *unused, CameraRecord *camera, int running, int unused2);
GAINMIRA_API uint8_t createPropertiesEx(void *unused, CameraRecord *camera, int running, int unused2,
                                        ParameterUpdateCallback update, void *updateContext,
                                        ParameterFilterCallback filter, void *filterContext);
GAINMIRA_API void deleteProperties(void);
GAINMIRA_API void connectModel(CameraRecord *camera, const void *unused, int running);
GAINMIRA_API void disconnectModel(const void *token);
GAINMIRA_API void RefreshProperties(int running);
GAINMIRA_API void SetVisibility(int level);
GAINMIRA_API void RegisterOnParameterUpdate(ParameterUpdateCallback update, void *context);
GAINMIRA_API void RegisterOnParameterFilter(ParameterFilterCallback filter, void *context);
GAINMIRA_API uint8_t createAGE(void *unused, AutoGainExposure *controller);
GAINMIRA_API void deleteAGE(void);
GAINMIRA_API void RegisterCameraAEExposure(CameraAECallback callback, void *context);
GAINMIRA_API void RegisterCameraCameraAEGain(CameraAECallback callback, void *context);
GAINMIRA_API void AGEadjustValues(void);
GAINMIRA_API void AGEresetValues(void);
/* width and height carry the frame's size in and the cell's size out (3 x 3 grid; 9 is the whole
   frame less a margin). Needs no window. */
GAINMIRA_API void AGEroi(int region, int *width, int *height, int *top, int *left);
GAINMIRA_API void processEvents(void);

#ifdef __cplusplus
}
#endif

#endif
