/*
 * Holds the size, scale and offsets of a drawing surface. Negative sizes become 0, and a resized
 * surface copies the old one's mapping and painter under its lock.
 */
#include "drawingimage.h"

#include <algorithm>

drawingImage::drawingImage(int w, int h, int offsetX, int offsetY, double scale, QImage::Format format)
    : m_width(std::max(0, w)), m_height(std::max(0, h)), m_format(format), m_scale(scale),
      m_offsetX(offsetX), m_offsetY(offsetY)
{
}

drawingImage::drawingImage(int w, int h, drawingImage *old, QImage::Format format)
    : m_width(std::max(0, w)), m_height(std::max(0, h)), m_format(format)
{
    // Without an old surface the header's defaults stay: scale 1, offsets 0, no painter.
    if (old) {
        QMutexLocker lock(&old->m_mutex);
        m_scale = old->m_scale;
        m_offsetX = old->m_offsetX;
        m_offsetY = old->m_offsetY;
        m_painter = old->m_painter;
    }
}

void drawingImage::setScale(double scale, int offsetX, int offsetY)
{
    m_scale = scale;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
}
