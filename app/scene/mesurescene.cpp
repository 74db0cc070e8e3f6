#include "mesurescene.h"

#include "calibration.h"
#include "framework/commonparams.h"
#include "framework/domundoobject.h"
#include "framework/simpletextitem.h"
#include "geometry/geometry.h"
#include "globalcalibration.h"
#include "framework/itemfactory.h"
#include "grouplayer.h"
#include "scenehost.h"
#include "results/tableview.h"

#include <QApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QPainter>
#include <QTransform>

#include <sys/mman.h>

namespace {
MesureScene* g_mainScene = nullptr;
}

MesureScene* MesureScene::mainScene()
{
    return g_mainScene;
}

void MesureScene::setMainScene(MesureScene* scene)
{
    g_mainScene = scene;
}

MesureScene::MesureScene(QObject* parent)
    : MesureScene(nullptr, parent)
{
}

MesureScene::MesureScene(SceneHost* host, QObject* parent)
    : AbstractScene()
{
    // AbstractScene hands no parent to the graphics scene; the owner is set here.
    setParent(parent);
    if (!host) {
        m_ownHost = std::make_unique<SceneHost>();
        host = m_ownHost.get();
    }
    m_host = host;
    m_activeItem.clear();
    m_currentItem.clear();
    m_underlayItem = nullptr;
    m_dxfOverlay = nullptr;

    m_fontCentroid = host->defaultFont();
    m_fontMarkers = host->defaultFont2();
    setCommonParams(QString::fromLatin1(CommonParamsKey::DefFont), QVariant(m_fontCentroid));
    setCommonParams(QString::fromLatin1(CommonParamsKey::DefFont2), QVariant(m_fontMarkers));

    m_pen = QPen(m_firstColor);
    m_pen.setWidth(m_lineWidth);
    m_pen.setStyle(Qt::PenStyle(m_dashStyle));
    m_pen.setCapStyle(Qt::RoundCap);
    m_pen.setJoinStyle(Qt::RoundJoin);

    // Both layers at z 0: the later one, the items layer, stacks above the background.
    m_backgroundLayer = new GroupLayer();
    addItem(m_backgroundLayer);
    m_itemsLayer = new GroupLayer();
    addItem(m_itemsLayer);

    m_crossHairGroup = new QGraphicsItemGroup();
    const QPen crossPen(host->crossHairColor(), 0);
    m_crossLine1 = new QGraphicsLineItem();
    m_crossLine1->setPen(crossPen);
    m_crossLine1->setZValue(1002);
    m_crossLine2 = new QGraphicsLineItem();
    m_crossLine2->setPen(crossPen);
    m_crossLine2->setZValue(1002);
    m_crossHairGroup->addToGroup(m_crossLine1);
    m_crossHairGroup->addToGroup(m_crossLine2);
    addItem(m_crossHairGroup);
    m_crossHairGroup->setVisible(m_crossHairShown);

    connect(this, &QGraphicsScene::selectionChanged, this, &MesureScene::innerSelectionChanged);

    ensureResultsTable();
}

tableview* MesureScene::resultsWindow() const
{
    return resultsTable();
}

void MesureScene::ensureResultsTable()
{
    tableview* table = resultsWindow();
    if (!table) {
        table = new tableview(qobject_cast<QWidget*>(parent()));
        setResultsTable(table);
        table->setHost(m_tableHost);
        table->setModal(false);
        table->setFocusPolicy(Qt::NoFocus);
    }
    // The program's one table hears every scene's rows, those of a scene that did not make it too.
    if (m_rowsTable == table)
        return;
    m_rowsTable = table;
    // Made again inside a batch, the table waits for the batch's end like the one it replaces.
    if (m_rowBatchDepth > 0)
        table->beginRowBatch();
    connect(this, &MesureScene::rowBatchStarted, table, &tableview::beginRowBatch);
    connect(this, &MesureScene::rowBatchFinished, table, &tableview::endRowBatch);
    connect(this, &MesureScene::addRow, table, &tableview::AddRow);
    connect(this, &MesureScene::selectRow, table, &tableview::SelectRow);
    connect(this, &MesureScene::editRow, table, &tableview::EditRow);
    connect(this, &MesureScene::removeRow, table, [table](AbstractBaseItem* item) { table->RemoveRow(item); });
}

