#pragma once

#include "sceneitems.h"
#include "testpictures.h"

#include <QImage>

// What the tests of processing runs share: a picture to run on and, through sceneitems.h, the
// items a run left.

// Two dark discs on a light ground.
inline QImage twoDiscs()
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(qRgb(220, 215, 210));
    paintDiscs(image, QColor(40, 35, 30), {{QPointF(70, 80), 40}, {QPointF(170, 100), 30}});
    return image;
}
