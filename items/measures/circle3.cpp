/*
 * Builds a circle from the positions of the selected items: two span a diameter, three fix the
 * circumscribed circle, and more go to geo::CalculerCercleNPts. The list overload stores centre,
 * radius and pixel values, shapes the ellipse child and then calls the void* overload. That one
 * derives the calibrated values from the pixel values, so a menu choice can call it again without
 * the source items.
 */
#include "circle3.h"

#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "annotations/operatordialogs.h"

#include <QCursor>
#include <QGraphicsEllipseItem>
#include <QMenu>

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;

} // namespace

Circle3::Circle3(QGraphicsItem* parent, int id, void*)
    : MesureItem("Circle3", Child::Ellipse, 2, 5, true, parent, id)
{
}

AbstractBaseItem* Circle3::clone(int id)
{
    return cloneAs<Circle3>(id);
}

QPointF Circle3::centroid() const
{
    // The stored centre replaces the base class's centre of the child's bounding rectangle.
    return m_centroidPoint;
}

bool Circle3::computeMesures(QList<AbstractBaseItem*> items, void*)
{
    const qsizetype n = items.size();
    if (n == 3) {
        m_creationStarted = true;
        const QPointF a = positionOf(items.at(0));
        const QPointF b = positionOf(items.at(1));
        const QPointF c = positionOf(items.at(2));
        // With a as origin, the centre offset u is equally far from the three points when u·b =
        // |b|²/2 and u·c = |c|²/2, solved here by determinants. For a (0,0), b (4,0), c (0,2): d =
        // 8, g = 8, h = 2, so u = (2,1) and the radius is √5.
        const double bx = b.x() - a.x(), by = b.y() - a.y();
        const double cx = c.x() - a.x(), cy = c.y() - a.y();
        const double d = cy * bx - cx * by;
        // d is twice the signed area of the triangle, so it vanishes when the positions lie on one
        // line or two coincide; the test has to come before the divisions by d.
        if (std::fabs(d) < 1e-20)
            return false;
        const double g = (bx * bx + by * by) / 2;
        const double h = (cx * cx + cy * cy) / 2;
        const double ux = (cy * g - by * h) * (1 / d);
        const double uy = (bx * h - cx * g) * (1 / d);
        m_radius1 = m_radius2 = std::sqrt(ux * ux + uy * uy);
        m_centroidPoint = QPointF(a.x() + ux, a.y() + uy);
    } else if (n == 2) {
        m_creationStarted = true;
        const QPointF a = positionOf(items.at(0));
        const QPointF b = positionOf(items.at(1));
        m_radius1 = m_radius2 = QLineF(a, b).length() / 2;
        m_centroidPoint = QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    } else if (n > 3) {
        QList<QPointF> positions;
        for (AbstractBaseItem* item : items)
            positions << positionOf(item);
        QPointF centre;
        double r = 0;
        // Positions on one line have no circle: refused rather than passed on as non-numbers.
        if (!geo::CalculerCercleNPts(positions, centre, r))
            return false;
        m_centroidPoint = centre;
        m_radius1 = r;
    }
    const double r = m_radius1;
    const QPointF c = m_centroidPoint;
    m_mesuresP[Mesure::Perimeter] = twoPi * r;
    m_mesuresP[Mesure::Area] = pi * r * r;
    m_mesuresP[Mesure::Radius1] = r;
    m_mesuresP[Mesure::Diameter] = 2 * r;
    m_mesuresP[Mesure::Distance2] = 2 * r;
    // Opposite corners of the square around the circle: centre (5,5) and radius 3 give (2,2) and
    // (8,8).
    m_points[0] = QPointF(c.x() - r, c.y() - r);
    m_points[1] = QPointF(c.x() + r, c.y() + r);
    prepareGeometryChange();
    m_ellipse->setRect(QRectF(m_points.at(0), m_points.at(1)).normalized());
    return computeMesures(static_cast<void*>(nullptr));
}

bool Circle3::computeMesures(void*)
{
    m_mesures[Mesure::Radius1] = calibrateValue(m_mesuresP[Mesure::Radius1]);
    m_mesures[Mesure::Distance2] = calibrateValue(m_mesuresP[Mesure::Distance2]);
    m_mesures[Mesure::Diameter] = calibrateValue(m_mesuresP[Mesure::Diameter]);
    // Area comes from the calibrated radius because it grows with the square of the scale: if a
    // radius of 10 becomes 5, the area is 25π, whereas scaling 100π like a length would give 50π.
    m_mesures[Mesure::Area] = pi * m_mesures[Mesure::Radius1] * m_mesures[Mesure::Radius1];
    m_mesures[Mesure::Perimeter] = twoPi * m_mesures[Mesure::Radius1];
    if (m_centroidHandgrip)
        m_centroidHandgrip->setPos(m_ellipse->rect().center());
    commonUpdateText();
    return true;
}

// The empty body overrides the base version, so no attributes are written for this item.
void Circle3::toXml(AttributeWriter) const
{
}

bool Circle3::fromXml(const QDomElement&)
{
    return true;
}

QPainterPath Circle3::shape() const
{
    return mapFromItem(m_ellipse, m_ellipse->shape());
}

// The ellipse child paints itself; the empty body also leaves out the base class's selection
// frame.
void Circle3::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void Circle3::fillContextMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("Area"), m_mesureIndex == 5, nullptr, 5);
    createMenuAction(menu, none, tr("Perimeter"), m_mesureIndex == 6, nullptr, 6);
    createMenuAction(menu, none, tr("Radius1"), m_mesureIndex == 7, nullptr, 7);
}

void Circle3::applyMenuChoice(int data)
{
    // The index is set before the refresh so that the text update runs with the new choice.
    m_mesureIndex = data;
    computeMesures(static_cast<void*>(nullptr));
}

void Circle3::contextMenuEvent(QGraphicsSceneContextMenuEvent*)
{
    runOperatorMenu(QCursor::pos(), this, &Circle3::fillContextMenu, &Circle3::applyMenuChoice);
}
