/*
 * A 40 ms timer asks the source callback for a frame, swscale turns it from YUY2 into 32-bit RGB
 * at the same size, and update() queues a repaint. Scaling to the widget is left to the painter,
 * so a resize needs no new frame. All of this runs on the GUI thread, so the frame, picture and
 * scaler need no lock.
 */
#include "asfpreview.h"

#include "dsutils.h"

#include <QPainter>

extern "C" {
#include <libswscale/swscale.h>
}

AsfPreview::AsfPreview(QWidget *parent, Source source, bool letterBox)
    : QWidget(parent), m_source(std::move(source)), m_letterBox(letterBox)
{
    setObjectName("asfPreview");
    // Qt then skips clearing the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_timer, &QTimer::timeout, this, &AsfPreview::pull);
    m_timer.start(40);
}

AsfPreview::~AsfPreview() = default;

void AsfPreview::ScalerFree::operator()(SwsContext *scaler) const { sws_freeContext(scaler); }

void AsfPreview::pull()
{
    int width = 0, height = 0;
    if (!m_source || !m_source(m_frame, width, height) || width <= 0 || height <= 0)
        return;
    // YUY2 takes 2 bytes a pixel; a shorter buffer would be read past its end.
    if (m_frame.size() < size_t(width) * size_t(height) * 2)
        return;
    if (m_picture.width() != width || m_picture.height() != height)
        m_picture = QImage(width, height, QImage::Format_RGB32);
    // The cached call frees the old scaler when it makes another.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), width, height, AV_PIX_FMT_YUYV422, width, height,
                                        AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return;
    const uint8_t *src[4] = {m_frame.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {width * 2, 0, 0, 0};
    uint8_t *dst[4] = {m_picture.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(m_picture.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler.get(), src, srcStride, 0, height, dst, dstStride);
    update();
}

QRect AsfPreview::pictureRect() const
{
    if (!m_letterBox || m_picture.isNull())
        return rect();
    RECT r{0, 0, width(), height()};
    LetterBoxing(&r, uint32_t(m_picture.width()), uint32_t(m_picture.height()));
    // QRect's corner constructor includes the bottom right point while RECT excludes it: 0 to 640
    // becomes 0 to 639.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

void AsfPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull())
        painter.drawImage(pictureRect(), m_picture);
}
