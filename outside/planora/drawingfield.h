#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QString>

#include <vector>

class drawingImage;

// A layer of the drawing: its name, the pen it is drawn with, whether it is shown, and the
// colour the file gave it (restored by setting::loadSettings).
struct layer {
    QString name;
    QPen pen;
    bool on = true;
    QColor fileColor;
    int aci = 7; // the file's colour index; negative in the file means "off"
};

// One entity of the drawing after blocks are expanded, in drawing units (1000 per millimetre,
// y up). Circles, arcs and ellipses are kept as c + u cos t + v sin t for t0 <= t <= t1
// (radians), a form that stays exact under the affine maps of nested blocks.
struct drawingEntity {
    QString type; // the DXF type: "LINE", "ARC", "LWPOLYLINE", ...
    int layer = 0;
    std::vector<QPointF> points; // ends, vertices, corners, fit or evaluated spline points
    std::vector<double> bulges;  // per vertex of a polyline
    bool closed = false;
    QPointF center, u, v;
    double t0 = 0, t1 = 0;
    // splines
    int degree = 0;
    std::vector<QPointF> controls;
    std::vector<double> knots, weights;
    // texts
    QString text;
    double height = 0;
    double angle = 0; // degrees
};

// The parsed drawing: layers, entities and their extent, drawn through a drawing image.
class drawingField_impl
{
public:
    drawingField_impl();
    virtual ~drawingField_impl();
    drawingField_impl(const drawingField_impl &) = delete;
    drawingField_impl &operator=(const drawingField_impl &) = delete;

    // Extent of the geometry (texts count by their insertion point), in drawing units.
    void computeMinMax(QPointF &max, QPointF &min, double &width, double &height) const;
    // Scale (device pixels per drawing unit) and offsets that fit the drawing into w x h less
    // the margin on each side, centred, y up; sw and sh receive the drawing's size at that scale.
    double computeScale(double &ox, double &oy, double &sw, double &sh, double w, double h,
                        double margin) const;
    double updateScale(QPointF max, QPointF min, double &ox, double &oy, double &sw, double &sh,
                       double w, double h, double margin) const;
    void drawAllCell(drawingImage *image) const;

    int layerCount() const { return int(m_layers.size()); }
    layer *layerAt(int index);
    const std::vector<layer> &layerList() const { return m_layers; }
    const std::vector<drawingEntity> &entities() const { return m_entities; }
    QString errorString() const { return m_error; }

    // Filled by the reader.
    void setError(const QString &reason) { m_error = reason; }
    int addLayer(const layer &l);
    int layerIndex(const QString &name) const;
    void addEntity(drawingEntity &&e);
    void setEntities(std::vector<drawingEntity> &&entities);
    void clear();

private:
    void buildPaths() const;

    std::vector<layer> m_layers;
    std::vector<drawingEntity> m_entities;
    QString m_error;
    // Built on first paint: one path per layer, plus the layer's points.
    mutable std::vector<QPainterPath> m_paths;
    mutable std::vector<std::vector<QPointF>> m_points;
    mutable bool m_pathsBuilt = false;
};
