#include "settingsfilters.h"

#include "commongui.h"
#include "conversion/imagebridge.h"
#include "processingparams.h"
#include "processingrenderer.h"

#include <widgora/ctkrangeslider.h>

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// The back image as an 8-bit matrix over its pixels, or empty when the source does not fit it.
cv::Mat backMat(processingRenderer* renderer, const cv::Mat& source)
{
    QImage* back = renderer->backImage();
    if (source.empty() || back->depth() != 8 || back->width() != source.cols
        || back->height() != source.rows)
        return {};
    return cv::Mat(back->height(), back->width(), CV_8UC1, back->bits(), size_t(back->bytesPerLine()));
}

// What both panels share before their own set-up: the panel at the anchor, and on a record the
// renderer and source. True when the caller goes on to set the panel up.
template <typename Worker>
bool prepare(Worker* worker, QToolButton* anchor, void* params)
{
    commonGUI* gui = processingPanel();
    if (!gui)
        return false;  // the library's start-up call has not run
    gui->build(anchor);
    const processingParams* record = processingParams::from(params);
    if (!record)
        return true;
    const QImage& image = record->image;
    if (worker->renderer) {
        worker->renderer->ResizeQImage(image.width(), image.height(), QImage::Format_Indexed8);
        worker->setSource(image);
        worker->redraw();
        return false;
    }
    worker->renderer = new processingRenderer(anchor, image.width(), image.height(),
                                              QImage::Format_Indexed8, 0);
    worker->setSource(image);
    return true;
}

int odd(int value)
{
    return value % 2 == 0 ? value - 1 : value;
}

// The shared panel when the worker can draw a preview: it has a renderer and the panel is up.
commonGUI* drawingPanel(const PreviewSource& worker)
{
    commonGUI* gui = processingPanel();
    return worker.renderer && gui && gui->popup ? gui : nullptr;
}

// Draws the worker's preview into its renderer's back image and brings that to the front; false
// when the source does not fit the back image or OpenCV refuses it.
template <typename Draw>
bool drawPreview(PreviewSource& worker, Draw draw)
{
    cv::Mat out = backMat(worker.renderer, worker.source);
    if (out.empty())
        return false;
    try {
        draw(out);
    } catch (const cv::Exception&) {
        return false;
    }
    worker.renderer->flip();
    return true;
}

// The value label of a moved slider shows its value.
void showValue(int label, int value)
{
    if (commonGUI* gui = processingPanel(); gui && gui->popup)
        gui->valueLabel[label]->setNum(value);
}

} // namespace

// ---- PreviewSource ------------------------------------------------------------------------------

PreviewSource::~PreviewSource()
{
    delete renderer;
}

void PreviewSource::setSource(const QImage& image)
{
    cv::Mat grey;
    if (rawToGrayMat(grey, image.constBits(), int(image.bytesPerLine()), image.width(),
                     image.height(), image.depth() / 8))
        source = grey;
    else
        source.release();
}

// ---- CannyInternal ------------------------------------------------------------------------------

void CannyInternal::redraw()
{
    commonGUI* gui = drawingPanel(*this);
    if (!gui)
        return;
    lower = gui->rangeSlider->minimumPosition();
    upper = gui->rangeSlider->maximumPosition();
    aperture = odd(gui->slider[0]->value());
    const auto draw = [&](cv::Mat& out) {
        cv::Canny(source, out, double(lower), double(upper), aperture, false);
    };
    if (drawPreview(*this, draw))
        emit processingimage(this, renderer->frontImage());
}

void CannyInternal::valAChanged(int value)
{
    showValue(1, value);
    redraw();
}

void CannyInternal::valRSChanged(int low, int high)
{
    if (commonGUI* gui = processingPanel(); gui && gui->popup)
        gui->valueLabel[0]->setText(QString::asprintf("%d-%d", low, high));
    redraw();
}

// ---- ThresholdInternal --------------------------------------------------------------------------

void ThresholdInternal::redraw()
{
    commonGUI* gui = drawingPanel(*this);
    if (!gui)
        return;
    const int size = odd(gui->slider[0]->value());
    blur = size <= 2 ? 3 : size;
    laplace = odd(gui->slider[1]->value());
    level = gui->slider[2]->value();
    // Straight into the preview, which has the source's size and one channel: no picture-sized
    // scratch to fault in and copy out again at every slider move.
    const auto draw = [&](cv::Mat& out) {
        cv::medianBlur(source, m_blurred, blur);
        cv::Laplacian(m_blurred, out, CV_8U, laplace, 1.0, 0.0, cv::BORDER_DEFAULT);
        levelMaskFilled(out, out, level); // the inverted threshold and the holes closed, in one pass fewer
    };
    if (drawPreview(*this, draw))
        emit processingimage(this, renderer->frontImage());
}

