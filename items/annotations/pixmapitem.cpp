#include "pixmapitem.h"

#include "abstractscene.h"
#include "commonparams.h"
#include "comparison.h"
#include "hovereventitem.h"
#include "matching.h"
#include "operatordialogs.h"
#include "variantcodec.h"

#include <QDomElement>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QPointF pointAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    return stringToVariant(e.attribute(name), QMetaType::QPointF, &ok).toPointF();
}

QString defaultPicture()
{
    return QStringLiteral(":/image.png");
}

// Only a regular file is opened: a FIFO or a device named in a document would block the window.
QPixmap readPicture(const QString& path)
{
    QPixmap pixmap;
    const QFileInfo info(path);
    if (!path.isEmpty() && (path.startsWith(QLatin1Char(':')) || (info.isFile() && info.isReadable())))
        pixmap.load(path);
    return pixmap;
}

} // namespace

PixmapItem::PixmapItem(QGraphicsItem* parent, int id, void* params)
    : AbstractBaseItem(parent, 1, nullptr)
{
    m_subType = ItemSubTypeAnnotation;
    m_type = QString::fromLatin1(metaObject()->className());
    computeGUID(m_type, id);
    if (m_guidName.isEmpty())
        m_guidName = m_type + QString::number(id);

    m_picture = new QGraphicsPixmapItem(this);
    m_picture->setOpacity(m_opacity);

    m_handgrips << new HoverEventItem(this, this, 0, HoverEventItem::Point)
                << new HoverEventItem(this, this, 1, HoverEventItem::Point);
    updateHandgrips();

    m_points << QPointF(0, 0) << QPointF(0, 0);

    const auto* record = static_cast<const _AUTOPOINTPARAMS*>(params);
    if (!record || record->text.isEmpty()) {
        // Not placed yet, but never without a picture: what it stores reads back the same.
        showPixmap(QPixmap());
        return;
    }
    m_creationStarted = true;
    loadPicture(record->text);
    setPos(record->point);
    placeCorners();
}

PixmapItem::~PixmapItem()
{
    delete m_picture;
}

AbstractBaseItem* PixmapItem::clone(int id)
{
    auto* copy = new PixmapItem(nullptr, id, nullptr);
    copyDataTo(copy);
    return copy;
}

void PixmapItem::showPixmap(const QPixmap& pixmap)
{
    prepareGeometryChange();
    const QPixmap shown = pixmap.isNull() ? QPixmap(defaultPicture()) : pixmap;
    m_picture->setPixmap(shown);
    const QRect r = shown.rect();
    // Integer halves, as the picture has always been centred; odd sizes lean to the left.
    m_picture->setOffset(-((r.left() + r.right()) / 2), -((r.top() + r.bottom()) / 2));
    m_natural = m_picture->boundingRect();
}

void PixmapItem::loadPicture(const QString& path)
{
    m_path = path;
    showPixmap(readPicture(path));
}

void PixmapItem::setPictureImage(const QImage& image)
{
    m_path.clear();
    showPixmap(QPixmap::fromImage(image));
}

double PixmapItem::pictureScale() const
{
    return m_picture->transform().m11();
}

void PixmapItem::placeCorners()
{
    const QRectF r = boundingRect();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    m_handgrips.at(0)->setPos(m_points.at(0));
    m_handgrips.at(1)->setPos(m_points.at(1));
}

void PixmapItem::scaleToSize(const QSizeF& size)
{
    if (m_natural.width() == 0 || m_natural.height() == 0 || size.width() == 0 || size.height() == 0)
        return;
    const double s = std::max(size.width() / m_natural.width(), size.height() / m_natural.height());
    prepareGeometryChange();
    m_picture->setTransform(QTransform::fromScale(s, s));
    placeCorners();
}

QRectF PixmapItem::boundingRect() const
{
    return m_picture->mapRectToParent(m_picture->boundingRect());
}

void PixmapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!isSelected())
        return;
    QPen pen(Qt::black, 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(boundingRect());
}

void PixmapItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    loadPicture(QString());
    setPos(event->scenePos());
    placeCorners();
    m_creationStarted = true;
}

void PixmapItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    const QPointF c = event->scenePos();
    const QPointF p = pos();
    scaleToSize(QSizeF(2 * std::abs(c.x() - p.x()), 2 * std::abs(c.y() - p.y())));
}

AbstractBaseItem::typModeEdition PixmapItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    edit();
    return 3;
}

bool PixmapItem::endEdition()
{
    const QRectF r = QRectF(m_points.at(0), m_points.at(1)).normalized();
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    return r.width() > 0 && r.height() > 0;
}

void PixmapItem::edit()
{
    if (m_previewed)
        return;
    QString file;
    if (!askOperatorFile(false, tr("Select one image to add in the scene"),
                         getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), QVariant()).toString(),
                         QStringLiteral("*png *jpg *jpeg *tiff * tif *bmp"), &file))
        return;
    loadPicture(file);
    scaleToSize(m_natural.size());
}

void PixmapItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    edit();
}

void PixmapItem::updatePoint(const QPointF& p)
{
    auto* handgrip = qobject_cast<HoverEventItem*>(sender());
    if (!handgrip)
        return;
    m_points[0] = m_handgrips.at(0)->pos();
    m_points[1] = m_handgrips.at(1)->pos();
    const int index = handgrip->getId();
    if (index == 0 || index == 1)
        m_points[index] = mapFromScene(p);
    scaleToSize(QRectF(m_points.at(0), m_points.at(1)).normalized().size());
}

