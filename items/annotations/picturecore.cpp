/*
 * Loads, places, scales and stores the picture that an annotation shows through a child pixmap
 * item. Pixmaps from a path, a document or an image in memory are handed to show, which centres
 * them on the owner's origin and records their natural rectangle. Scaling is computed from that
 * rectangle, so a picture has to be shown before scaleToSize can work. The two corner points live
 * in the owner's list: placeCorners derives them from the picture, while readGeometry and
 * handgripMoved set them first and the scale follows. A document is read in three steps:
 * readGeometry, the picture, then finishRead.
 */
#include "picturecore.h"

#include "framework/attributevalue.h"
#include "framework/attributewriter.h"
#include "documentpictures.h"
#include "framework/hovereventitem.h"
#include "regularfile.h"
#include "variantcodec.h"

#include <QBuffer>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <cmath>

// The owner's lists are kept by reference, so they must outlive this object. They may still be
// empty here: PictureItem fills them after building its core.
PictureCore::PictureCore(QGraphicsItem* owner, QList<QPointF>& points, QList<HoverEventItem*>& handgrips,
                         std::function<void()> geometryChanging)
    : m_owner(owner)
    , m_points(points)
    , m_handgrips(handgrips)
    , m_geometryChanging(std::move(geometryChanging))
{
    m_picture = new QGraphicsPixmapItem(owner);
    m_picture->setOpacity(m_opacity);
}

PictureCore::~PictureCore()
{
    // Deleting the child also takes it off its owner, so the owner's destructor does not delete it
    // a second time.
    delete m_picture;
}

QPixmap PictureCore::readPicture(const QString& path)
{
    QPixmap pixmap;
    if (path.startsWith(QLatin1Char(':'))) {
        pixmap.load(path);
        return pixmap;
    }
    if (!path.isEmpty())
        pixmap = QPixmap::fromImage(RegularFile::readImage(path));
    return pixmap;
}

QPixmap PictureCore::readDocumentPicture(const QString& stored, DocumentPictures* pictures)
{
    if (!pictures)
        return readPicture(stored);
    const QString path = pictures->admittedPath(stored);
    if (path.isEmpty())
        return QPixmap();
    if (path.startsWith(QLatin1Char(':')))
        return readPicture(path);
    // The size and the pixels come from the one descriptor that was checked: the file may have
    // been swapped for a FIFO since it was admitted.
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why))
        return QPixmap();
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    const QSize size = reader.size();
    // The size is asked for before decoding, so a picture beyond the budget is refused before its
    // pixels take any memory.
    if (size.isValid() && !pictures->admitPixels(stored, size))
        return QPixmap();
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    // A format that does not tell its size before decoding is counted once decoded.
    if (!size.isValid() && !pixmap.isNull() && !pictures->admitPixels(stored, pixmap.size()))
        return QPixmap();
    return pixmap;
}

void PictureCore::show(const QPixmap& pixmap)
{
    // The scene must hear of the change while boundingRect still returns the old rectangle, so
    // this comes before the pixmap and its offset are replaced.
    m_geometryChanging();
    const QPixmap shown = pixmap.isNull() ? QPixmap(builtInPicture()) : pixmap;
    m_picture->setPixmap(shown);
    // QRect::right is left plus width minus 1: a width of 100 gives 99 / 2 = 49 and a span of -49
    // to 51, a width of 5 gives 4 / 2 = 2 and a span of -2 to 3.
    const QRect r = shown.rect();
    // Integer halves, as the picture has always been centred; odd sizes lean to the left.
    m_picture->setOffset(-((r.left() + r.right()) / 2), -((r.top() + r.bottom()) / 2));
    // The child's own rectangle ignores its transform, so this is the size at scale 1. The
    // transform of the previous picture stays on until the next scaleToSize.
    m_natural = m_picture->boundingRect();
}

void PictureCore::load(const QString& path)
{
    m_path = path;
    show(readPicture(path));
}

void PictureCore::setImage(const QImage& image)
{
    m_path.clear();
    show(QPixmap::fromImage(image));
}

double PictureCore::scale() const
{
    return m_picture->transform().m11();
}

QRectF PictureCore::boundingRect() const
{
    return m_picture->mapRectToParent(m_picture->boundingRect());
}

// Writes by index and does not grow the lists, so both must already hold two entries.
void PictureCore::placeCorners()
{
    const QRectF r = boundingRect();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    m_handgrips.at(0)->setPos(m_points.at(0));
    m_handgrips.at(1)->setPos(m_points.at(1));
}