MesureScene::~MesureScene()
{
    // Item destructors emit objectDeleted, and removing a selected item emits selectionChanged:
    // both must reach a whole scene, so the items go before anything else does.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &MesureScene::innerSelectionChanged);
    clear();
    m_backgroundLayer = nullptr;
    m_itemsLayer = nullptr;
    m_gridGroup = nullptr;
    m_crossHairGroup = nullptr;
    m_crossLine1 = nullptr;
    m_crossLine2 = nullptr;
    m_underlayItem = nullptr;
    m_dxfOverlay = nullptr;

    delete resultsWindow();
    setResultsTable(nullptr);
    m_selection.clearUndeleteList();
    if (g_mainScene == this)
        g_mainScene = nullptr;
}

void MesureScene::setTableHost(TableHost* host)
{
    m_tableHost = host;
    if (tableview* table = resultsWindow())
        table->setHost(host);
}

MesureScene::RowBatch::RowBatch(MesureScene& scene)
    : m_scene(scene)
{
    m_scene.ensureResultsTable();
    if (m_scene.m_rowBatchDepth++ == 0)
        emit m_scene.rowBatchStarted();
}

MesureScene::RowBatch::~RowBatch()
{
    if (--m_scene.m_rowBatchDepth == 0)
        emit m_scene.rowBatchFinished();
}

MesureScene::IndexAfter::IndexAfter(QGraphicsScene& scene)
    : m_scene(scene)
    , m_method(scene.itemIndexMethod())
{
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
}

MesureScene::IndexAfter::~IndexAfter()
{
    m_scene.setItemIndexMethod(m_method);
}

void MesureScene::setModified()
{
    emit modified();
}

// ---- items -------------------------------------------------------------------------------------

void MesureScene::addPrimitive(AbstractBaseItem* item)
{
    if (item)
        item->setParentItem(m_itemsLayer);
}

void MesureScene::reserved()
{
}

QList<QGraphicsItem*> MesureScene::getOverlayItems()
{
    return m_itemsLayer ? m_itemsLayer->childItems() : QList<QGraphicsItem*>();
}

bool MesureScene::hasItems()
{
    return m_itemsLayer && !m_itemsLayer->childItems().isEmpty();
}

void MesureScene::deleteItemsLayer()
{
    // Qt's clearing of the scene empties its index before it deletes anything, which spares each
    // item the search for its own place there (handgrips and labels, which ignore the view's
    // zoom, are looked for in a plain list). It deletes every top-level item: the scene's other
    // layers step off the scene meanwhile and come back in the order they stacked in, with the
    // new items layer where the old one was. The new layer is this scene's items layer from the
    // start, so that what a destructor asks of the layer finds it empty.
    QList<QGraphicsItem*> below;
    QList<QGraphicsItem*> above;
    if (m_backgroundLayer && m_backgroundLayer->scene() == this)
        below << m_backgroundLayer;
    for (QGraphicsItem* top : {static_cast<QGraphicsItem*>(m_crossHairGroup), static_cast<QGraphicsItem*>(m_gridGroup)})
        if (top && top->scene() == this)
            above << top;
    for (QGraphicsItem* top : below + above)
        removeItem(top);
    m_itemsLayer = new GroupLayer();
    clear();
    for (QGraphicsItem* top : std::as_const(below))
        addItem(top);
    addItem(m_itemsLayer);
    for (QGraphicsItem* top : std::as_const(above))
        addItem(top);
}

// ---- modes -------------------------------------------------------------------------------------

void MesureScene::setMode(QString m)
{
    m_tools.setMode(m);
}

void MesureScene::setViewsDragMode(QGraphicsView::DragMode mode)
{
    const QList<QGraphicsView*> allViews = views();
    for (QGraphicsView* view : allViews)
        view->setDragMode(mode);
}

