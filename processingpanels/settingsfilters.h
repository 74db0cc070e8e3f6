#pragma once

#include "cvprocessing.h"

#include <opencv2/core.hpp>

#include <memory>

class commonGUI;
class processingRenderer;

// What a settings worker draws from and into: the grey source and the renderer it owns.
class PIXELOR_EXPORT PreviewSource
{
public:
    PreviewSource() = default;
    PreviewSource(const PreviewSource&) = delete;
    PreviewSource& operator=(const PreviewSource&) = delete;
    ~PreviewSource();

    // Takes a grey copy of the image; a refused image clears the source, so no stale preview.
    void setSource(const QImage& image);

    processingRenderer* renderer = nullptr;
    cv::Mat source;
};

// Preview worker of CannyEdge: redraws the edge map of its source whenever the shared panel's
// aperture or threshold range moves, and sends the preview on.
class PIXELOR_EXPORT CannyInternal : public QObject, public PreviewSource
{
    Q_OBJECT
public:
    void redraw();

    int aperture = 3;
    int lower = 50;
    int upper = 200;

signals:
    void processingimage(void* sender, QImage* image);

public slots:
    void valAChanged(int value);
    void valRSChanged(int low, int high);
};

// Preview worker of Threshold: median blur, Laplace edge response and an inverted threshold.
class PIXELOR_EXPORT ThresholdInternal : public QObject, public PreviewSource
{
    Q_OBJECT
public:
    void redraw();

    int blur = 7;
    int laplace = 5;
    int level = 50;

private:
    // The blurred source, kept from one slider move to the next: a picture-sized block made
    // afresh at each move is faulted in page by page, which takes as long as the blur itself.
    cv::Mat m_blurred;

signals:
    void processingimage(void* sender, QImage* image);

public slots:
    void valAChanged(int value);
    void valBChanged(int value);
    void valCChanged(int value);
};

// CannyEdge and Threshold: grey previews drawn through the settings panel by a worker the
// processing owns from its construction to its destruction.
template <typename Worker>
class PreviewProcessing : public FixedProcessing
{
public:
    PreviewProcessing()
        : FixedProcessing({.grayResult = true, .settings = true, .parameters = true})
    {
    }

    QObject* getInternal() override { return m_worker.get(); }

protected:
    const std::unique_ptr<Worker> m_worker = std::make_unique<Worker>();
};

// Edge map with a live preview; the preview already is the result, so Operate does nothing.
class PIXELOR_EXPORT CannyEdge : public PreviewProcessing<CannyInternal>
{
    Q_OBJECT
public slots:
    void Settings(QToolButton* anchorGUI, void* params = nullptr) override;
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};

// Blur, Laplace and threshold with a live preview; Operate does nothing.
class PIXELOR_EXPORT Threshold : public PreviewProcessing<ThresholdInternal>
{
    Q_OBJECT
public slots:
    void Settings(QToolButton* anchorGUI, void* params = nullptr) override;
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                QList<QPointF>& objSizePixels, QList<QPointF>& points,
                QList<_mesuresObjet>& mesures, QMap<QString, double>& values, void* params) override;
};
