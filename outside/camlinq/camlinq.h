#pragma once

#include "vuvo/camerarecord.h"

#include <stdint.h>

enum { CAMLINQ_NAME_SIZE = 128 };

// The entries of the camera's enumeration node nodeName, in entry order: their integer values
// (cut to 32 bits) and their names (at most 127 characters, terminated). Fills at most capacity
// entries and returns how many it filled; an entry that cannot be read is left out. 0 when the
// camera or the node cannot be reached.
int retreiveFromEnum(const CameraRecord *camera, const char *nodeName, uint32_t *values,
                     char (*names)[CAMLINQ_NAME_SIZE], uint32_t capacity);
