/*
 * Shows one of two equally sized images, scaled by m_zoom, and lets the wheel change that zoom.
 * ResizeQImage replaces both images and paintEvent draws the front one, each holding m_lock, so an
 * image is not deleted while it is being drawn.
 */
#include "processingrenderer.h"

#include <QPainter>
#include <QWheelEvent>

namespace {

QList<QRgb>& greyTable()
{
    static QList<QRgb> table(256, 0);
    return table;
}

QImage* newImage(int X, int Y, QImage::Format format)
{
    auto* image = new QImage(X, Y, format);
    if (format == QImage::Format_Indexed8)
        image->setColorTable(greyTable());
    return image;
}

} // namespace

// The entries are all zero until the first processingRenderer has been constructed.
const QList<QRgb>& processingGreyTable()
{
    return greyTable();
}

processingRenderer::processingRenderer(QWidget* parent, int X, int Y, QImage::Format format, int)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_StaticContents);
    // The table is filled before the images are made, because newImage gives an indexed image the
    // entries as they are at that moment.
    QList<QRgb>& table = greyTable();
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    m_images[0] = newImage(X, Y, format);
    m_images[1] = newImage(X, Y, format);
}

processingRenderer::~processingRenderer()
{
    delete m_images[0];
    delete m_images[1];
}

void processingRenderer::setZoomFactor(float factor)
{
    m_zoom = factor;
    emit zoomFactorChanged(factor);
    const QImage* back = backImage();
    setMinimumSize(int(back->width() * factor), int(back->height() * factor));
    repaint();
}

void processingRenderer::ResizeQImage(int X, int Y, QImage::Format format)
{
    if (m_images[0]->width() == X && m_images[0]->height() == Y)
        return;
    QMutexLocker locker(&m_lock);
    for (QImage*& image : m_images) {
        QImage* old = image;
        image = newImage(X, Y, format);
        delete old;
    }
}

QSize processingRenderer::sizeHint() const
{
    if (const QImage* back = backImage())
        return QSize(int(back->width() * m_zoom), int(back->height() * m_zoom));
    return rect().size();
}

void processingRenderer::paintEvent(QPaintEvent*)
{
    QMutexLocker locker(&m_lock);
    if (const QImage* front = frontImage()) {
        QPainter painter(this);
        painter.scale(m_zoom, m_zoom);
        painter.drawImage(0, 0, *front);
    }
}

void processingRenderer::wheelEvent(QWheelEvent* event)
{
    // One usual wheel notch of 120 changes the zoom by 0.12.
    float factor = m_zoom + float(event->angleDelta().y()) * 0.001f;
    // Never narrower than 32 pixels on screen.
    const int width = backImage()->width();
    // For an image 640 pixels wide the limit is 32 / 640 = 0.05; an empty image gets 0 instead of
    // a division by zero.
    const float smallest = width > 0 ? 32.0f / float(width) : 0.0f;
    if (factor < smallest)
        factor = smallest;
    setZoomFactor(factor);
}
