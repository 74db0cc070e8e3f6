#pragma once

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class AttributeWriter;
class DocumentPictures;
class HoverEventItem;
class QDomElement;
class QGraphicsItem;
class QGraphicsPixmapItem;
class QImage;
class QPainter;

// The picture an annotation shows: a child pixmap item centred on the owner's origin, its natural
// rectangle, a uniform scale and an opacity, the owner's two corner points and handgrips kept on
// the shown corners, and the attributes a document stores for it. The image overlay and the
// picture stamp both hold one; each decides where its pictures come from.
class PictureCore
{
public:
    // points and handgrips are the owner's (two of each); geometryChanging is called before the
    // owner's bounding rectangle changes.
    PictureCore(QGraphicsItem* owner, QList<QPointF>& points, QList<HoverEventItem*>& handgrips,
                std::function<void()> geometryChanging);
    ~PictureCore();
    PictureCore(const PictureCore&) = delete;
    PictureCore& operator=(const PictureCore&) = delete;

    // Only a readable regular file (or a resource) is opened: a FIFO or a device named in a
    // document would block the window. Null when nothing was read.
    static QPixmap readPicture(const QString& path);
    static QString builtInPicture() { return QStringLiteral(":/image.png"); }
    // A picture a document names, through the document's reader when there is one (null when it
    // is not admitted, not found or beyond the document's budget); without one, as readPicture.
    static QPixmap readDocumentPicture(const QString& stored, DocumentPictures* pictures);

    // Shows the pixmap, or the built-in picture when it is null.
    void show(const QPixmap& pixmap);
    // Remembers the path and shows what it holds.
    void load(const QString& path);
    // Shows an image that came without a file.
    void setImage(const QImage& image);
    void scaleToSize(const QSizeF& size);
    // Points and handgrips onto the shown picture's corners.
    void placeCorners();

    QGraphicsPixmapItem* child() const { return m_picture; }
    QRectF naturalRect() const { return m_natural; }
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }
    float opacity() const { return m_opacity; }
    void toggleOpacity();
    double scale() const;
    // The shown picture in the owner's coordinates.
    QRectF boundingRect() const;

    // Mouse creation and editing, as the scene drives them.
    void press(const QPointF& scenePos);
    void growTo(const QPointF& scenePos);
    bool endEdition();
    void handgripMoved(const HoverEventItem* handgrip, const QPointF& scenePos);
    void paintFrame(QPainter* painter, bool selected) const;

    // "start", "end", "pos" and "opacity"; the owner writes "path" and "pixmap".
    void writeGeometry(AttributeWriter e) const;
    void readGeometry(const QDomElement& e);
    // After the picture is read: opacity onto the child, scale from the stored corners.
    void finishRead();
    QString pictureText() const;
    // The picture a "pixmap" attribute holds; null when it holds none.
    static QImage storedImage(const QDomElement& e);
    // The same, counted against the document's budget when a reader is given: null beyond it.
    static QImage storedImage(const QDomElement& e, DocumentPictures* pictures);

private:
    QGraphicsItem* m_owner;
    QList<QPointF>& m_points;
    QList<HoverEventItem*>& m_handgrips;
    std::function<void()> m_geometryChanging;
    QGraphicsPixmapItem* m_picture = nullptr;
    QRectF m_natural;
    QString m_path;
    float m_opacity = 1.0f;
};