void PixmapItem::fillPictureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("100%"), false, nullptr, 0);
    createMenuAction(menu, none, tr("50%"), false, nullptr, 1);
    createMenuAction(menu, none, tr("25%"), false, nullptr, 2);
    menu->addSeparator();
    createMenuAction(menu, none, tr("transparence"), false, nullptr, 3);
    if (m_natural.width() * m_natural.height() <= MaxTemplatePixels) {
        menu->addSeparator();
        createMenuAction(menu, none, tr("pixmapMatching"), false, nullptr, 4);
    }
    menu->addSeparator();
    createMenuAction(menu, none, tr("pixmapCompare"), false, nullptr, 5);
}

void PixmapItem::applyPictureChoice(int data)
{
    switch (data) {
    case 0: scaleToSize(m_natural.size()); break;
    case 1: scaleToSize(m_natural.size() * 0.5); break;
    case 2: scaleToSize(m_natural.size() * 0.25); break;
    case 3:
        m_opacity = m_opacity == 1.0f ? 0.5f : 1.0f;
        m_picture->setOpacity(m_opacity);
        break;
    case 4:
        if (m_natural.width() * m_natural.height() <= MaxTemplatePixels)
            emit transformIndex(this, MatchingIndex, false);
        break;
    case 5: emit transformIndex(this, CompareIndex, false); break;
    default: break;
    }
}

void PixmapItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed)
        return;
    QMenu menu;
    fillPictureMenu(&menu);
    if (QAction* chosen = menu.exec(event->screenPos()))
        applyPictureChoice(chosen->data().toInt());
}

void PixmapItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    if (code == MatchingIndex)
        templateFinder(record);
    else if (code == CompareIndex)
        templateCompare(record);
}

bool PixmapItem::templateUsable() const
{
    return m_natural.width() > 0 && m_natural.height() > 0 && m_linkScene;
}

void PixmapItem::templateFinder(_AUTOPOINTPARAMS& record)
{
    if (!templateUsable())
        return;
    // The matcher reads 8, 24 or 32-bit pixels only; a scene without an underlay has nothing to search.
    QImage underlay = m_linkScene->getUnderlayImage();
    if (underlay.isNull())
        return;
    underlay = underlay.convertToFormat(QImage::Format_RGB32);
    QList<QRectF> found;
    TemplateFinder(underlay, getUnderlayImage().convertToFormat(QImage::Format_RGB32), found, 0.9);
    // Matches are in underlay pixels; the new rectangles lie in the scene.
    const QPointF offset = m_linkScene->getUnderlayOffset();
    for (const QRectF& r : std::as_const(found))
        record.rects << r.translated(offset);
}

void PixmapItem::templateCompare(_AUTOPOINTPARAMS& record)
{
    if (!templateUsable())
        return;
    QImage underlay = m_linkScene->getUnderlayImage();
    if (underlay.isNull())
        return;
    underlay = underlay.convertToFormat(QImage::Format_RGB32);
    QImage picture = getUnderlayImage().convertToFormat(QImage::Format_RGB32);
    record.firstPoints.clear();
    record.points.clear();
    ImageAbsDiff(underlay, picture, record.firstPoints, record.points, 192.0);
    const QPointF offset = m_linkScene->getUnderlayOffset();
    for (QPointF& p : record.points)
        p += offset;
}

QImage PixmapItem::getUnderlayImage()
{
    return m_picture->pixmap().toImage();
}

QPixmap PixmapItem::getUnderlayPixmap()
{
    return m_picture->pixmap();
}

QPointF PixmapItem::getUnderlayOffset()
{
    return m_picture->pos();
}

bool PixmapItem::toXml(QDomElement& e) const
{
    commonWriteXML(e);
    e.setAttribute(QStringLiteral("start"), variantToString(QVariant(m_points.at(0))));
    e.setAttribute(QStringLiteral("end"), variantToString(QVariant(m_points.at(1))));
    e.setAttribute(QStringLiteral("pos"), variantToString(QVariant(pos())));
    e.setAttribute(QStringLiteral("opacity"), QString::number(double(m_opacity)));
    e.setAttribute(QStringLiteral("path"), QString());
    e.setAttribute(QStringLiteral("pixmap"), variantToString(QVariant(m_picture->pixmap().toImage())));
    return true;
}

bool PixmapItem::fromXml(const QDomElement& e)
{
    m_creationStarted = true;
    commonReadXML(e);
    m_points[0] = pointAttribute(e, QStringLiteral("start"));
    m_points[1] = pointAttribute(e, QStringLiteral("end"));
    // Stored pictures without the attribute were meant to be seen.
    bool ok = false;
    const float opacity = e.attribute(QStringLiteral("opacity")).toFloat(&ok);
    m_opacity = ok ? opacity : 1.0f;
    setPos(pointAttribute(e, QStringLiteral("pos")));

    const QString path = e.attribute(QStringLiteral("path"));
    QPixmap fromFile = path.isEmpty() ? QPixmap() : readPicture(path);
    if (!fromFile.isNull()) {
        m_path = path;
        showPixmap(fromFile);
    } else {
        bool read = false;
        const QImage stored
            = stringToVariant(e.attribute(QStringLiteral("pixmap")), QMetaType::QImage, &read).value<QImage>();
        if (!stored.isNull())
            setPictureImage(stored);
        else
            loadPicture(QString());
    }
    m_picture->setOpacity(m_opacity);
    const QRectF span = QRectF(m_points.at(0), m_points.at(1)).normalized();
    if (std::isfinite(span.width()) && std::isfinite(span.height()))
        scaleToSize(span.size());
    return true;
}
