#pragma once

#include <QWidget>

#include <vector>

class ImageHistogram;
struct double_packet;

// The bins of one histogram channel as bars rising from the bottom, with the histogram's last
// threshold as a red bar. Channel 4 draws blue, green and red together.
class HistogramLDR : public QWidget
{
    Q_OBJECT

public:
    HistogramLDR(QWidget* parent, ImageHistogram* histogram, int channel);
    ~HistogramLDR() override;

    QSize sizeHint() const override { return {255, 80}; }
    QSize minimumSizeHint() const override { return {255, 80}; }

    int channel() const { return m_channel; }
    // Repaints at once.
    void setChannel(int channel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageHistogram* m_histogram = nullptr;
    double_packet* m_bins = nullptr;
    int m_channel = 0;
};
