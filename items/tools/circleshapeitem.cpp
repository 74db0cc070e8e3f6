/*
 * Keeps a circle as a centre and a radius and derives its box and values from them. Mouse moves in
 * the subclasses, a creation record and corner drags end in updateGeometry, which sets the
 * ellipse, moves the handgrips and has computeMesures fill the values in pixels and calibrated
 * units. endEdition then decides whether a drawn circle is kept. extract works on the picture
 * underneath instead: it copies the circle's box, whitens the pixels outside the disc and writes
 * the copy back.
 */
#include "circleshapeitem.h"

#include "framework/abstractscene.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QGraphicsEllipseItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// In pixels: endEdition compares it with the uncalibrated radius, so the calibration has no say in
// which circles are kept.
constexpr double minRadius = 8.0;

const QList<OutlineToolItem::Choice> circleMeasures{
    {QT_TRANSLATE_NOOP("CircleShapeItem", "Area"), Mesure::Area},
    {QT_TRANSLATE_NOOP("CircleShapeItem", "Perimeter"), Mesure::Perimeter},
    {QT_TRANSLATE_NOOP("CircleShapeItem", "Radius"), Mesure::Radius1},
    {QT_TRANSLATE_NOOP("CircleShapeItem", "Distance"), Mesure::Diameter},
};

} // namespace

CircleShapeItem::CircleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params)
    : OutlineToolItem(parent, id, typeName)
{
    m_outline = m_ellipse = new QGraphicsEllipseItem(this);
    addOutlineHandgrips(cornerGrips(HoverEventItem::Point));
    hideHandgrips();

    m_mesureIndex
        = ::getCommonParams(QString::fromLatin1(CommonParamsKey::CircleMesureIndex), Mesure::Area).toInt();

    const _AUTOPOINTPARAMS* record = generatedFrom(params);
    if (!record)
        return;
    // Comes before updateGeometry, whose computeMesures call already multiplies by the calibration
    // factor.
    if (record->sourceItem)
        copyCommonData(this, record->sourceItem);
    updateGeometry(record->point, record->radius1);
}

void CircleShapeItem::updateGeometry(const QPointF& c, double r)
{
    prepareGeometryChange();
    m_ellipse->setRect(circleBox(c, r));
    HoverEventItem::syncHandgrips(m_ellipse->rect(), m_handgrips);
    computeMesures(nullptr);
}

QRectF CircleShapeItem::outlineRect() const
{
    return m_ellipse->rect();
}

bool CircleShapeItem::computeMesures(void*)
{
    if (!radiusMesures())
        return false;
    const double r1 = m_radius1;
    const double r2 = m_radius2;
    const double f = m_calibrationFactor;
    constexpr double pi = std::numbers::pi;
    // Lengths take the factor once, the area twice: a radius of 10 px with a factor of 0.5 gives a
    // perimeter of 62.83 px and 31.42 calibrated, but an area of 314.16 px and 78.54 calibrated.
    m_mesuresP[Mesure::Distance2] = 2 * r2;
    m_mesures[Mesure::Distance2] = 2 * r2 * f;
    m_mesuresP[Mesure::Area] = pi * r1 * r1;
    m_mesures[Mesure::Area] = pi * (r1 * f) * (r1 * f);
    m_mesuresP[Mesure::Perimeter] = 2 * pi * r1;
    m_mesures[Mesure::Perimeter] = 2 * pi * r1 * f;
    m_mesuresP[Mesure::Diameter] = 2 * r1;
    m_mesures[Mesure::Diameter] = 2 * r1 * f;
    return showMesures();
}

bool CircleShapeItem::endEdition()
{
    const QPointF p0 = m_points.at(0);
    const QPointF p1 = m_points.at(1);
    // The second point must lie right of and below the first, and a radius of exactly 8 px still
    // passes.
    return p1.x() - p0.x() > 0 && p1.y() - p0.y() > 0 && m_mesuresP[Mesure::Radius1] >= minRadius;
}

QRectF CircleShapeItem::itemRectF(void* params)
{
    // params only selects scene coordinates here and is not read; without it the box is in this
    // item's own coordinates, the ellipse's parent.
    if (params)
        return m_ellipse->mapRectToScene(m_ellipse->rect());
    return m_ellipse->mapRectToParent(m_ellipse->rect());
}

void CircleShapeItem::fixupForTransform(_AUTOPOINTPARAMS& record, int, void*)
{
    const QRectF scene = m_ellipse->mapRectToScene(m_ellipse->rect());
    // The constructor takes the centre of a circle made from a record out of this same field.
    record.point = scene.center();
    record.rect = scene;
}