void MesureScene::setItemsInteractive(bool interactive)
{
    for (QGraphicsItem* child : getOverlayItems()) {
        auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject());
        if (!item)
            continue;
        // Measures keep their movable flag either way.
        const bool measure = item->getSubType() == ItemSubTypeMesure;
        item->setFlag(QGraphicsItem::ItemIsSelectable, interactive);
        if (!measure)
            item->setFlag(QGraphicsItem::ItemIsMovable, interactive && !item->locked());
    }
}

void MesureScene::SetSelect(QString name, int value)
{
    Q_UNUSED(value);
    setMode(name);
    emit statusMessage(shownName(name));
}

QString MesureScene::shownName(const QString& mode)
{
    if (mode == QLatin1String("Select"))
        return tr("Select");
    return getTools_NamesRef()->value(mode, mode);
}

QString MesureScene::autoDeleted(const QString& type)
{
    return tr("AutoDelete : %1").arg(shownName(type));
}

void MesureScene::toggleModeEdition()
{
    m_tools.toggleModeEdition();
}

void MesureScene::fixUpPrimitive(AbstractBaseItem* item)
{
    if (!item)
        return;
    item->setPen(m_pen);
    item->setBrush(m_brush);
    item->setFont(m_fontCentroid);
    item->transmitFont(m_fontMarkers);
    item->transmitFontColor(m_pen.color());
}

void MesureScene::ScaleChanged(qreal scale)
{
    if (scale == m_mainViewScale)
        return;
    m_mainViewScale = scale;
    for (QGraphicsItem* item : items())
        if (auto* base = qobject_cast<AbstractBaseItem*>(item->toGraphicsObject()))
            base->mainViewScaleChanged();
}

// ---- underlay ----------------------------------------------------------------------------------

QGraphicsPixmapItem* MesureScene::currentUnderlay() const
{
    if (!m_backgroundLayer)
        return nullptr;
    const QList<QGraphicsItem*> children = m_backgroundLayer->childItems();
    if (children.isEmpty() || children.first()->type() != QGraphicsPixmapItem::Type)
        return nullptr;
    return static_cast<QGraphicsPixmapItem*>(children.first());
}

void MesureScene::setUnderlayImage(const QImage* image, QPointF pos)
{
    if (!image)
        return;
    takeUnderlayImage(QImage(*image), pos);
}

void MesureScene::takeUnderlayImage(QImage&& image, QPointF pos)
{
    placeUnderlay(QPixmap::fromImage(std::move(image)), pos);
}

namespace {

struct Mapping
{
    void* start;
    size_t length;
};

void unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// Every pixel is index 0 of a one-colour table; the bytes are fresh anonymous pages, all zero and
// resident only once written. Empty when the pages cannot be had.
QImage plainPicture(QSize size, QColor colour)
{
    if (size.isEmpty())
        return QImage();
    const qsizetype bytesPerLine = (qsizetype(size.width()) + 3) & ~qsizetype(3);
    const size_t length = size_t(bytesPerLine) * size_t(size.height());
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return QImage();
    QImage picture(static_cast<uchar*>(start), size.width(), size.height(), bytesPerLine, QImage::Format_Indexed8,
                   unmap, new Mapping{start, length});
    picture.setColorTable({colour.rgb()});
    return picture;
}

// What the underlay's getters give: the 32-bit pixels every other underlay has.
QImage usualPixels(const QPixmap& pixmap)
{
    QImage image = pixmap.toImage();
    if (image.format() == QImage::Format_Indexed8)
        image.convertTo(QImage::Format_RGB32);
    return image;
}

} // namespace

void MesureScene::setPlainUnderlay(QSize size, QColor colour)
{
    QImage picture = plainPicture(size, colour);
    if (picture.isNull()) {
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(colour);
        takeUnderlayImage(std::move(picture), QPointF(0, 0));
        return;
    }
    // Kept as it is: the usual conversion would write every pixel out at four bytes.
    placeUnderlay(QPixmap::fromImage(picture, Qt::NoFormatConversion), QPointF(0, 0));
}

