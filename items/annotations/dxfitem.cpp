/*
 * Shows a DXF drawing in a frame that can be resized and turned, with menus for colours and layers
 * and an export to an image. DXFsetup opens the file into a drawing field, chooses the size and
 * creates the drawing surface; rescale replaces that surface when the frame is resized. Screen and
 * export share drawInto, which lends the surface a painter while the field draws. Reset and
 * reading from XML fill a setup record and go through DXFsetup again. Layer and colour code takes
 * a currentDrawingField guard on this item's field first.
 */
#include "dxfitem.h"

#include "framework/abstractscene.h"
#include "framework/attributevalue.h"
#include "framework/commonparams.h"
#include "planora/drawingfield.h"
#include "planora/drawingimage.h"
#include "documentpictures.h"
#include "planora/dxf.h"
#include "planora/dxfsettings.h"
#include "dxfsetupparams.h"
#include "geometry/geometry.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "nameonlyiconprovider.h"
#include "userfolders.h"
#include "variantcodec.h"

#include <QAbstractGraphicsShapeItem>
#include <QColorDialog>
#include <QDir>
#include <QDomElement>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>

#include <cmath>

// Shared by all the items and raised after each successful save; it numbers the automatic file
// names.
int DXFItem::s_saveCounter = 0;

namespace {

// Sizes become ints and allocations: keep them within what a picture can be.
int boundedSize(double v)
{
    // Converting NaN or an infinity to int is undefined, and clamping would let NaN through.
    if (!std::isfinite(v))
        return 1;
    // The fraction is cut off: 12.7 becomes 12, and 0.4 is first raised to 1.
    return int(std::clamp(v, 1.0, double(1 << 24)));
}

// Names from documents become a plain file name.
QString plainFileName(const QString& name)
{
    // Separators, reserved and control characters become underscores, then leading dots go:
    // "..a/b" turns into "a_b". A name with nothing left becomes "DXFItem".
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString plain;
    for (const QChar c : name)
        plain.append(reserved.contains(c) || c.category() == QChar::Other_Control ? QChar(u'_') : c);
    plain = plain.trimmed();
    while (plain.startsWith(u'.'))
        plain.remove(0, 1);
    return plain.isEmpty() ? QStringLiteral("DXFItem") : plain;
}

} // namespace

DXFItem::DXFItem(QGraphicsItem* parent, int id, void* params)
    : FramedItem(parent, id, staticMetaObject)
{
    outline()->setPen(QPen(Qt::NoPen));
    DXFsetup(QString(), params);
    // Handgrips 4 and 6 resize, as resizeByHandgrip expects; the others turn the item.
    addHandgrips({{0, HoverEventItem::Rotation},
                  {2, HoverEventItem::Rotation},
                  {4, HoverEventItem::Horizontal},
                  {5, HoverEventItem::Rotation},
                  {6, HoverEventItem::Vertical},
                  {7, HoverEventItem::Rotation}});
    syncHandgrips();
}

DXFItem::~DXFItem()
{
    // Emitted while the field and the image still exist.
    emit objectDeleted(nullptr, m_type, m_guid);
    delete m_drawingField;
    delete m_drawingImage;
}

AbstractBaseItem* DXFItem::clone(int id)
{
    return cloneAs<DXFItem>(id);
}

