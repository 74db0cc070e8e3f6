#pragma once

// The whole plane-geometry family of the item library.
#include "ellipseequations.h"
#include "geometry1.h"
#include "geometry2.h"
#include "drawing.h"
