/*
 * Plays the scene's own rendering through a QPainter into a DXF paint device and turns each
 * failure into a code.
 */
#include "tools2dxf.h"

#include "abstractscene.h"
#include "planora/vdxfpaintdevice.h"

#include <QPainter>

int tools2DXF(QString fileName, AbstractScene* scene)
{
    if (!scene)
        return 1;
    VDxfPaintDevice device;
    device.setFileName(fileName);
    device.setSize(scene->sceneRect().size().toSize());
    device.setResolution(72);
    device.setInsunits(VarInsunits::Unitless);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&device))
        return 2;
    scene->render(painter.get(), QRectF(), QRectF(), Qt::KeepAspectRatio);
    // Painting has to end before saved() is asked; a failure of either gives 3.
    const bool written = painter->end();
    painter.reset();
    return written && device.saved() ? 0 : 3;
}
