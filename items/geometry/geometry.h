#pragma once

// The whole plane-geometry family of the item library, on scene coordinates (y grows downwards).
// Angles are degrees where QLineF is involved and radians otherwise, unless stated. Widths written
// as qint32 are 32-bit on purpose: stored values and callers expect that width.
#include "angles.h"
#include "circles.h"
#include "ellipseequations.h"
#include "lines.h"
#include "numbers.h"
#include "polygons.h"
#include "rectangles.h"
#include "drawing.h"