void MesureScene::placeUnderlay(const QPixmap& pixmap, QPointF pos)
{
    qDeleteAll(m_backgroundLayer->childItems());

    auto* underlay = new QGraphicsPixmapItem(pixmap);
    underlay->setTransformationMode(Qt::SmoothTransformation);
    underlay->setPos(pos);
    underlay->setParentItem(m_backgroundLayer);
    m_underlayItem = underlay;
    setSceneRect(underlay->boundingRect());

    rebuildGrid();

    clearSelection();
    setModified();
    m_activeItem.clear();
    setMode(QStringLiteral("Select"));
}

void MesureScene::updateUnderlayImage(const QImage* image, QPointF pos)
{
    if (!image)
        return;
    // Every camera frame comes this way: only the pixmap changes.
    if (QGraphicsPixmapItem* underlay = currentUnderlay()) {
        underlay->setPixmap(QPixmap::fromImage(*image));
        return;
    }
    setUnderlayImage(image, pos);
}

void MesureScene::copyToUnderlayImage(QImage inImage, int x, int y, int width, int height)
{
    // The source is drawn whole: width and height do not limit it.
    Q_UNUSED(width);
    Q_UNUSED(height);
    QImage underlay = getUnderlayImage();
    if (!underlay.isNull()) {
        QPainter painter(&underlay);
        painter.drawImage(QPoint(x, y), inImage);
    }
    updateUnderlayImage(&underlay, QPointF(0, 0));
}

void MesureScene::copyToUnderlayImage(QImage inImage, QColor filldst, int x, int y, int width, int height)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    QImage underlay = getUnderlayImage();
    if (!underlay.isNull()) {
        underlay.fill(filldst);
        QPainter painter(&underlay);
        painter.drawImage(QPoint(x, y), inImage);
    }
    updateUnderlayImage(&underlay, QPointF(0, 0));
}

QImage MesureScene::copyFromUnderlayImage(int x, int y, int width, int height)
{
    const QImage underlay = getUnderlayImage();
    const QRect part = QRect(x, y, width, height).intersected(underlay.rect());
    // QImage::copy of an empty rectangle would give the whole image.
    if (part.isEmpty())
        return QImage();
    return underlay.copy(part);
}

namespace {

// The linear part of `turn` (rotation, scale) applied about `centre`.
QTransform aboutCentre(const QTransform& turn, const QPointF& centre)
{
    const QTransform linear(turn.m11(), turn.m12(), turn.m21(), turn.m22(), 0, 0);
    return QTransform::fromTranslate(-centre.x(), -centre.y()) * linear
           * QTransform::fromTranslate(centre.x(), centre.y());
}

} // namespace

void MesureScene::rotateUnderlayImage(double angle)
{
    QGraphicsPixmapItem* underlay = currentUnderlay();
    if (!underlay)
        return;
    // Absolute: each call replaces the previous rotation.
    QTransform turn;
    turn.rotate(angle);
    underlay->setTransform(aboutCentre(turn, underlay->boundingRect().center()));
}

void MesureScene::cropBackground(QRectF rect)
{
    const QList<QGraphicsItem*> children = m_backgroundLayer->childItems();
    for (QGraphicsItem* child : children) {
        if (child->type() != QGraphicsPixmapItem::Type)
            continue;
        auto* item = static_cast<QGraphicsPixmapItem*>(child);
        const QPixmap pixmap = item->pixmap();
        const QRect part = item->mapFromScene(rect).boundingRect().toRect().intersected(pixmap.rect());
        // Outside the picture there is nothing to keep; QPixmap::copy would keep it all anyway.
        if (part.isEmpty())
            continue;
        // The part's corner must stay where it shows now, whatever the turn: the turn is kept,
        // about the new picture's centre as rotateUnderlayImage makes it, and the item moves so
        // that the corner lands on its old place.
        const QTransform before = item->transform();
        const QPointF corner = before.map(QPointF(part.topLeft())) + item->pos();
        // A plain underlay's part goes through its picture: QPixmap::copy drops the colour table.
        item->setPixmap(pixmap.depth() == 8 ? QPixmap::fromImage(pixmap.toImage().copy(part)) : pixmap.copy(part));
        const QTransform after = aboutCentre(before, item->boundingRect().center());
        item->setTransform(after);
        item->setPos(corner - after.map(QPointF(0, 0)));
    }
    emit backgroundChanged();
    setModified();
}

