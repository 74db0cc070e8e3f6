#pragma once

#include "abstractbaseitem.h"

#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cmath>

class QGraphicsItem;
class DocumentPictures;
class QGraphicsPixmapItem;

// Interface of the measurement document's scene: the operations on the underlay image, the
// rendering and the adding of items, and the few values that items and views read.
// The main program holds the one implementation.
class AbstractScene : public QGraphicsScene
{
    Q_OBJECT

public:
    AbstractScene()
        : QGraphicsScene(nullptr)
    {
    }
    ~AbstractScene() override = default;

    // Item that receives mouse presses in tool modes: the item being drawn or the one selected.
    AbstractBaseItem* activeItem() const { return m_activeItem.data(); }
    void setActiveItem(AbstractBaseItem* item) { m_activeItem = item; }
    // Item that was last the only selected one; first operand of a measure.
    AbstractBaseItem* currentItem() const { return m_currentItem.data(); }
    void setCurrentItem(AbstractBaseItem* item) { m_currentItem = item; }
    QGraphicsPixmapItem* underlayPixmapItem() const { return m_underlayItem; }

    // Vertical scale factor of the main view's transform.
    double mainViewScale() const { return m_mainViewScale; }
    void setMainViewScale(double scale) { m_mainViewScale = scale; }
    double secondViewScale() const { return m_secondViewScale; }
    void setSecondViewScale(double scale) { m_secondViewScale = scale; }
    bool secondViewShown() const { return m_secondViewShown; }
    void setSecondViewShown(bool shown) { m_secondViewShown = shown; }
    // Set while a document is read: the pictures its items name are read through it.
    DocumentPictures* documentPictures() const { return m_documentPictures; }
    void setDocumentPictures(DocumentPictures* pictures) { m_documentPictures = pictures; }

    bool videoRunning() const { return m_videoRunning; }
    void setVideoRunning(bool running) { m_videoRunning = running; }

    // Puts an item on the items layer.
    virtual void addPrimitive(AbstractBaseItem* item) = 0;
    // Kept for the layout of the interface; has no effect.
    virtual void reserved() = 0;
    // Creates a drawing-tool or annotation item by class name and adds it.
    virtual AbstractBaseItem* createPrimitive(const QString& name, QGraphicsItem* parent, void* params) = 0;

    // Maps scene positions to positions in the underlay picture. This default knows only the
    // underlay's offset; a scene whose underlay can also turn answers with its whole transform.
    virtual QTransform getSceneToUnderlayTransform()
    {
        const QPointF offset = getUnderlayOffset();
        return QTransform::fromTranslate(-offset.x(), -offset.y());
    }

    // The underlay pixel shown at a scene pixel, and the scene position of an underlay pixel
    // (where its top-left corner shows when the underlay is not turned). Pixels are mapped by
    // their centres, so that a quarter turn maps whole pixels onto whole pixels.
    QPoint sceneToUnderlayPixel(const QPointF& scenePos)
    {
        const QPointF centre(std::floor(scenePos.x()) + 0.5, std::floor(scenePos.y()) + 0.5);
        const QPointF p = getSceneToUnderlayTransform().map(centre);
        return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
    }
    QPointF underlayPixelToScene(const QPoint& pixel)
    {
        const QPointF centre = getSceneToUnderlayTransform().inverted().map(QPointF(pixel) + QPointF(0.5, 0.5));
        return centre - QPointF(0.5, 0.5);
    }

public Q_SLOTS:
    virtual QPixmap getRenderToPixmap(int margin = 5, bool cropped = false) = 0;
    virtual QImage getRenderToQImage(int margin = 5, bool cropped = false) = 0;
    virtual QImage getFlattenQImage() = 0;
    virtual QImage getFlattenQImage(QRectF rect) = 0;
    virtual void setUnderlayImage(const QImage* image, QPointF pos = QPointF(0, 0)) = 0;
    virtual void updateUnderlayImage(const QImage* image, QPointF pos = QPointF(0, 0)) = 0;
    virtual void copyToUnderlayImage(QImage inImage, int x, int y, int width, int height) = 0;
    virtual void copyToUnderlayImage(QImage inImage, QColor filldst, int x, int y, int width, int height) = 0;
    virtual QImage copyFromUnderlayImage(int x, int y, int width, int height) = 0;
    virtual QImage getUnderlayImage() = 0;
    virtual QPixmap getUnderlayPixmap() = 0;
    virtual QPointF getUnderlayOffset() = 0;
    virtual QList<QGraphicsItem*> getOverlayItems() = 0;
    virtual void rotateUnderlayImage(double angle) = 0;

protected:
    QPointer<AbstractBaseItem> m_activeItem;
    DocumentPictures* m_documentPictures = nullptr;
    QPointer<AbstractBaseItem> m_currentItem;
    QGraphicsPixmapItem* m_underlayItem = nullptr; // not owned here: a child of the background layer
    double m_mainViewScale = 1.0;
    double m_secondViewScale = 1.0;
    bool m_secondViewShown = false;
    bool m_videoRunning = false;
};
