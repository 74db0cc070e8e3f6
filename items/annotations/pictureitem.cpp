/*
 * Connects an item's mouse events, painting and document reading to the picture core that does the
 * work. A press puts the picture down, moves grow it around that point, and the release runs edit,
 * which the derived class supplies. When a document is read, the derived class loads its picture
 * between readPictureGeometry and finishPictureRead.
 */
#include "pictureitem.h"

#include "framework/hovereventitem.h"
#include "framework/simpletextitem.h"

#include <QGraphicsSceneMouseEvent>

PictureItem::PictureItem(QGraphicsItem* parent, int id, const QMetaObject& type)
    : AbstractBaseItem(parent, 1, nullptr)
    , m_core(this, m_points, m_handgrips, [this] { prepareGeometryChange(); })
{
    setIdentity(ItemSubTypeAnnotation, QString::fromLatin1(type.className()), id);

    m_handgrips << new HoverEventItem(this, this, 0, HoverEventItem::Point)
                << new HoverEventItem(this, this, 1, HoverEventItem::Point);
    updateHandgrips();

    // The core writes both points by index, so they must exist before its first placeCorners.
    m_points << QPointF(0, 0) << QPointF(0, 0);
    // A picture shows no values; its empty label would sit on the picture's centre and take the
    // clicks meant for the picture.
    if (SimpleTextItem* label = labelItem())
        label->setVisible(false);
}

PictureItem::~PictureItem() = default;

void PictureItem::loadPicture(const QString& path)
{
    m_core.load(path);
}

void PictureItem::setPictureImage(const QImage& image)
{
    m_core.setImage(image);
}

void PictureItem::scaleToSize(const QSizeF& size)
{
    m_core.scaleToSize(size);
}

QRectF PictureItem::boundingRect() const
{
    return m_core.boundingRect();
}

void PictureItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_core.paintFrame(painter, isSelected());
}

void PictureItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    // An empty path brings the placeholder: the built-in picture, or what an override of
    // loadPicture puts in its place.
    loadPicture(QString());
    m_core.press(event->scenePos());
    m_creationStarted = true;
}

void PictureItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    m_core.growTo(event->scenePos());
}

AbstractBaseItem::typModeEdition PictureItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    edit();
    return FinishedBackToSelect;
}

bool PictureItem::endEdition()
{
    return m_core.endEdition();
}

void PictureItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void PictureItem::followHandgrip(const QPointF& p)
{
    if (auto* handgrip = qobject_cast<HoverEventItem*>(sender()))
        m_core.handgripMoved(handgrip, p);
}

void PictureItem::readPictureGeometry(const QDomElement& e)
{
    // A stored item is already placed; without this the next press would replace its picture and
    // move it.
    m_creationStarted = true;
    commonReadXML(e);
    m_core.readGeometry(e);
}

void PictureItem::finishPictureRead()
{
    m_core.finishRead();
    setLockstate(locked());
}