void ThresholdInternal::valAChanged(int value)
{
    showValue(1, value);
    redraw();
}

void ThresholdInternal::valBChanged(int value)
{
    showValue(2, value);
    redraw();
}

void ThresholdInternal::valCChanged(int value)
{
    showValue(3, value);
    redraw();
}

// ---- CannyEdge ----------------------------------------------------------------------------------

void CannyEdge::Settings(QToolButton* anchorGUI, void* params)
{
    if (!prepare(m_worker.get(), anchorGUI, params))
        return;
    commonGUI* gui = processingPanel();
    gui->slider[0]->setRange(3, 7);
    gui->rangeSlider->setRange(4, 255);
    gui->rangeSlider->setPositions(m_worker->lower, m_worker->upper);
    gui->slider[0]->setValue(m_worker->aperture);
    gui->valueLabel[1]->setNum(m_worker->aperture);
    m_worker->redraw();
    gui->valueLabel[0]->setText(QString::asprintf("%d-%d", gui->rangeSlider->minimumPosition(),
                                                  gui->rangeSlider->maximumPosition()));
    m_worker->redraw();
    gui->nameLabel[1]->setText(tr("aperture"));
    gui->nameLabel[0]->setText(tr("min-max"));
    gui->nameLabel[2]->clear();
    gui->nameLabel[3]->clear();
    connect(gui->slider[0], &QSlider::valueChanged, m_worker.get(), &CannyInternal::valAChanged,
            Qt::UniqueConnection);
    connect(gui->rangeSlider, &ctkRangeSlider::positionsChanged, m_worker.get(),
            &CannyInternal::valRSChanged, Qt::UniqueConnection);
    gui->slider[0]->setEnabled(true);
    gui->rangeSlider->setEnabled(true);
    gui->slider[1]->setEnabled(false);
    gui->slider[2]->setEnabled(false);
    m_worker->redraw();
}

int CannyEdge::Operate(QImage&, QImage&, QList<QColor>&, QList<QPointF>&, QList<QPointF>&,
                       QList<_mesuresObjet>&, QMap<QString, double>&, void*)
{
    return 0;
}

// ---- Threshold ----------------------------------------------------------------------------------

void Threshold::Settings(QToolButton* anchorGUI, void* params)
{
    if (!prepare(m_worker.get(), anchorGUI, params))
        return;
    commonGUI* gui = processingPanel();
    gui->slider[0]->setRange(3, 9);
    gui->slider[0]->setSingleStep(2);
    gui->slider[1]->setRange(3, 7);
    gui->slider[1]->setSingleStep(2);
    gui->slider[2]->setRange(10, 100);
    const int values[3] = {m_worker->blur, m_worker->laplace, m_worker->level};
    for (int i = 0; i < 3; ++i) {
        gui->slider[i]->setValue(values[i]);
        gui->valueLabel[i + 1]->setNum(values[i]);
        m_worker->redraw();
    }
    gui->nameLabel[1]->setText(tr("Blur"));
    gui->nameLabel[2]->setText(tr("Laplace"));
    gui->nameLabel[3]->setText(tr("Tresh"));
    gui->nameLabel[0]->clear();
    connect(gui->slider[0], &QSlider::valueChanged, m_worker.get(), &ThresholdInternal::valAChanged,
            Qt::UniqueConnection);
    connect(gui->slider[1], &QSlider::valueChanged, m_worker.get(), &ThresholdInternal::valBChanged,
            Qt::UniqueConnection);
    connect(gui->slider[2], &QSlider::valueChanged, m_worker.get(), &ThresholdInternal::valCChanged,
            Qt::UniqueConnection);
    for (QSlider* s : gui->slider)
        s->setEnabled(true);
    gui->rangeSlider->setEnabled(false);
    m_worker->redraw();
}

int Threshold::Operate(QImage&, QImage&, QList<QColor>&, QList<QPointF>&, QList<QPointF>&,
                       QList<_mesuresObjet>&, QMap<QString, double>&, void*)
{
    return 0;
}
