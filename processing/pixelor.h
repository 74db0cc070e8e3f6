#pragma once

#include <QString>

// Version of the image-processing library, as shown in the about box.
QString pixelorVersion();
