/*
 * Measures an upright or turned box and turns it into what the scene needs to make another item:
 * circle radii, a snapshot file or a list of similar places. The image operations first cut the
 * box to whole pixels, of the underlay or of a picture lying over it, and give up quietly when
 * that crop is empty. Matches travel back through the record in scene coordinates, while snapshots
 * go through memory before they reach the disk. Menu values either run an operation at once or set
 * a transform index, whose code fixupForTransform later answers.
 */
#include "rectangleshapeitem.h"

#include "framework/abstractscene.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "detections/matching.h"
#include "annotations/operatordialogs.h"
#include "annotations/pixmapitem.h"
#include "safesave.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QStandardPaths>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// The menu and file-dialog texts below are looked up in the context of the tool that shows them,
// known only when the program runs; these marks give each tool's entries to the translators.
[[maybe_unused]] const char* const toolContextTexts[] = {
    QT_TRANSLATE_NOOP("RectangleItem", "none"),
    QT_TRANSLATE_NOOP("RectangleItem", "toInCircle"),
    QT_TRANSLATE_NOOP("RectangleItem", "toOutCircle"),
    QT_TRANSLATE_NOOP("RectangleItem", "imageMatching"),
    QT_TRANSLATE_NOOP("RectangleItem", "pixmapMatching"),
    QT_TRANSLATE_NOOP("RectangleItem", "snapImageSelection..."),
    QT_TRANSLATE_NOOP("RectangleItem", "snapPixMapSelection..."),
    QT_TRANSLATE_NOOP("RectangleItem", "transfert2PixMap"),
    QT_TRANSLATE_NOOP("RectangleItem", "Select Image"),
    QT_TRANSLATE_NOOP("RectangleItem", "Image files (*.png *jpg *jpeg *tif *tiff *bmp)"),
    QT_TRANSLATE_NOOP("RectangleItem", "The image could not be saved as %1"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "none"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "toInCircle"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "toOutCircle"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "imageMatching"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "pixmapMatching"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "snapImageSelection..."),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "snapPixMapSelection..."),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "transfert2PixMap"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "Select Image"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "Image files (*.png *jpg *jpeg *tif *tiff *bmp)"),
    QT_TRANSLATE_NOOP("RectangleItemFeret", "The image could not be saved as %1"),
};

const QList<BoxShapeItem::Grip> rectangleGrips{{0, 3}, {2, 3}, {7, 3}, {5, 3}, {3, 1}, {4, 1}, {1, 2}, {6, 2}};

void warnOperator(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    execOperatorDialog(box);
}

// Matches other than the template's own place, moved from underlay pixels into the scene.
void appendMatches(const QList<QRectF>& found, const QPointF& ownCentre, const QPointF& offset,
                   QList<QRectF>& rects)
{
    // The template is found again where it was cut, so a match is dropped when its centre differs
    // from ownCentre by no more than 1e-12 on both axes. A shift along one axis is enough to keep
    // it: centres (12.5, 8) and (40.5, 8) differ by 28 in x, so the second one is added.
    for (const QRectF& r : found) {
        const QPointF d = r.center() - ownCentre;
        if (std::abs(d.x()) > 1e-12 || std::abs(d.y()) > 1e-12)
            rects << r.translated(offset);
    }
}

QString imageFolder()
{
    const QString folder
        = getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), QVariant()).toString();
    // Unset, the snapshot would land in a folder "0" below the working folder.
    return folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) : folder;
}

} // namespace

RectangleShapeItem::RectangleShapeItem(const QString& typeName, QGraphicsItem* parent, int id, void* params)
    : BoxShapeItem(typeName, Outline::Rectangle, rectangleGrips, parent, id)
{
    // Without a record the item stays empty, ready to be dragged. With one, only points and
    // outline are set: computeMesures needs distances(), which is pure virtual here, so the
    // derived constructors call it once their own part is running.
    const _AUTOPOINTPARAMS* record = startFromRecord(params);
    if (!record)
        return;
    m_points[0] = record->rect.topLeft();
    m_points[1] = record->rect.bottomRight();
    setOutlineRect(record->rect);
}

