/*
 * Draws one histogram channel, or three over one another, whenever the widget is painted. The bins
 * are fetched anew each time into one buffer that every channel overwrites, so a channel is drawn
 * before the next is fetched. The widget owns that buffer but not the histogram, and draws nothing
 * while the histogram is null or invalid.
 */
#include "histogramldr.h"

#include "histogram/imagehistogram.h"

#include <QPainter>

namespace {
constexpr int binCapacity = 8192;
}

HistogramLDR::HistogramLDR(QWidget* parent, ImageHistogram* histogram, int channel)
    : QWidget(parent)
    , m_histogram(histogram)
    , m_bins(new double_packet[binCapacity])
    , m_channel(channel)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

HistogramLDR::~HistogramLDR()
{
    delete[] m_bins;
}

void HistogramLDR::setChannel(int channel)
{
    m_channel = channel;
    repaint();
}

void HistogramLDR::paintEvent(QPaintEvent*)
{
    if (!m_histogram || !m_histogram->isValid())
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    const double wd = width();
    const double hd = height();
    const double d = wd / 255.0;
    auto bars = [&](int channel, const QColor& colour) {
        m_histogram->getNormalized(channel, 0, 255, m_bins);
        painter.setBrush(colour);
        for (int i = 0; i < 256; ++i) {
            const double v = m_bins[i][channel];
            painter.drawRect(QRectF(i * d, hd - hd * v, d, hd));
        }
    };
    switch (m_channel) {
    case 1:
        bars(1, Qt::blue);
        break;
    case 2:
        bars(2, Qt::green);
        break;
    case 3:
        bars(3, Qt::red);
        break;
    case 4:
        bars(1, Qt::blue);
        bars(2, Qt::green);
        bars(3, Qt::red);
        break;
    default:
        bars(0, Qt::black);
        break;
    }
    const int t = m_histogram->getLastThreshold();
    // The height is t times the widget's, so the bar is clipped to full height: t = 100 in 80
    // pixels starts at 80 - 8000.
    if (t >= 1) {
        painter.setBrush(Qt::red);
        painter.drawRect(QRectF(d * t, hd - hd * t, d, hd * t));
    }
}
