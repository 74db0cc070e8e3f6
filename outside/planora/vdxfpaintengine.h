/*
 * Declares a QPaintEngine back end that QPainter drives: begin() opens a session, updateState()
 * and the draw calls come in between, and end() closes it. The transform, colour and pen
 * visibility are kept as members because the draw calls carry geometry but no pen or transform.
 */
#pragma once

#include <QByteArray>
#include <QPaintEngine>
#include <QTransform>

class VDxfPaintDevice;

// The engine behind VDxfPaintDevice: collects entities while painting, writes them at end().
class VDxfPaintEngine : public QPaintEngine
{
public:
    VDxfPaintEngine();

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &changed) override;
    // User is the value Qt sets aside for engines that are not its own.
    Type type() const override { return QPaintEngine::User; }

    // Qt's integer overloads convert and forward to the floating-point ones by default; overriding
    // both replaces that.
    void drawLines(const QLineF *lines, int count) override;
    void drawLines(const QLine *lines, int count) override;
    void drawRects(const QRectF *rects, int count) override;
    void drawRects(const QRect *rects, int count) override;
    // PolylineMode asks for an open run of points, the other modes for a closed shape.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override;
    void drawPath(const QPainterPath &path) override;
    void drawEllipse(const QRectF &rect) override;
    void drawEllipse(const QRect &rect) override;
    void drawPoints(const QPointF *points, int count) override;
    void drawPoints(const QPoint *points, int count) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override;
    void drawImage(const QRectF &r, const QImage &pm, const QRectF &sr, Qt::ImageConversionFlags flags) override;
    void drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &s) override;

private:
    QPointF out(QPointF p) const; // device coordinates, y up
    void polyline(const QPolygonF &points, bool closed);
    void common(const char *type);
    // The argument's type picks the overload: pair(10, 0) takes the int one, pair(10, 0.0) the
    // double one.
    void pair(int code, const QByteArray &value);
    void pair(int code, double value);
    void pair(int code, int value);

    VDxfPaintDevice *m_device = nullptr;
    QTransform m_transform;
    int m_colour = 7;
    bool m_penVisible = true;
    QByteArray m_entities;
};
