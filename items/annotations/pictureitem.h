#pragma once

#include "framework/abstractbaseitem.h"
#include "picturecore.h"

// What the image overlay and the picture stamp share: the item side of their picture, placed by a
// press and a drag, scaled by its two corner handgrips, and a chooser (`edit`) run on release and
// on a double click. Where the pictures come from is each one's own. It declares no slots or
// signals of its own, so each keeps the meta-object of a direct item subclass.
class PictureItem : public AbstractBaseItem
{
public:
    ~PictureItem() override;

    qint32 mesuresFlag() override { return 0; }
    void mouseMove(QGraphicsSceneMouseEvent* event) override;
    void mousePress(QGraphicsSceneMouseEvent* event) override;
    typModeEdition mouseRelease(QGraphicsSceneMouseEvent* event) override;
    bool endEdition() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    virtual void loadPicture(const QString& path);
    virtual void setPictureImage(const QImage& image);
    void scaleToSize(const QSizeF& size);

    QRectF naturalRect() const { return m_core.naturalRect(); }
    QString picturePath() const { return m_core.path(); }
    float pictureOpacity() const { return m_core.opacity(); }
    // The scale of the picture (1 at its natural size).
    double pictureScale() const { return m_core.scale(); }

protected:
    // `type` names the concrete class: its name is the item's type name. Two point handgrips and
    // two points at (0, 0); no picture yet.
    PictureItem(QGraphicsItem* parent, int id, const QMetaObject& type);

    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    // A handgrip was dragged to p (scene coordinates); a call that does not come from a handgrip
    // changes nothing.
    void followHandgrip(const QPointF& p);
    // What the handgrips' drag reaches in both pictures: an override of the base's slot, not a
    // slot of this class.
    void updatePoint(const QPointF& p) override { followHandgrip(p); }
    // The common part and the picture's place and opacity from a stored element; the picture
    // itself is read between this and finishPictureRead.
    void readPictureGeometry(const QDomElement& e);
    void finishPictureRead();

    PictureCore m_core;
};
