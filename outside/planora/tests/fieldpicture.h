#pragma once

#include "planora/drawingfield.h"
#include "planora/drawingimage.h"

#include <QImage>
#include <QPainter>

// A field drawn as the overlay fits it: into a white picture, a 10-pixel margin round it, with
// the scale and whole-pixel offsets that placed it.
struct FieldPicture
{
    QImage image;
    double scale = 0;
    int offsetX = 0;
    int offsetY = 0;
};

inline FieldPicture drawField(const drawingField_impl &field, int width, int height)
{
    FieldPicture picture{QImage(width, height, QImage::Format_ARGB32)};
    picture.image.fill(Qt::white);
    drawingImage surface(width, height, 0, 0, 0.001, QImage::Format_ARGB32);
    double ox = 0, oy = 0, sw = 0, sh = 0;
    picture.scale = field.computeScale(ox, oy, sw, sh, width, height, 10.0);
    surface.setScale(picture.scale, int(ox), int(oy));
    {
        QPainter painter(&picture.image);
        surface.setPainter(&painter);
        field.drawAllCell(&surface);
        surface.resetPainter();
    }
    picture.offsetX = surface.offsetX();
    picture.offsetY = surface.offsetY();
    return picture;
}