void PictureCore::scaleToSize(const QSizeF& size)
{
    // A zero natural side would divide by zero and a zero target could shrink the picture to
    // nothing; scale and corners then stay as they were.
    if (m_natural.width() == 0 || m_natural.height() == 0 || size.width() == 0 || size.height() == 0)
        return;
    // The larger ratio wins, so the picture keeps its proportions and covers the size asked for:
    // 200 x 100 fitted to 100 x 100 gives max(0.5, 1) = 1 and stays 200 x 100.
    const double s = std::max(size.width() / m_natural.width(), size.height() / m_natural.height());
    m_geometryChanging();
    m_picture->setTransform(QTransform::fromScale(s, s));
    placeCorners();
}

void PictureCore::toggleOpacity()
{
    // Only an opacity of exactly 1 turns to a half; another value, such as 0.3 read from a
    // document, goes to 1 first.
    m_opacity = m_opacity == 1.0f ? 0.5f : 1.0f;
    m_picture->setOpacity(m_opacity);
}

void PictureCore::press(const QPointF& scenePos)
{
    m_owner->setPos(scenePos);
    placeCorners();
}

void PictureCore::growTo(const QPointF& c)
{
    // The pressed point is the centre, so the distance counts twice: a cursor 30 to the right and
    // 10 below asks for 60 x 20.
    const QPointF p = m_owner->pos();
    scaleToSize(QSizeF(2 * std::abs(c.x() - p.x()), 2 * std::abs(c.y() - p.y())));
}

bool PictureCore::endEdition()
{
    const QRectF r = QRectF(m_points.at(0), m_points.at(1)).normalized();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    return r.width() > 0 && r.height() > 0;
}

void PictureCore::handgripMoved(const HoverEventItem* handgrip, const QPointF& scenePos)
{
    // The dragged corner is replaced by the cursor and the span to the other corner becomes the
    // size asked for. As the picture stays centred, both corners then move: pulling one corner of
    // a 100 x 100 picture out by 50 each way gives a span of 150, about 25 more on each side.
    m_points[0] = m_handgrips.at(0)->pos();
    m_points[1] = m_handgrips.at(1)->pos();
    const int index = handgrip->getId();
    if (index == 0 || index == 1)
        m_points[index] = m_owner->mapFromScene(scenePos);
    scaleToSize(QRectF(m_points.at(0), m_points.at(1)).normalized().size());
}

void PictureCore::paintFrame(QPainter* painter, bool selected) const
{
    if (!selected)
        return;
    QPen pen(Qt::black, 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(boundingRect());
}

// The scale is not written: finishRead works it out again from start and end.
void PictureCore::writeGeometry(AttributeWriter e) const
{
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(m_points.at(0))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_points.at(1))));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(m_owner->pos())));
    e.setAttribute(QStringLiteral("opacity"), QString::number(double(m_opacity)));
}

QString PictureCore::pictureText() const
{
    return variantToString(QVariant(m_picture->pixmap().toImage()));
}

void PictureCore::readGeometry(const QDomElement& e)
{
    // The corners only wait here for finishRead. Calling placeCorners or scaleToSize before that
    // would overwrite them with those of a picture not yet scaled.
    m_points[0] = attributeValue<QPointF>(e, QStringLiteral("start"));
    m_points[1] = attributeValue<QPointF>(e, QStringLiteral("end"));
    // Stored pictures without the attribute were meant to be seen.
    bool ok = false;
    const float opacity = e.attribute(QStringLiteral("opacity")).toFloat(&ok);
    m_opacity = ok ? opacity : 1.0f;
    m_owner->setPos(attributeValue<QPointF>(e, QStringLiteral("pos")));
}

QImage PictureCore::storedImage(const QDomElement& e)
{
    bool read = false;
    return stringToVariant(e.attribute(QStringLiteral("pixmap")), QMetaType::QImage, &read).value<QImage>();
}

QImage PictureCore::storedImage(const QDomElement& e, DocumentPictures* pictures)
{
    if (!pictures)
        return storedImage(e);
    QByteArray bytes = QByteArray::fromBase64(e.attribute(QStringLiteral("pixmap")).toLatin1());
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    QString name = e.attribute(QStringLiteral("guidname"));
    if (name.isEmpty())
        name = e.tagName();
    if (size.isValid() && !pictures->admitPixels(name, size))
        return QImage();
    QImage image = reader.read();
    if (!size.isValid() && !image.isNull() && !pictures->admitPixels(name, image.size()))
        return QImage();
    return image;
}

void PictureCore::finishRead()
{
    m_picture->setOpacity(m_opacity);
    const QRectF span = QRectF(m_points.at(0), m_points.at(1)).normalized();
    // Corners read from a document could be infinite or NaN, which the zero test in scaleToSize
    // would let through to the transform.
    if (std::isfinite(span.width()) && std::isfinite(span.height()))
        scaleToSize(span.size());
}