void DXFItem::DXFsetup(QString, void* params)
{
    // Without a record nothing is touched, so the item can be created first and filled later by
    // fromXml.
    const DXFSetupParams* record = DXFSetupParams::from(params);
    if (!record)
        return;
    prepareGeometryChange();
    delete m_drawingField;
    delete m_drawingImage;
    // Cleared so that no stale pointer remains while the file is opened; both branches below
    // create a new image.
    m_drawingImage = nullptr;
    m_drawingField = new drawingField_impl;
    m_fileName = record->path;
    m_loaded = dxf::open(record->path, m_drawingField);
    m_error = m_drawingField->errorString();
    if (m_loaded) {
        // The calibration is taken over only once the file has opened; a failure leaves the former
        // values.
        m_calibrationFactor = record->calibUnit;
        m_pixelsPerMM = record->calibPixels;
        double w = 0, h = 0;
        m_drawingField->computeMinMax(m_extentMax, m_extentMin, w, h);
        // With 10 pixels per millimetre, a drawing width of 50000 gives 10 * 50000 * 0.001 = 500
        // pixels.
        const double naturalWidth = m_pixelsPerMM * w * 0.001;
        const double naturalHeight = m_pixelsPerMM * h * 0.001;
        // Mode 1 takes the requested size as it is. Otherwise each side is capped separately at
        // its natural size: 800 by 600 requested with 500 by 700 natural gives 500 by 600.
        if (record->mode == 1)
            fit(record->width, record->height);
        else
            fit(std::min(record->width, naturalWidth), std::min(record->height, naturalHeight));
        // The colour call names no drawing, so the guard has to be in place before it.
        currentDrawingField guard(m_drawingField);
        setting::setUsedLayerColor(m_drawingField->layerCount(), record->layerColor);
    } else {
        // A failed load still gets a surface, because the frame below is taken from its rectangle.
        // paint skips it as long as m_loaded is false.
        m_drawingImage = new drawingImage(boundedSize(record->width), boundedSize(record->height), 0, 0, 0.001,
                                          QImage::Format_ARGB32);
    }
    const QRect r = m_drawingImage->rect();
    m_points[0] = QPointF(0, 0);
    // The frame ends on the last pixel: an image 500 wide gives a right edge at 499.
    m_points[1] = QPointF(r.width() - 1, r.height() - 1);
    frameFromPoints();
    update();
}

// Overwrites m_drawingImage without deleting it: the caller must have freed the old one, as
// DXFsetup does. The field must be open.
void DXFItem::fit(double targetWidth, double targetHeight)
{
    m_drawingImage = new drawingImage(boundedSize(targetWidth), boundedSize(targetHeight), 0, 0, 0.001,
                                      QImage::Format_ARGB32);
    double ox = 0, oy = 0, a = 0, b = 0;
    // The surface's painter, when one is lent, keeps its transform across the fit.
    QPainter* painter = m_drawingImage->painter();
    const QTransform saved = painter ? painter->transform() : QTransform();
    m_drawingScale = m_drawingField->computeScale(ox, oy, a, b, m_drawingImage->width(), m_drawingImage->height(), 0.0);
    {
        QMutexLocker lock(&m_drawingImage->mutex());
        m_drawingImage->setScale(m_drawingScale, int(ox), int(oy));
    }
    if (painter && painter->isActive())
        painter->setTransform(saved);
}

void DXFItem::rescale(const QRectF& rect)
{
    if (!m_loaded || !m_drawingField)
        return;
    // The new surface is built from the old one, which may therefore be deleted only afterwards.
    auto* resized = new drawingImage(boundedSize(rect.width()), boundedSize(rect.height()), m_drawingImage,
                                     QImage::Format_ARGB32);
    delete m_drawingImage;
    m_drawingImage = resized;
    double ox = 0, oy = 0, a = 0, b = 0;
    m_drawingScale =
        m_drawingField->updateScale(m_extentMax, m_extentMin, ox, oy, a, b, rect.width(), rect.height(), 10.0);
    // This is the new image's mutex, so it is taken after the swap; it stays held to the end of
    // the method.
    QMutexLocker lock(&m_drawingImage->mutex());
    m_drawingImage->setScale(m_drawingScale, int(ox), int(oy));
}

void DXFItem::setPen(const QPen& pen)
{
    // The frame stays invisible; the drawing keeps its own colours.
    AbstractBaseItem::setPen(pen);
}

int DXFItem::layerCount() const
{
    return m_drawingField ? m_drawingField->layerCount() : 0;
}

QString DXFItem::layerName(int index) const
{
    // Without a drawing layerCount is 0, so the range test also keeps a null field from being
    // used.
    return index >= 0 && index < layerCount() ? m_drawingField->layerList()[index].name : QString();
}

bool DXFItem::layerOn(int index) const
{
    return index >= 0 && index < layerCount() && m_drawingField->layerList()[index].on;
}

QColor DXFItem::layerColor(int index) const
{
    return index >= 0 && index < layerCount() ? m_drawingField->layerList()[index].pen.color() : QColor();
}

// Needs a drawing field and an image, and leaves the painter translated: callers save and restore
// it or drop it afterwards.
void DXFItem::drawInto(QPainter* painter)
{
    // The drawing's offsets are taken from the frame's top-left corner.
    painter->translate(frameRect().topLeft());
    m_drawingImage->setPainter(painter);
    m_drawingField->drawAllCell(m_drawingImage);
    // Takes the lent painter back before the caller's painter can go away.
    m_drawingImage->resetPainter();
}

void DXFItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_loaded || !m_drawingImage)
        return;
    painter->save();
    // The turn is set before drawInto shifts the origin, because the centre is given in the item's
    // coordinates.
    turnPainter(painter, frameRect().center());
    drawInto(painter);
    painter->restore();
}

void DXFItem::resizeByHandgrip(const HoverEventItem* handgrip, const QPointF& p)
{
    const int index = handgrip->getId();
    if (index != 4 && index != 6)
        return;
    QRectF r = HoverEventItem::applyTranslation(handgrip, frameRect(), p, outline());
    // Cutting to whole pixels here keeps the frame and the surface built by rescale the same size:
    // 120.7 becomes 120 for both.
    r.setWidth(boundedSize(r.width()));
    r.setHeight(boundedSize(r.height()));
    m_points[0] = r.topLeft();
    m_points[1] = r.bottomRight();
    resizeFrame(r, index);
    rescale(r);
}

void DXFItem::mousePress(QGraphicsSceneMouseEvent* event)
{
    if (m_creationStarted)
        return;
    // The press fixes the first corner; mouseMove supplies the opposite one.
    m_points[0] = event->scenePos();
    m_creationStarted = true;
}

void DXFItem::mouseMove(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    m_points[1] = m_constrained ? geo::constraint_square(m_points.at(0), p) : p;
    prepareGeometryChange();
    frameFromPoints();
}

AbstractBaseItem::typModeEdition DXFItem::mouseRelease(QGraphicsSceneMouseEvent*)
{
    return FinishedBackToSelect;
}

bool DXFItem::endEdition()
{
    // The frame's own check comes first so that it runs even when no drawing is loaded; without a
    // drawing the edition is refused.
    return FramedItem::endEdition() && m_loaded;
}

QRectF DXFItem::sceneRectOrFrame() const
{
    return scene() ? scene()->sceneRect() : frameRect();
}

// Drops both the committed turn and the one of a drag under way. The fields are zeroed before
// rotate so that it starts from a clean state.
void DXFItem::clearRotation()
{
    m_refRotationPoint = QPointF();
    m_currentRotation = 0;
    m_rotation = 0;
    m_relativeRotation = 0;
    rotate(0);
}

void DXFItem::fillContextMenu(QMenu* menu)
{
    const QIcon none;
    // The last argument is the case number in applyContextChoice; the two lists must stay in step.
    createMenuAction(menu, none, tr("Adjust Color"), false, nullptr, 0);
    createMenuAction(menu, none, tr("Reset Color"), false, nullptr, 1);
    createMenuAction(menu, none, tr("Choose Color"), false, nullptr, 2);
    menu->addSeparator();
    createMenuAction(menu, none, tr("Snapshot"), false, nullptr, 3);
    menu->addSeparator();
    createMenuAction(menu, none, tr("AutoAdjust Scene"), false, nullptr, 4);
    createMenuAction(menu, none, tr("AutoAdjust Reset"), false, nullptr, 5);
    QAction* units = createMenuAction(menu, none, tr("AutoAdjust Units..."), false, nullptr, 6);
    // The width is asked in calibrated units: without a factor there is nothing to divide by.
    units->setEnabled(m_calibrationFactor > 0 && std::isfinite(m_calibrationFactor));
}

