#ifndef OPTRIX_GAINMIRA_H
#define OPTRIX_GAINMIRA_H

/* What a host program shares with the properties plug-in: plain C. */

#include "camerarecord.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called after the window wrote a value the user changed. kind is the node type; text, number
   and value carry the new value by kind (strings live only during the call). */
typedef void (*ParameterUpdateCallback)(const char *nodeName, int kind, const char *text, double number,
                                        int64_t value, void *context);
/* Asked about every node before it is shown; 0 hides the node and everything below it. */
typedef uint8_t (*ParameterFilterCallback)(const char *nodeName, int nodeType, void *context);

#ifdef __cplusplus
}
#endif

#endif
