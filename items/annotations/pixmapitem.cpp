/*
 * Implements a picture item that is filled from a file the operator picks and that can be searched
 * for in, or compared with, the scene's underlay image. A menu choice emits transformIndex with a
 * conversion code; fixupForTransform takes the same codes and has templateFinder or
 * templateCompare fill the record. Storing embeds the pixels and leaves the path empty, while
 * reading tries a path first, then the embedded picture, then the built-in one.
 */
#include "pixmapitem.h"

#include "framework/abstractscene.h"
#include "framework/commonparams.h"
#include "documentpictures.h"
#include "detections/comparison.h"
#include "framework/hovereventitem.h"
#include "detections/matching.h"
#include "operatordialogs.h"

#include <QDomElement>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>

PixmapItem::PixmapItem(QGraphicsItem* parent, int id, void* params)
    : PictureItem(parent, id, staticMetaObject)
{
    const _AUTOPOINTPARAMS* record = _AUTOPOINTPARAMS::from(params);
    if (!record || record->text.isEmpty()) {
        // Not placed yet, but never without a picture: what it stores reads back the same.
        m_core.show(QPixmap());
        return;
    }
    m_creationStarted = true;
    loadPicture(record->text);
    setPos(record->point);
    // Loading leaves both corners at (0, 0), and endEdition would then report a frame without
    // area.
    m_core.placeCorners();
}

PixmapItem::~PixmapItem() = default;

AbstractBaseItem* PixmapItem::clone(int id)
{
    return cloneAs<PixmapItem>(id);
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
    // The child still has the previous picture's scale; asking for the natural size sets it back
    // to 1 and puts the corners on the new picture.
    scaleToSize(m_core.naturalRect().size());
}

// The last number of each entry is the one applyPictureChoice switches on, so the two functions
// must be changed together.
void PixmapItem::fillPictureMenu(QMenu* menu)
{
    const QRectF natural = m_core.naturalRect();
    const QIcon none;
    createMenuAction(menu, none, tr("100%"), false, nullptr, 0);
    createMenuAction(menu, none, tr("50%"), false, nullptr, 1);
    createMenuAction(menu, none, tr("25%"), false, nullptr, 2);
    menu->addSeparator();
    createMenuAction(menu, none, tr("transparence"), false, nullptr, 3);
    // The limit is on the area: 256 x 256 = 65536 is still offered, 300 x 220 = 66000 is not.
    if (natural.width() * natural.height() <= MaxTemplatePixels) {
        menu->addSeparator();
        createMenuAction(menu, none, tr("pixmapMatching"), false, nullptr, 4);
    }
    menu->addSeparator();
    createMenuAction(menu, none, tr("pixmapCompare"), false, nullptr, 5);
}

void PixmapItem::applyPictureChoice(int data)
{
    const QRectF natural = m_core.naturalRect();
    switch (data) {
    case 0: scaleToSize(natural.size()); break;
    // Percentages refer to the natural size and not to the shown one, so choosing 50% twice still
    // gives a scale of 0.5.
    case 1: scaleToSize(natural.size() * 0.5); break;
    case 2: scaleToSize(natural.size() * 0.25); break;
    case 3: m_core.toggleOpacity(); break;
    case 4:
        // Tested again because this function is public and can be called with 4 when the menu did
        // not offer it.
        if (natural.width() * natural.height() <= MaxTemplatePixels)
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
    runOperatorMenu(event->screenPos(), this, &PixmapItem::fillPictureMenu, &PixmapItem::applyPictureChoice);
}

// Changes the record in place; a code other than these two leaves it as it came.
void PixmapItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    if (code == MatchingIndex)
        templateFinder(record);
    else if (code == CompareIndex)
        templateCompare(record);
}

QImage PixmapItem::searchedUnderlay() const
{
    const QRectF natural = m_core.naturalRect();
    if (!(natural.width() > 0 && natural.height() > 0) || !m_linkScene)
        return QImage();
    // The matcher reads 8, 24 or 32-bit pixels only; a scene without an underlay has nothing to search.
    const QImage underlay = m_linkScene->getUnderlayImage();
    // A null image goes back unconverted and tells both callers to stop.
    return underlay.isNull() ? underlay : underlay.convertToFormat(QImage::Format_RGB32);
}

void PixmapItem::templateFinder(_AUTOPOINTPARAMS& record)
{
    QImage underlay = searchedUnderlay();
    if (underlay.isNull())
        return;
    QList<QRectF> found;
    TemplateFinder(underlay, getUnderlayImage().convertToFormat(QImage::Format_RGB32), found, 0.9);
    // Matches are in underlay pixels; the new rectangles lie in the scene.
    const QPointF offset = m_linkScene->getUnderlayOffset();
    // Matches are added to what rects already holds, whereas templateCompare empties its lists
    // first. With an offset of (100, 0), a match at (10, 20) lands at (110, 20).
    for (const QRectF& r : std::as_const(found))
        record.rects << r.translated(offset);
}

void PixmapItem::templateCompare(_AUTOPOINTPARAMS& record)
{
    QImage underlay = searchedUnderlay();
    if (underlay.isNull())
        return;
    QImage picture = getUnderlayImage().convertToFormat(QImage::Format_RGB32);
    // Emptied so that the record holds this comparison alone. When there is nothing to compare,
    // the return above leaves both lists untouched.
    record.firstPoints.clear();
    record.points.clear();
    ImageAbsDiff(underlay, picture, record.firstPoints, record.points, 192.0);
    const QPointF offset = m_linkScene->getUnderlayOffset();
    for (QPointF& p : record.points)
        p += offset;
}

// Returns this item's own picture at its natural size, without scale or opacity; the scene's
// underlay is what searchedUnderlay fetches through m_linkScene.
QImage PixmapItem::getUnderlayImage()
{
    return m_core.child()->pixmap().toImage();
}

QPixmap PixmapItem::getUnderlayPixmap()
{
    return m_core.child()->pixmap();
}

// The picture is centred by the pixmap's offset and not by the child's position, so the centring
// does not show in this value.
QPointF PixmapItem::getUnderlayOffset()
{
    return m_core.child()->pos();
}

void PixmapItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    m_core.writeGeometry(e);
    // An empty path sends fromXml straight to the embedded pixels, so the document does not depend
    // on the source file.
    e.setAttribute(QStringLiteral("path"), QString());
    e.setAttribute(QStringLiteral("pixmap"), m_core.pictureText());
}

bool PixmapItem::fromXml(const QDomElement& e)
{
    readPictureGeometry(e);

    DocumentPictures* pictures = LinkScene() ? LinkScene()->documentPictures() : nullptr;
    const QString path = e.attribute(QStringLiteral("path"));
    const QPixmap fromFile = path.isEmpty() ? QPixmap() : PictureCore::readDocumentPicture(path, pictures);
    if (!fromFile.isNull()) {
        // The path is set apart from the pixmap because load would read the file a second time,
        // and without the document's budget.
        m_core.setPath(path);
        m_core.show(fromFile);
    } else {
        const QImage stored = PictureCore::storedImage(e, pictures);
        if (!stored.isNull())
            setPictureImage(stored);
        else
            loadPicture(QString());
    }
    finishPictureRead();
    return true;
}