RectangleShapeItem::~RectangleShapeItem() = default;

// Fails while boxSize gives no box. A null params computes the values anew; any other pointer only
// shows those already stored. Each value is kept twice, in pixels and times the calibration
// factor: a 30 x 40 box with factor 0.5 has perimeter 140 in pixels and 70 calibrated.
bool RectangleShapeItem::computeMesures(void* params)
{
    double w = 0;
    double h = 0;
    if (!boxSize(w, h))
        return false;
    if (!params) {
        const double f = m_calibrationFactor;
        const auto [d1, d2] = distances(w, h);
        m_mesuresP[Mesure::Distance1] = d1;
        m_mesures[Mesure::Distance1] = f * d1;
        m_mesuresP[Mesure::Distance2] = d2;
        m_mesures[Mesure::Distance2] = f * d2;
        m_mesuresP[Mesure::Perimeter] = 2 * (w + h);
        m_mesures[Mesure::Perimeter] = 2 * (f * w + f * h);
        storeRectangleSides(w, h);
    }
    return showMesures();
}

// Fills the record for the conversion named by code; for other codes only the centre is set. The
// sides are taken in pixels, as the new item is drawn in the scene: a 30 x 40 box gives radius 25
// for 4104, the circle through its corners, and 15 for 8200, half the shorter side.
void RectangleShapeItem::fixupForTransform(_AUTOPOINTPARAMS& record, int code, void*)
{
    record.point = m_centroidHandgrip ? m_centroidHandgrip->scenePos() : mapToScene(centroid());
    const double w = m_mesuresP[Mesure::Box::Width];
    const double h = m_mesuresP[Mesure::Box::Height];
    if (code == 4104) {
        record.radius1 = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2));
        record.radius2 = 0;
    } else if (code == 8200) {
        record.radius1 = std::min(w, h) / 2;
        record.radius2 = 0;
    } else if (code == 4608) {
        // Cleared first, so that a crop that is empty or a save that fails leaves an empty text in
        // the record instead of the path of an earlier snapshot.
        m_snapshotPath.clear();
        snapSelection(true);
        record.text = m_snapshotPath;
    } else if (code == 16416) {
        templateFinder(record);
    } else if (code == 24608) {
        templateFinderPix(record);
    }
}

QRect RectangleShapeItem::underlayCrop(QImage* underlay) const
{
    if (!m_linkScene || m_points.size() < 2)
        return QRect();
    // The two points may have been dragged in any direction; normalized() makes the sides
    // positive. The negated test below also refuses sides that are not a number.
    QRectF box = QRectF(m_points.at(0), m_points.at(1)).normalized();
    if (!(box.width() > 0 && box.height() > 0))
        return QRect();
    // From item coordinates to the scene by pos(), then to underlay pixels by taking off the
    // offset: a box at 5 in an item at 100, over an underlay placed at 20, begins at pixel 85.
    // Rotation plays no part in this, so the crop is an upright one.
    box.translate(pos() - m_linkScene->getUnderlayOffset());
    *underlay = m_linkScene->getUnderlayImage();
    // Rounding to whole pixels can push an edge past the image, so the result is cut a second
    // time; QImage::copy would fill the part outside with blank pixels.
    return box.intersected(QRectF(underlay->rect())).toRect().intersected(underlay->rect());
}

void RectangleShapeItem::templateFinder(_AUTOPOINTPARAMS& record)
{
    QImage underlay;
    const QRect crop = underlayCrop(&underlay);
    if (crop.isEmpty())
        return;
    // The matcher reads 8, 24 and 32-bit pixels only.
    underlay = underlay.convertToFormat(QImage::Format_RGB32);
    QList<QRectF> found;
    // The template is copied from the converted image, so both have the same pixel format.
    TemplateFinder(underlay, underlay.copy(crop), found, 0.9);
    // QRectF keeps the half pixel of the centre: a crop from 10 with width 5 has its centre at
    // 12.5, where QRect::center() would give 12 and the box would no longer recognise its own
    // place.
    appendMatches(found, QRectF(crop).center(), m_linkScene->getUnderlayOffset(), record.rects);
}