void CircleShapeItem::updatePoint(const QPointF& pos)
{
    auto* h = qobject_cast<HoverEventItem*>(sender());
    if (!h)
        return;
    prepareGeometryChange();
    const QRectF d = HoverEventItem::applyTranslation(h, m_ellipse->rect(), pos, m_ellipse);
    // The shorter side decides and its fraction is cut off: a dragged box of 40.7 by 55.2 gives a
    // side of 40 and a radius of 20.
    const int s = int(std::min(d.width(), d.height()));
    QRectF square;
    // Each corner grip anchors the square at the opposite corner, hence the negative sizes; an id
    // that is not a corner changes nothing.
    switch (h->getId()) {
    case 0:
        square = QRectF(d.x() + d.width(), d.y() + d.height(), -s, -s);
        break;
    case 2:
        square = QRectF(d.x(), d.y() + d.height(), s, -s);
        break;
    case 5:
        square = QRectF(d.x() + d.width(), d.y(), -s, s);
        break;
    case 7:
        square = QRectF(d.x(), d.y(), s, s);
        break;
    default:
        return;
    }
    // Without this the width for grips 0 and 5 would be negative, and so would the radius.
    square = square.normalized();
    // The square only gives the size: the circle keeps its centre.
    updateGeometry(m_centroidPoint, square.width() / 2);
    h->setTooltip(formatTextMesure(Mesure::Radius1));
    emit mesureChanged(this);
}

void CircleShapeItem::toXml(AttributeWriter e) const
{
    writeBoxXml(e, m_ellipse->rect(), true);
}

bool CircleShapeItem::fromXml(const QDomElement& e)
{
    // Both radii of these circles are always equal; the second radius feeds values 2 and 8.
    const QRectF rect = readBoxXml(e, true);
    prepareGeometryChange();
    m_ellipse->setRect(rect);
    HoverEventItem::syncHandgrips(rect, m_handgrips);
    rotate(0);
    // The stored flag alone would leave the handgrips draggable.
    setLockstate(locked());
    return true;
}

OutlineToolItem::ChoiceMenu CircleShapeItem::measureMenu() const
{
    return {staticMetaObject.className(), circleMeasures, CommonParamsKey::CircleMesureIndex};
}

void CircleShapeItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("none"), m_transformIndex == 0, nullptr, 0);
    createMenuAction(menu, none, tr("extract"), false, nullptr, ExtractChoice);
}

void CircleShapeItem::applyTransformChoice(int data)
{
    if (data == 0)
        setTransformIndex(0);
    else if (data == ExtractChoice)
        extract();
}

bool CircleShapeItem::extract()
{
    if (!m_linkScene)
        return false;
    const QRectF box = m_ellipse->mapRectToScene(m_ellipse->rect());
    // The whole-number radius serves both as the offset from the box corner to the centre and as
    // the disc's radius in the pixel test.
    const int c = int(m_radius1);
    // The box is taken in the picture's pixels, around the pixel that shows the disc's centre:
    // the underlay may be moved or turned in the scene.
    const QPoint centre = m_linkScene->sceneToUnderlayPixel(QPointF(int(box.x()) + c, int(box.y()) + c));
    const int x = centre.x() - c;
    const int y = centre.y() - c;
    const int w = int(box.width());
    const int h = int(box.height());

    // The copy is clipped to the underlay, so it starts at the clipped corner, not at (x, y).
    const QImage underlay = m_linkScene->getUnderlayImage();
    // With x = -5, c = 20 and a width of 40, the clip starts at 0 and is 35 wide; the disc's
    // centre is then at column -5 + 20 - 0 = 15 of the copy.
    const QRect clip = QRect(x, y, w, h).intersected(underlay.rect());
    if (clip.isEmpty())
        return false;
    QImage copy = m_linkScene->copyFromUnderlayImage(x, y, w, h);
    // The centre below is worked out from clip, so a copy of another size would put the disc in
    // the wrong place.
    if (copy.isNull() || copy.size() != clip.size())
        return false;
    // The loop writes each pixel as a QRgb, which needs 32 bits per pixel.
    if (copy.depth() != 32)
        copy = copy.convertToFormat(QImage::Format_ARGB32);

    const qint64 cx = qint64(x) + c - clip.x();
    const qint64 cy = qint64(y) + c - clip.y();
    const qint64 c2 = qint64(c) * c;
    for (int j = 0; j < copy.height(); ++j) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(j));
        for (int i = 0; i < copy.width(); ++i) {
            const qint64 di = i - cx;
            const qint64 dj = j - cy;
            // A pixel exactly on the radius turns white too: with c = 20, an offset of (12,16)
            // gives 144 + 256 = 400.
            if (di * di + dj * dj >= c2)
                line[i] = 0xFFFFFFFF;
        }
    }
    m_linkScene->copyToUnderlayImage(copy, QColor(Qt::white), clip.x(), clip.y(), copy.width(), copy.height());
    emit imageChanged(m_type, true);
    // Comes after the picture is written and announced, since this asks for the item's removal.
    setTransformIndex(RemoveAfterExtract);
    return true;
}
