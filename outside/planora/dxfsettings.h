#pragma once

#include <QColor>

class drawingField_impl;
struct layer;

// The statics of setting and layers act on the drawing field made current by this guard. Each
// caller makes its own field current around its calls, so recolouring one drawing (a preview)
// never reaches another (the overlay). Guards nest; GUI thread only.
class currentDrawingField
{
public:
    explicit currentDrawingField(drawingField_impl *field);
    ~currentDrawingField();
    currentDrawingField(const currentDrawingField &) = delete;
    currentDrawingField &operator=(const currentDrawingField &) = delete;
    static drawingField_impl *get();

private:
    drawingField_impl *m_previous;
};

class setting
{
public:
    // Draws the first `count` layers of the current field in `color` (all when count < 1).
    static void setUsedLayerColor(int count, const QColor &color);
    // Gives the current field's layers back the colours of the file.
    static void loadSettings();
};

class layers
{
public:
    // Layer `index` of the current field, or null.
    static layer *get_reference(int index);
};
