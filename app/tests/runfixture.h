#pragma once

#include "framework/itemfactory.h"
#include "processingfactory.h"
#include "scene/globalcalibration.h"
#include "sceneitems.h"
#include "testpictures.h"

#include <QImage>

// What the tests of processing runs share: a picture to run on and, through sceneitems.h, the
// items a run left.

// What a run needs of the program once per process: the names of the tools and processings, an
// operator to sign what a run writes, and the calibration every item measures with.
inline void initProcessRuns()
{
    InitToolsNames();
    InitProcessingNames();
    processingSetUserName(QStringLiteral("Tester"));
    createGlobalCalibration();
}

// Two dark discs on a light ground.
inline QImage twoDiscs()
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(qRgb(220, 215, 210));
    paintDiscs(image, QColor(40, 35, 30), {{QPointF(70, 80), 40}, {QPointF(170, 100), 30}});
    return image;
}