AbstractBaseItem* RectangleShapeItem::look2PixmapItem()
{
    if (!m_linkScene)
        return nullptr;
    const QRectF mine = sceneBoundingRect();
    for (QGraphicsItem* item : m_linkScene->getOverlayItems()) {
        // Plain graphics items give null here and are passed over. The type name is compared too,
        // because the cast also accepts classes derived from PixmapItem.
        auto* picture = qobject_cast<PixmapItem*>(item->toGraphicsObject());
        if (picture && picture->getType() == QLatin1String("PixmapItem") && picture->sceneBoundingRect().contains(mine))
            return picture;
    }
    return nullptr;
}

QRect RectangleShapeItem::pictureCrop(AbstractBaseItem* item) const
{
    // A null item ends here as well, so callers may pass the result of look2PixmapItem unchecked.
    // In return, a crop that is not empty proves that the item is a PixmapItem.
    auto* picture = qobject_cast<PixmapItem*>(item);
    if (!picture)
        return QRect();
    const QRectF shown = picture->sceneBoundingRect();
    const QRectF part = mapRectToScene(outlineRect()).intersected(shown);
    if (part.isEmpty())
        return QRect();
    // Scene lengths over the shown picture are its pixels times its scale.
    const double s = picture->pictureScale() > 0 ? picture->pictureScale() : 1.0;
    // With scale 2, a box that starts 20 scene units right of the picture and is 40 wide covers 20
    // picture pixels from pixel 10 on. A scale of zero or less counts as 1, which avoids dividing
    // by it.
    const QRectF pixels((part.topLeft() - shown.topLeft()) / s, part.size() / s);
    return pixels.toRect().intersected(picture->getUnderlayImage().rect());
}

void RectangleShapeItem::templateFinderPix(_AUTOPOINTPARAMS& record)
{
    AbstractBaseItem* picture = m_linkScene ? look2PixmapItem() : nullptr;
    const QRect crop = pictureCrop(picture);
    if (crop.isEmpty())
        return;
    // m_linkScene is set from here on: without a scene the picture is null and its crop empty.
    QImage underlay = m_linkScene->getUnderlayImage().convertToFormat(QImage::Format_RGB32);
    if (underlay.isNull())
        return;
    const QImage templ = static_cast<PixmapItem*>(picture)->getUnderlayImage().copy(crop).convertToFormat(QImage::Format_RGB32);
    QList<QRectF> found;
    TemplateFinder(underlay, templ, found, 0.9);
    appendMatches(found, QRectF(crop).center(), m_linkScene->getUnderlayOffset(), record.rects);
}

bool RectangleShapeItem::saveWithDialog(const QImage& crop)
{
    // The class name of the real object, not of this base, picks the translation context, so each
    // tool shows its own texts.
    const char* context = metaObject()->className();
    // Cancelling the dialog returns false without a warning; a failed write returns false after
    // one.
    QString path;
    if (!askOperatorFile(true, QCoreApplication::translate(context, "Select Image"), imageFolder(),
                         QCoreApplication::translate(context, "Image files (*.png *jpg *jpeg *tif *tiff *bmp)"), &path))
        return false;
    // The image is encoded in memory first, so an encoding error is noticed before the chosen file
    // is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The suffix chooses the format, "Photo.JPG" giving "jpg". A name without suffix leaves the
    // format empty, and a buffer has no file name to guess it from, so the write fails and the
    // operator is warned.
    QImageWriter writer(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    if (!writer.write(crop) || !SafeSave::writeFile(path, bytes)) {
        warnOperator(QCoreApplication::translate(context, "Select Image"),
                     QCoreApplication::translate(context, "The image could not be saved as %1").arg(path));
        return false;
    }
    return true;
}

void RectangleShapeItem::snapSelection(bool autosave)
{
    QImage underlay;
    const QRect crop = underlayCrop(&underlay);
    if (crop.isEmpty())
        return;
    const QImage part = underlay.copy(crop);
    // A failed save has warned the operator.
    if (!autosave) {
        static_cast<void>(saveWithDialog(part));
        return;
    }
    // The name is fixed, so each automatic snapshot replaces the one before it; whoever gets the
    // path must read the file before the next one.
    const QString path = imageFolder() + QStringLiteral("/scractch.png");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!part.save(&buffer, "PNG") || !SafeSave::writeFile(path, bytes)) {
        const char* context = metaObject()->className();
        warnOperator(QCoreApplication::translate(context, "transfert2PixMap"),
                     QCoreApplication::translate(context, "The image could not be saved as %1").arg(path));
        return;
    }
    // Set after a successful write only; fixupForTransform hands this path on.
    m_snapshotPath = path;
}

