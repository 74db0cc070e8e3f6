/*
 * Captures what a graphics item paints, so that tests can compare lines, texts, paths and counts
 * without looking at pixels. record() empties the lists, opens a QPainter on the device and calls
 * the item's paint; the painter asks paintEngine() for the private Engine, whose draw methods
 * write into the owner's public lists. The engine declares all features, so the painter leaves
 * transforms to it, and it maps coordinates with the transform last kept by updateState.
 */
#pragma once

#include <QGraphicsItem>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionGraphicsItem>
#include <QTextItem>

#include <climits>

// A recording paint device: keeps every line and text an item paints, in device coordinates.
// (A QPicture would do, but its recorder hands wide pens' lines over as outlines.)
class PaintRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QPointF at;
        QString text;
    };

    QList<QLineF> lines;
    QList<Text> texts;
    // Paths other than single lines, and the pixmaps drawn, in device coordinates.
    QList<QPainterPath> paths;
    int pixmaps = 0;
    // Counts polygons, pixmaps and the entries of paths together, so it overlaps those two rather
    // than adding to them.
    int otherShapes = 0;

    PaintRecorder()
        : m_engine(this)
    {
    }

    // The base declares this const yet returns a mutable engine, hence the cast.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

    // The engine points back at its owner, so a copied engine would record into the source object.
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    // Paints the item alone, as its scene would at zoom 1, and keeps what it drew.
    void record(QGraphicsItem* item)
    {
        lines.clear();
        texts.clear();
        paths.clear();
        pixmaps = 0;
        otherShapes = 0;
        // The painter starts with an identity transform and paint is called directly: the item's
        // position in its scene and its children leave no trace in the lists.
        QPainter painter(this);
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(&painter, &option, nullptr);
        painter.end();
    }

    QStringList textStrings() const
    {
        QStringList list;
        for (const Text& t : texts)
            list << t.text;
        return list;
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            // Millimetres for 100000 dots at 96 dpi, in integers: 25400000 / 960 gives 26458.
            return 100000 * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PaintRecorder* owner)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_owner(owner)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& changed) override
        {
            // A state change may concern only the pen or the font; the kept transform then stays
            // in force for the next draws.
            if (changed.state() & QPaintEngine::DirtyTransform)
                m_transform = changed.transform();
        }
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_owner->lines << m_transform.map(lines[i]);
        }
        void drawLines(const QLine* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_owner->lines << m_transform.map(QLineF(lines[i]));
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->texts << Text{m_transform.map(p), item.text()};
        }
        // A painter that emulates wide or styled pens hands lines over as two-element paths.
        void drawPath(const QPainterPath& path) override
        {
            if (path.elementCount() == 2 && path.elementAt(0).isMoveTo() && path.elementAt(1).isLineTo())
                m_owner->lines << m_transform.map(QLineF(path.elementAt(0), path.elementAt(1)));
            else {
                m_owner->paths << m_transform.map(path);
                ++m_owner->otherShapes;
            }
        }
        // Only the count is kept for a polygon, not its points.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++m_owner->otherShapes; }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override
        {
            ++m_owner->pixmaps;
            ++m_owner->otherShapes;
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        PaintRecorder* m_owner;
        QTransform m_transform;
    };

    Engine m_engine;
};