void DXFItem::applyContextChoice(int data)
{
    currentDrawingField guard(m_drawingField);
    switch (data) {
    case 0:
        setting::setUsedLayerColor(layerCount(), m_pen.color());
        break;
    case 1:
        setting::loadSettings();
        break;
    case 2: {
        QColorDialog dialog(m_pen.color());
        // A cancelled dialog or an invalid colour leaves the layers as they are.
        if (execOperatorDialog(dialog) == QDialog::Accepted && dialog.selectedColor().isValid())
            setting::setUsedLayerColor(layerCount(), dialog.selectedColor());
        break;
    }
    case 3: {
        // A cancelled choice is no failure; a chosen name that cannot be written is worth a word.
        const QString name = askImageName();
        if (!name.isEmpty() && !saveFlattenQImage(name, false)) {
            QMessageBox box(QMessageBox::Warning, tr("Select Image"),
                            tr("The image could not be saved as %1").arg(name), QMessageBox::Ok);
            execOperatorDialog(box);
        }
        break;
    }
    case 4:
        // The scene is warned before the frame changes, and the surface is rescaled last because
        // it takes its size from the new frame.
        prepareGeometryChange();
        setFrameRect(sceneRectOrFrame());
        clearRotation();
        syncHandgrips();
        rescale(frameRect());
        break;
    case 5:
        updateReset();
        syncHandgrips();
        break;
    case 6: {
        if (!(m_calibrationFactor > 0) || !std::isfinite(m_calibrationFactor))
            break;
        const QRectF r = frameRect();
        double value = 0;
        // With a factor of 0.5, a frame of 400 by 300 is offered as 200. An answer of 250 gives a
        // width of 500 and a height of 300 + 500 - 400 = 400.
        if (!askOperatorDouble(tr("Value"), tr("Width"), r.width() * m_calibrationFactor, 0.1, 2147483647.0, &value, 3))
            break;
        const double width = boundedSize(value / m_calibrationFactor);
        // The height grows by as many pixels as the width, not in proportion.
        const double height = boundedSize(r.height() + width - r.width());
        prepareGeometryChange();
        setFrameRect(QRectF(r.topLeft(), QSizeF(width, height)));
        clearRotation();
        syncHandgrips();
        rescale(frameRect());
        break;
    }
    default:
        return;
    }
    update();
}

void DXFItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_previewed || m_locked || !m_loaded)
        return;
    runOperatorMenu(event->screenPos(), this, &DXFItem::fillContextMenu, &DXFItem::applyContextChoice);
}

void DXFItem::fillLayerMenu(QMenu* menu)
{
    currentDrawingField guard(m_drawingField);
    // Slot 0 is asked for even when the count is 0; a slot without a layer is skipped.
    for (int j = 0; j < std::max(layerCount(), 1); ++j) {
        const layer* l = layers::get_reference(j);
        if (!l)
            continue;
        QAction* action = menu->addAction(l->name);
        action->setCheckable(true);
        action->setChecked(l->on);
        // The index goes with the entry, and applyLayerChoice looks the layer up by it.
        action->setData(j);
    }
}

void DXFItem::applyLayerChoice(int data)
{
    currentDrawingField guard(m_drawingField);
    if (layer* l = layers::get_reference(data)) {
        // Flipping the flag needs no rescale: a repaint has the field draw its content again.
        l->on = !l->on;
        update();
    }
}

void DXFItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_loaded)
        return;
    runOperatorMenu(event->screenPos(), this, &DXFItem::fillLayerMenu, &DXFItem::applyLayerChoice);
}

// Measured in the drawing's own units, not in pixels of the frame.
double DXFItem::getDXF_nWidth()
{
    return m_extentMax.x() - m_extentMin.x();
}

double DXFItem::getDXF_nHeight()
{
    return m_extentMax.y() - m_extentMin.y();
}

double DXFItem::getDXF_Scale()
{
    return m_drawingScale;
}

void DXFItem::update2Scene(QRectF rect)
{
    prepareGeometryChange();
    setFrameRect(rect);
    clearRotation();
}

void DXFItem::updateReset()
{
    delete m_drawingField;
    delete m_drawingImage;
    // DXFsetup deletes both pointers again, so they must be null by then or they would be freed
    // twice.
    m_drawingField = nullptr;
    m_drawingImage = nullptr;
    const QRectF r = sceneRectOrFrame();
    DXFSetupParams record;
    // Mode 0 fits the drawing to the scene but not beyond its natural size. The calibration is
    // carried over because that natural size depends on it.
    record.mode = 0;
    record.path = m_fileName;
    record.width = r.width();
    record.height = r.height();
    record.layerColor = Qt::red;
    record.calibUnit = m_calibrationFactor;
    record.calibPixels = m_pixelsPerMM;
    DXFsetup(QString(), &record);
}

QImage DXFItem::getFlattenQImage()
{
    const QRectF frame = frameRect();
    // Two pixels are added each way: a frame 499 wide gives an image 501 wide.
    QImage image(boundedSize(frame.width() + 2), boundedSize(frame.height() + 2), QImage::Format_RGB888);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn; without a
    // drawing the white page is the result.
    image.fill(Qt::white);
    if (!m_loaded || !m_drawingImage)
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Brings the frame's corner to the image's origin. drawInto shifts by the same corner the
    // other way, while the turn between them still uses the item's coordinates.
    painter.translate(-frame.topLeft());
    // What is painted is the committed turn; a drag under way is not part of the picture.
    if (m_rotation != 0)
        turnPainter(&painter, frame.center());
    drawInto(&painter);
    return image;
}

