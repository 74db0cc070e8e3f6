#pragma once

#include "pixelorglobal.h"

// Dichromat display simulation of 32-bit pixels (byte 0 blue, 1 green, 2 red; byte 3 untouched).
// The state is process-wide and meant for the GUI thread.
enum ColorblindDeficiency : qint32 {
    protanopia = 0,
    deuteranopia = 1,
    tritanopia = 2,
};

// Selects deuteranopia and fills the gamma table; call once before the first conversion.
PIXELOR_EXPORT bool Init_DisplayColorblind();
// A new value reloads the parameters and empties the result cache; the same value keeps both.
PIXELOR_EXPORT bool Set_DisplayColorblind(qint32 deficiency);
PIXELOR_EXPORT ColorblindDeficiency Get_DisplayColorblind();
PIXELOR_EXPORT void DisplayColorblind_changed();
// Converts width x height pixels in place; rows are `stride` bytes apart.
PIXELOR_EXPORT void DisplayColorblind_convert(uchar* pixels, qint32 stride, qint32 width, qint32 height);