void RectangleShapeItem::snapSelection()
{
    snapSelection(false);
}

void RectangleShapeItem::snapPixSelection(bool)
{
    AbstractBaseItem* picture = look2PixmapItem();
    const QRect crop = pictureCrop(picture);
    if (crop.isEmpty())
        return;
    // The cast holds because pictureCrop returned pixels, which it does for a PixmapItem only.
    static_cast<void>(saveWithDialog(static_cast<PixmapItem*>(picture)->getUnderlayImage().copy(crop)));
}

void RectangleShapeItem::snapPixSelection()
{
    snapPixSelection(false);
}

void RectangleShapeItem::fillTransformMenu(QMenu* menu)
{
    const QIcon none;
    // The value of "none" differs between the tools, -1 or 0, so it is asked for once and used
    // both for the check mark and as the entry's data.
    const int noChoice = noTransform();
    createMenuAction(menu, none, QCoreApplication::translate(metaObject()->className(), "none"),
                     m_transformIndex == noChoice, nullptr, noChoice);
    createMenuAction(menu, none, QCoreApplication::translate(metaObject()->className(), "toInCircle"),
                     m_transformIndex == 8200, nullptr, 8200);
    createMenuAction(menu, none, QCoreApplication::translate(metaObject()->className(), "toOutCircle"),
                     m_transformIndex == 4104, nullptr, 4104);
    // The crops are upright, so a turned box is offered the circle conversions only.
    if (m_currentRotation != 0)
        return;
    const char* context = metaObject()->className();
    const QRectF box = outlineRect();
    // The search runs on the GUI thread: only boxes of a 256 x 256 template at most.
    if (box.width() * box.height() <= 65536) {
        // The limit is on the area, not on each side: 512 x 128 is exactly 65536 and still
        // allowed, 300 x 300 is 90000 and is not.
        menu->addSeparator();
        createMenuAction(menu, none, QCoreApplication::translate(context, "imageMatching"), m_transformIndex == 16416,
                         nullptr, 16416);
        createMenuAction(menu, none, QCoreApplication::translate(context, "pixmapMatching"), m_transformIndex == 24608,
                         nullptr, 24608);
    }
    menu->addSeparator();
    createMenuAction(menu, none, QCoreApplication::translate(context, "snapImageSelection..."), false, nullptr,
                     SnapImageChoice);
    createMenuAction(menu, none, QCoreApplication::translate(context, "snapPixMapSelection..."), false, nullptr,
                     SnapPixmapChoice);
    menu->addSeparator();
    createMenuAction(menu, none, QCoreApplication::translate(context, "transfert2PixMap"), false, nullptr,
                     ToPixmapChoice);
}

void RectangleShapeItem::applyTransformChoice(int data)
{
    // The two snapshots run at once and leave the transform index as it was. The third choice only
    // sets index 4608; its file is written when fixupForTransform gets that code. Values not
    // listed here are ignored, so a new menu entry needs its branch here too.
    if (data == SnapImageChoice)
        snapSelection(false);
    else if (data == SnapPixmapChoice)
        snapPixSelection(false);
    else if (data == ToPixmapChoice)
        setTransformIndex(4608);
    else if (data == noTransform() || data == 8200 || data == 4104 || data == 16416 || data == 24608)
        setTransformIndex(data);
}

void RectangleShapeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // A right click on the item opens the measures; the conversions have their own fill and apply
    // pair.
    execChoiceMenu(
        event->screenPos(), [this](QMenu* menu) { fillMeasureMenu(menu); },
        [this](int data) { applyMeasureChoice(data); });
}