bool DXFItem::saveFlattenQImage(QString filename, bool bAuto)
{
    const QImage image = getFlattenQImage();
    QString name = filename;
    // An automatic save ignores the given name. It uses the configured folder if that exists, else
    // the pictures folder; with m_guidName "plan" and the counter at 3 the file is plan3.png.
    if (bAuto) {
        QString folder = getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), QVariant()).toString();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = UserFolders::picturesFolder();
        name = folder + QLatin1Char('/') + plainFileName(m_guidName + QString::number(s_saveCounter)) + QStringLiteral(".png");
    }
    // An empty name means asking the operator, and a cancelled dialog then counts as not saved.
    if (name.isEmpty()) {
        name = askImageName();
        if (name.isEmpty())
            return false;
    }
    if (!image.save(name))
        return false;
    // Raised only after success, so a failed save leaves its number for the next one.
    ++s_saveCounter;
    return true;
}

QString DXFItem::askImageName()
{
    QFileDialog dialog(nullptr, tr("Select Image"), QString(), tr("Image files (*.png *jpg *jpeg *tif *tiff *bmp)"));
    prepareFileDialog(dialog, getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), QVariant()).toString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // An empty string stands for a cancelled choice; the callers test for it.
    if (execOperatorDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool DXFItem::saveFlattenQImage(QString filename)
{
    return saveFlattenQImage(filename, false);
}

void DXFItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    commonMesuresWriteXML(e);
    e.setAttribute(QStringLiteral("DXFfilename"), m_fileName);
    writeFrame(e);
    e.setAttribute(QStringLiteral("calibUnit"), variantToString(QVariant(m_calibrationFactor)));
    e.setAttribute(QStringLiteral("calibPixels"), variantToString(QVariant(m_pixelsPerMM)));
    currentDrawingField guard(m_drawingField);
    // One colour is stored, that of the first layer; fromXml hands it back to DXFsetup as the
    // layer colour.
    if (const layer* first = layers::get_reference(0))
        e.setAttribute(QStringLiteral("colorPixels"), variantToString(QVariant(first->pen.color())));
}

bool DXFItem::fromXml(const QDomElement& e)
{
    m_fileName.clear();
    const QRectF rect = readFrame(e);
    commonMesuresReadXML(e);
    m_fileName = e.attribute(QStringLiteral("DXFfilename"));
    // Read after the common measures, so these attributes have the last word on the calibration.
    m_calibrationFactor = e.attribute(QStringLiteral("calibUnit")).toDouble();
    m_pixelsPerMM = e.attribute(QStringLiteral("calibPixels")).toDouble();
    const QColor colour = attributeValue<QColor>(e, QStringLiteral("colorPixels"));
    // Placed before the file is looked for, so the item has its frame even when the drawing cannot
    // be read.
    placeFrame(rect);
    bool result = true;
    // An item stored without a file name is no failure: nothing is loaded and the result stays
    // true.
    if (!m_fileName.isEmpty()) {
        // Read as the document's pictures are: its folder's, elsewhere only when agreed.
        DocumentPictures* files = LinkScene() ? LinkScene()->documentPictures() : nullptr;
        // Without a linked scene, or one that supplies no pictures object, the stored path is used
        // as it stands.
        const QString path = files ? files->admittedPath(m_fileName) : m_fileName;
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            result = false;
        } else {
            DXFSetupParams record;
            record.mode = 0;
            record.path = path;
            // The frame is a pixel smaller than its drawing image: ask for the image's size, so
            // that a save and a read give back the same frame.
            record.width = rect.width() + 1;
            record.height = rect.height() + 1;
            record.layerColor = colour;
            record.calibUnit = m_calibrationFactor;
            record.calibPixels = m_pixelsPerMM;
            // This also replaces m_fileName with the path just resolved, which the next save then
            // writes.
            DXFsetup(QString(), &record);
            rotate(0);
        }
    }
    // Applied on failure too, so the lock state holds whether or not the drawing was found.
    setLockstate(locked());
    return result;
}