QImage MesureScene::getUnderlayImage()
{
    QGraphicsPixmapItem* underlay = currentUnderlay();
    return underlay ? usualPixels(underlay->pixmap()) : QImage();
}

QPixmap MesureScene::getUnderlayPixmap()
{
    QGraphicsPixmapItem* underlay = currentUnderlay();
    if (!underlay)
        return QPixmap();
    if (underlay->pixmap().depth() == 8)
        return QPixmap::fromImage(usualPixels(underlay->pixmap()));
    return underlay->pixmap();
}

QPointF MesureScene::getUnderlayOffset()
{
    QGraphicsPixmapItem* underlay = currentUnderlay();
    return underlay ? underlay->pos() : QPointF(0, 0);
}

QRectF MesureScene::opaqueUnderlayRect() const
{
    const QGraphicsPixmapItem* underlay = currentUnderlay();
    if (!underlay || !underlay->isVisible() || underlay->effectiveOpacity() < 1.0 || underlay->graphicsEffect()
        || underlay->pixmap().isNull() || underlay->pixmap().hasAlphaChannel()
        || underlay->sceneTransform().type() > QTransform::TxScale)
        return {};
    return underlay->sceneTransform().mapRect(QRectF(underlay->offset(), underlay->pixmap().deviceIndependentSize()));
}

QTransform MesureScene::getSceneToUnderlayTransform()
{
    QGraphicsPixmapItem* underlay = currentUnderlay();
    if (!underlay)
        return QTransform();
    bool invertible = false;
    const QTransform toScene = QTransform::fromTranslate(underlay->offset().x(), underlay->offset().y())
                               * underlay->sceneTransform();
    const QTransform toPicture = toScene.inverted(&invertible);
    return invertible ? toPicture : QTransform();
}

// ---- rendering ---------------------------------------------------------------------------------

QRectF MesureScene::prepareRender(int margin, bool cropped)
{
    clearSelection();
    setModified();
    if (cropped)
        return sceneRect();
    return itemsBoundingRect().adjusted(-margin, -margin, margin, margin);
}

