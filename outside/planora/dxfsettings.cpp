/*
 * Keeps one file-wide pointer to a drawing field, which the static calls read. The guard's
 * constructor saves the old pointer and its destructor puts it back, so guards must end in reverse
 * order of creation.
 */
#include "dxfsettings.h"

#include "drawingfield.h"

namespace {
drawingField_impl *current = nullptr;
}

currentDrawingField::currentDrawingField(drawingField_impl *field) : m_previous(current)
{
    current = field;
}

currentDrawingField::~currentDrawingField()
{
    current = m_previous;
}

drawingField_impl *currentDrawingField::get()
{
    return current;
}

void setting::setUsedLayerColor(int count, const QColor &color)
{
    if (!current)
        return;
    // With 3 layers, a count of 5 or 0 gives n = 3.
    const int n = count < 1 ? current->layerCount() : std::min(count, current->layerCount());
    for (int i = 0; i < n; ++i)
        current->layerAt(i)->pen.setColor(color);
}

void setting::loadSettings()
{
    if (!current)
        return;
    for (int i = 0; i < current->layerCount(); ++i) {
        layer *l = current->layerAt(i);
        l->pen.setColor(l->fileColor);
    }
}

layer *layers::get_reference(int index)
{
    return current ? current->layerAt(index) : nullptr;
}
