#pragma once

#include "pixelorglobal.h"

#include <mesuresobjet.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>

class QToolButton;
class QWidget;

// Base of every processing the tool bars create by name. Outside libraries derive their own
// processings from it too, so the order of the virtual operations must not change.
// Operate returns 0 on success; no exception leaves it.
class PIXELOR_EXPORT cvProcessing : public QObject
{
    Q_OBJECT
public:
    // Both arguments are accepted for the callers' sake and ignored: a processing has no parent.
    explicit cvProcessing(QWidget* parent = nullptr, void* params = nullptr);
    ~cvProcessing() override;

    virtual const QString& getType() const;
    // Kept for the order of the virtual operations; nothing calls it.
    virtual void* getParamPointer() = 0;
    // The settings worker whose preview signal the program connects instead of ours, or null.
    virtual QObject* getInternal() = 0;
    virtual int getResultType() = 0;
    virtual bool isGrayResult() = 0;
    virtual bool hasSettings() = 0;
    virtual bool isDetection() = 0;
    virtual bool hasParameters() = 0;

public slots:
    // params: a processingParams record, valid only during the call.
    virtual void Settings(QToolButton* anchorGUI, void* params = nullptr) = 0;
    virtual void UnSettings(QToolButton* anchorGUI, void* params = nullptr) = 0;
    virtual int Operate(QImage& image, QImage& image8, QList<QColor>& objColorPixels,
                        QList<QPointF>& objSizePixels, QList<QPointF>& points,
                        QList<_mesuresObjet>& mesures, QMap<QString, double>& values,
                        void* params) = 0;

signals:
    void processingimage(void* sender, QImage* image);

private:
    QString m_type;
};

// Result kinds of getResultType, and what the processing tool bar makes of each.
namespace ProcessingResult {
constexpr int Image = 0;        // the picture itself changed
constexpr int Points = 1;       // one point per entry of the points; 2 alike
constexpr int MorePoints = 2;
constexpr int Outlines = 4;     // closed outlines with their areas and lengths
constexpr int CirclePoints = 8; // circles: centres and radii
constexpr int RotatedRects = 0x20;
constexpr int Polygons = 0x80;
constexpr int Polylines = 0x100;
constexpr int Lines = 0x400;    // one line per pair of points
// A bit that may accompany any kind without changing it.
constexpr int Marked = 0x4000;
constexpr int Circles = Marked | CirclePoints;
constexpr int MarkedOutlines = Marked | Outlines; // what a picture's difference from another finds

// The kind a result type names, whether it carries the marked bit or not.
constexpr int kind(int resultType)
{
    return resultType & ~Marked;
}
}

// The answers of the virtual operations that a family of processings shares.
struct ProcessingAnswers
{
    int resultType = ProcessingResult::Image;
    bool grayResult = false;
    bool settings = false;
    bool detection = false;
    bool parameters = false;
};

// A processing whose answers are fixed when it is made; it has no settings worker of its own
// unless a subclass says so.
class PIXELOR_EXPORT FixedProcessing : public cvProcessing
{
    Q_OBJECT
public:
    explicit FixedProcessing(const ProcessingAnswers& answers) : m_answers(answers) {}

    void* getParamPointer() override { return nullptr; }
    QObject* getInternal() override { return nullptr; }
    int getResultType() override { return m_answers.resultType; }
    bool isGrayResult() override { return m_answers.grayResult; }
    bool hasSettings() override { return m_answers.settings; }
    bool isDetection() override { return m_answers.detection; }
    bool hasParameters() override { return m_answers.parameters; }

private:
    ProcessingAnswers m_answers;
};