void MesureScene::renderTo(QPaintDevice* target, const QRectF& source)
{
    QPainter painter(target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    render(&painter, QRectF(0, 0, target->width(), target->height()), source, Qt::KeepAspectRatio);
}

QPixmap MesureScene::getRenderToPixmap(int margin, bool cropped)
{
    const QRectF source = prepareRender(margin, cropped);
    QPixmap target(int(source.width()), int(source.height()));
    if (target.isNull())
        return target;
    // Filled in the cropped case too, so that no pixel is left undefined where nothing is drawn.
    target.fill(Qt::white);
    renderTo(&target, source);
    return target;
}

QImage MesureScene::getRenderToQImage(int margin, bool cropped)
{
    const QRectF source = prepareRender(margin, cropped);
    QImage target(int(source.width()), int(source.height()), QImage::Format_RGB32);
    if (target.isNull())
        return target;
    target.fill(Qt::white);
    renderTo(&target, source);
    return target;
}

void MesureScene::applyCrossHair(bool on)
{
    m_crossHairShown = on;
    const QPen crossPen(m_host->crossHairColor(), 0);
    m_crossLine1->setPen(crossPen);
    m_crossLine2->setPen(crossPen);
    m_crossHairGroup->setVisible(on);
}

QImage MesureScene::renderFlattened(const QRectF* bounds)
{
    const bool crossHair = m_crossHairShown;
    const bool gridVisible = m_gridGroup && m_gridGroup->isVisible();
    if (m_gridGroup)
        m_gridGroup->setVisible(false);
    applyCrossHair(false);
    clearSelection();

    // The scene rectangle stays the items' bounding rectangle afterwards; the picture holds what
    // is drawn and no more.
    setSceneRect(itemsBoundingRect());
    const QRectF drawn = drawnBoundingRect();

    QSize size = drawn.size().toSize();
    if (bounds) {
        QRect src = drawn.toRect();
        QRect b = bounds->toRect();
        QRect out;
        geo::GetBestReduceRect(&src, &b, &out);
        size = out.size();
    }
    QImage image;
    if (!size.isEmpty()) {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        renderTo(&image, drawn);
    }

    applyCrossHair(crossHair);
    if (m_gridGroup)
        m_gridGroup->setVisible(gridVisible);
    return image;
}

QRectF MesureScene::drawnBoundingRect() const
{
    QRectF drawn;
    for (const QGraphicsItem* item : items()) {
        if (!item->isVisible() || (item->flags() & QGraphicsItem::ItemHasNoContents))
            continue;
        // An item whose rectangle is its parts' own draws nothing beyond them: its shown parts
        // count for themselves, its hidden handgrips not at all.
        const QRectF own = item->boundingRect();
        if (!item->childItems().isEmpty() && own == item->childrenBoundingRect())
            continue;
        // An empty label is only its text box's margins.
        if (auto* label = qobject_cast<const SimpleTextItem*>(item->toGraphicsObject());
            label && label->toPlainText().isEmpty())
            continue;
        QRectF r = item->sceneBoundingRect();
        // A turned rectangle's corners stand far from what a thin turned item paints: its
        // outline, turned, holds it closely.
        if (item->sceneTransform().isRotating())
            r = r.intersected(item->sceneTransform().map(item->shape()).boundingRect());
        drawn |= r;
    }
    return drawn;
}

QImage MesureScene::getFlattenQImage()
{
    return renderFlattened(nullptr);
}

QImage MesureScene::getFlattenQImage(QRectF rect)
{
    return renderFlattened(&rect);
}

// ---- selection ---------------------------------------------------------------------------------

void MesureScene::cloneSelection() { m_selection.cloneSelection(); }
void MesureScene::deleteSelection() { m_selection.deleteSelection(); }
void MesureScene::resetSelection() { m_selection.resetSelection(); }
void MesureScene::clearItems() { m_selection.clearItems(); }
void MesureScene::clearScene() { m_selection.clearScene(); }
void MesureScene::SceneClearObjects() { m_selection.clearObjects(); }
void MesureScene::SceneClearAnnotation() { m_selection.clearAnnotation(); }
void MesureScene::SceneSelectCrossItems() { m_selection.selectCrossItems(); }
void MesureScene::SceneClearLasso() { m_selection.clearLasso(); }
void MesureScene::SceneSelect() { m_selection.selectAll(); }
void MesureScene::SceneSelectObjects() { m_selection.selectObjects(); }
void MesureScene::SceneSelectPoints() { m_selection.selectPoints(); }
void MesureScene::SceneSelectGeneratedPoints() { m_selection.selectGeneratedPoints(); }
void MesureScene::SceneSelectShapeArea() { m_selection.selectShapeArea(); }
void MesureScene::SceneSelectLasso() { m_selection.selectLasso(); }
void MesureScene::SceneSelectAnnotation() { m_selection.selectAnnotation(); }
void MesureScene::SceneSelectMesures() { m_selection.selectMesures(); }
void MesureScene::undeletePrevSelection() { m_selection.undeletePrevSelection(); }
// The flag carries nothing.
void MesureScene::SetDeleteCommand(bool) { m_selection.deleteCommand(); }
void MesureScene::innerSelectionChanged()
{
    m_selection.selectionChanged();
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.size() != 1)
        return;
    if (auto* item = dynamic_cast<AbstractBaseItem*>(selected.first()))
        emit singleItemSelected(item);
}
