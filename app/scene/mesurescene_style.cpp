/*
 * Carries out the scene's grid, stacking, moving, alignment and style commands and answers
 * notifications from its items. The grid is one item group built from the stored step and offset;
 * changing either, or applying a calibration, throws the group away and builds it afresh if it was
 * showing. Item commands work on the selection or on the children of the items layer, and style
 * setters store the new value in the scene before handing items to fixUpPrimitive. Changes to
 * items are reported through setModified, and the result rows follow through editRow and
 * removeRow.
 */
#include "mesurescene.h"

#include "askoperator.h"
#include "calibration.h"
#include "globalcalibration.h"
#include "grouplayer.h"
#include "framework/hovereventitem.h"
#include "results/itemregistry.h"
#include "scenehost.h"
#include "framework/simpletextitem.h"
#include "sceneitems.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>

#include <cmath>
#include <limits>

namespace {

// More lines than this per direction show nothing but a solid colour and cost seconds to build.
constexpr int maxGridLinesPerDirection = 5000;

// Spacing that keeps the lines from start to end within the limit: the step itself, or the
// smallest whole multiple of it that fits, so the lines still fall on the step's multiples.
double boundedSpacing(double step, double start, double end)
{
    // The floor of 1 also replaces NaN and infinity, so the grid loops advance by a finite,
    // positive amount.
    if (!std::isfinite(step) || step < 1.0)
        step = 1.0;
    const double span = end - start;
    // Written as a negation so that a NaN span leaves here too, as does an offset at or past the
    // end.
    if (!(span > 0))
        return step;
    const double lines = std::ceil(span / step);
    if (lines <= maxGridLinesPerDirection)
        return step;
    // For a step of 3 over a span of 30000, lines is 10000, the factor is 10000 / 5000 = 2, and
    // the spacing becomes 6, which gives 5000 lines.
    return step * std::ceil(lines / maxGridLinesPerDirection);
}

} // namespace

// ---- grid and cross-hair -----------------------------------------------------------------------

void MesureScene::rebuildGrid()
{
    if (!m_gridGroup)
        return;
    // Visibility must be read before the group goes. Deleting the group deletes its lines with it,
    // and the pointer must be null because SetGridCommand only flips the visibility of a group
    // that exists. A hidden grid is dropped without a rebuild; the next SetGridCommand makes it
    // from the settings of that moment.
    const bool visible = m_gridGroup->isVisible();
    delete m_gridGroup;
    m_gridGroup = nullptr;
    if (visible)
        SetGridCommand(true);
}

// Works as a toggle: the first call builds and shows the grid, later ones flip its visibility,
// whatever state says.
void MesureScene::SetGridCommand(bool state)
{
    Q_UNUSED(state);
    if (m_gridGroup) {
        m_gridGroup->setVisible(!m_gridGroup->isVisible());
        return;
    }
    const double w = sceneRect().width();
    const double h = sceneRect().height();
    // Without a calibration the factor is 1, which leaves ex and ey equal to the steps.
    const double f = globalCalibration ? globalCalibration->pixelsPerCalibrationUnit : 1.0;
    const double sx = m_gridStepX;
    const double sy = m_gridStepY;
    const double ex = sx / f;
    const double ey = sy / f;

    double spacingX = sx;
    double spacingY = sy;
    QString status;
    // The divided step is used only if it is larger than the plain step and still fits the scene,
    // in both directions. With f = 0.5 a step of 10 gives 20, which is used in a scene 800 wide;
    // with f = 4 it gives 2.5, so the plain 10 stays.
    if (ex >= w || ey >= h) {
        status = QStringLiteral("Grid --");
    } else if (sx >= ex || sy >= ey) {
        status = QStringLiteral("Grid ++");
    } else {
        status = QStringLiteral("Grid");
        spacingX = ex;
        spacingY = ey;
    }
    emit statusMessage(status);
    // The span starts at the offset, as the loops below do, so the limit is counted on the lines
    // that will be drawn.
    spacingX = boundedSpacing(spacingX, m_gridOffsetX, w);
    spacingY = boundedSpacing(spacingY, m_gridOffsetY, h);

    m_gridGroup = new QGraphicsItemGroup();
    // A cosmetic pen of width 0 stays one pixel wide at every zoom.
    QPen pen(m_host->gridColor(), 0);
    pen.setCosmetic(true);
    // Counted rather than accumulated, so rounding cannot add or drop a line.
    const auto addLine = [&](double x1, double y1, double x2, double y2) {
        auto* line = new QGraphicsLineItem(x1, y1, x2, y2);
        line->setPen(pen);
        line->setZValue(-1000);
        m_gridGroup->addToGroup(line);
    };
    // With an offset of 5, a spacing of 10 and a width of 30 the lines fall at 5, 15 and 25. The
    // edge itself gets no line, and an offset at the edge leaves the loop at once.
    for (int i = 0;; ++i) {
        const double x = m_gridOffsetX + i * spacingX;
        if (!(x < w))
            break;
        addLine(x, m_gridOffsetY, x, h);
    }
    for (int i = 0;; ++i) {
        const double y = m_gridOffsetY + i * spacingY;
        if (!(y < h))
            break;
        addLine(m_gridOffsetX, y, w, y);
    }
    addItem(m_gridGroup);
    m_gridGroup->setVisible(true);
}

void MesureScene::SetGridUpdateSize(double x, double y, double unused)
{
    Q_UNUSED(unused);
    // A step below one pixel is refused whole: it would mean a line per pixel or none at all.
    constexpr double largest = std::numeric_limits<int>::max();
    // The negated comparisons also refuse NaN, and one bad step leaves both old steps in place.
    if (!(x >= 1.0) || !(y >= 1.0))
        return;
    // Limited before the cast, since converting a double beyond the int range is undefined. The
    // fraction is cut off: 12.9 becomes 12.
    m_gridStepX = int(qMin(x, largest));
    m_gridStepY = int(qMin(y, largest));
    rebuildGrid();
}

// Moves the grid's origin by one: 1 is up, 2 down, 3 right and 4 left, the codes nudgeByArrowKey
// passes. Another code moves nothing, but the offsets are still limited and the grid rebuilt.
void MesureScene::placeGrid(int pos)
{
    switch (pos) {
    case 1: --m_gridOffsetY; break;
    case 2: ++m_gridOffsetY; break;
    case 3: ++m_gridOffsetX; break;
    case 4: --m_gridOffsetX; break;
    default: break;
    }
    constexpr double largest = std::numeric_limits<int>::max();
    const int w = int(qBound(0.0, sceneRect().width(), largest));
    const int h = int(qBound(0.0, sceneRect().height(), largest));
    // Limits the offsets to the scene's present size, so they cannot go negative, and an offset
    // left over from a larger scene comes back inside.
    m_gridOffsetX = qBound(0, m_gridOffsetX, w);
    m_gridOffsetY = qBound(0, m_gridOffsetY, h);
    rebuildGrid();
}

void MesureScene::SetCrossHair(bool on, QColor& colour)
{
    Q_UNUSED(colour);
    applyCrossHair(on);
}

// ---- stacking and moving -----------------------------------------------------------------------

void MesureScene::placeSelectedLayers(int pos)
{
    // 0 brings to the front, 1 raises by one, 2 lowers by one and 3 sends to the back.
    if (pos < 0 || pos > 3)
        return;
    const QList<QGraphicsItem*> selected = selectedItems();
    int j = 0;
    for (QGraphicsItem* item : selected) {
        // Fetched anew for each item, because the previous turn may have changed the order the
        // indexes refer to.
        const QList<QGraphicsItem*> children = m_itemsLayer->childItems();
        const int n = int(children.size());
        const int a = int(children.indexOf(item));
        // Only the items layer's children have a place in its order.
        if (a < 0 || n == 0) {
            ++j;
            continue;
        }
        const auto at = [&](int i) { return children.at(qBound(0, i, n - 1)); };
        switch (pos) {
        // Puts every later sibling beneath the item, except the j topmost places taken by items
        // handled before. With A B C D and A then B selected, the order becomes B C D A, then C D
        // B A.
        case 0:
            for (int k = a + 1; k <= n - 1 - j; ++k)
                children.at(k)->stackBefore(item);
            break;
        case 1:
            // The index is clamped, so for the topmost item the neighbour is the item itself and
            // nothing moves. Case 2 does the same at the bottom.
            if (at(a + 1) != item)
                at(a + 1)->stackBefore(item);
            break;
        case 2:
            if (at(a - 1) != item)
                item->stackBefore(at(a - 1));
            break;
        case 3:
            // Counting from j keeps the items already sent back below this one: with A B C D and C
            // then D selected, the order becomes C A B D, then C D A B.
            if (at(j) != item)
                item->stackBefore(at(j));
            break;
        }
        m_itemsLayer->update();
        ++j;
    }
    update();
}

void MesureScene::moveSelectedLayers(typMove pos)
{
    QPointF step;
    switch (pos) {
    // Scene y grows downwards, so up is negative.
    case MoveUp: step = QPointF(0, -1); break;
    case MoveDown: step = QPointF(0, 1); break;
    case MoveRight: step = QPointF(1, 0); break;
    case MoveLeft: step = QPointF(-1, 0); break;
    case MoveUp10: step = QPointF(0, -10); break;
    case MoveDown10: step = QPointF(0, 10); break;
    case MoveLeft10: step = QPointF(-10, 0); break;
    case MoveRight10: step = QPointF(10, 0); break;
    default: return;
    }
    const QList<QGraphicsItem*> selected = selectedItems();
    for (QGraphicsItem* item : selected)
        item->moveBy(step.x(), step.y());
}

// Returns whether the key was an arrow and so has been used. With nothing selected the arrow
// shifts the grid by one, and the modifiers make no difference.
bool MesureScene::nudgeByArrowKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool large = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    typMove move;
    int gridMove;
    switch (key) {
    case Qt::Key_Left: move = large ? MoveLeft10 : MoveLeft; gridMove = 4; break;
    case Qt::Key_Up: move = large ? MoveUp10 : MoveUp; gridMove = 1; break;
    case Qt::Key_Right: move = large ? MoveRight10 : MoveRight; gridMove = 3; break;
    case Qt::Key_Down: move = large ? MoveDown10 : MoveDown; gridMove = 2; break;
    default: return false;
    }
    if (selectedItems().isEmpty())
        placeGrid(gridMove);
    else
        moveSelectedLayers(move);
    return true;
}

// ---- alignment ---------------------------------------------------------------------------------

void MesureScene::setAlignment(QString type, typGroupAlignment align)
{
    const QList<QGraphicsItem*> children = m_itemsLayer->childItems();
    if (children.size() < 2)
        return;

    // Here the type argument plays no part: each tool that has a linked text gets it centred
    // below.
    if (align == GroupAlignTextsUnder) {
        for (QGraphicsItem* child : children) {
            AbstractBaseItem* tool = asBaseItem(child);
            if (!tool || tool->getSubType() != ItemSubTypeTool)
                continue;
            if (AbstractBaseItem* text = linkedText(tool))
                setCenterToBottom(text, tool);
        }
        setModified();
        return;
    }

    // Taken once before anything moves, so all items align to the same rectangle, 4 wider on every
    // side than the items' bounds.
    const QRectF r = itemsBoundingRect().adjusted(-4, -4, 4, 4);
    int k = 0;
    for (QGraphicsItem* child : children) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item || item->getType() != type)
            continue;
        ++k;
        const QRectF b = item->sceneBoundingRect();
        QPointF offset;
        switch (align) {
        case GroupAlignColumn:
            // k was already raised, so the first matching item lands at (16, 32) and the next at
            // (16, 48). The continue goes on with the next child, past the setPos after the
            // switch.
            item->setPos(16, 16 * (k + 1));
            continue;
        case GroupAlignLeft: offset = QPointF(r.left() - b.left(), 0); break;
        case GroupAlignRight: offset = QPointF(r.right() - b.right(), 0); break;
        case GroupAlignHCenter: offset = QPointF(r.center().x() - b.center().x(), 0); break;
        case GroupAlignVCenter: offset = QPointF(0, r.center().y() - b.center().y()); break;
        case GroupAlignTop: offset = QPointF(0, r.top() - b.top()); break;
        default: offset = QPointF(0, r.bottom() - b.bottom()); break;
        }
        // For an item without rotation or scale this is its position plus the offset: a left edge
        // at 40 and a target at 6 give -34.
        item->setPos(item->mapToParent(offset));
    }
    setModified();
}

void MesureScene::setCentroidTextAlignment(typGroupAlignment align)
{
    // Every alignment puts the labels back on their items.
    Q_UNUSED(align);
    const QList<QGraphicsItem*> children = m_itemsLayer->childItems();
    for (QGraphicsItem* child : children) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item || item->getSubType() != ItemSubTypeTool || !item->labelItem())
            continue;
        item->labelItem()->setPos(item->pos());
    }
    if (!children.isEmpty())
        setModified();
}

void MesureScene::setCenterToBottom(QGraphicsItem* item, QGraphicsItem* parentItem)
{
    if (!item || !parentItem)
        return;
    const QRectF p = parentItem->boundingRect();
    const QRectF q = item->boundingRect();
    // Subtracting q.x() allows for a rectangle that does not begin at the item's origin. With p
    // from 0 to 100 and q from -10 to 10, x is 50 - (10 - 10) = 50, which puts the middle of q at
    // 50.
    item->setPos(p.x() + p.width() / 2 - (q.width() / 2 + q.x()), p.y() + p.height());
}

// ---- styles and item state ---------------------------------------------------------------------

void MesureScene::applyStyleToSelection()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        fixUpPrimitive(activeItem());
    } else {
        for (QGraphicsItem* item : selected)
            fixUpPrimitive(asBaseItem(item));
    }
    setModified();
}

void MesureScene::SetFirstColor(QColor colour)
{
    // Stored before applyStyleToSelection runs, since fixUpPrimitive is given only the item and no
    // style. The other setters that call it keep the same order.
    m_firstColor = colour;
    m_pen.setColor(colour);
    applyStyleToSelection();
}

void MesureScene::SetSecondColor(QColor colour)
{
    // Tints the background and leaves the items alone; the colour's own alpha is replaced by 128.
    setBackgroundBrush(QBrush(QColor(colour.red(), colour.green(), colour.blue(), 128)));
}

void MesureScene::SetLineWidth(int width)
{
    m_lineWidth = width;
    m_pen.setWidth(width);
    applyStyleToSelection();
}

void MesureScene::SetDashStyle(int style)
{
    m_dashStyle = style;
    // The cast is unchecked, so style must be the number of a Qt::PenStyle.
    m_pen.setStyle(Qt::PenStyle(style));
    applyStyleToSelection();
}

void MesureScene::SetToFontCentroid(QFont& font)
{
    m_fontCentroid = font;
    applyStyleToSelection();
}

void MesureScene::SetToFontMarkers(QFont& font)
{
    m_fontMarkers = font;
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        // The marker font goes straight to the items through transmitFont rather than through
        // fixUpPrimitive.
        if (AbstractBaseItem* active = activeItem())
            active->transmitFont(font);
    } else {
        for (QGraphicsItem* child : selected) {
            if (AbstractBaseItem* item = asBaseItem(child))
                item->transmitFont(font);
        }
    }
    setModified();
}

void MesureScene::SetLockedState(bool locked)
{
    const QList<QGraphicsItem*> selected = selectedItems();
    for (QGraphicsItem* child : selected) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item)
            continue;
        item->setLockstate(locked);
        // A locked item stays selectable, because unlocking reaches it through the selection as
        // well.
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
        item->setFlag(QGraphicsItem::ItemIsMovable, !locked);
    }
    setModified();
}

void MesureScene::SetObjectTextStatus()
{
    const QList<QGraphicsItem*> selected = selectedItems();
    if (selected.isEmpty()) {
        inform("SetObjectTextStatus", QT_TRANSLATE_NOOP("MesureScene", "Invalid Selection"));
        return;
    }
    for (QGraphicsItem* child : selected) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item || item->getSubType() == ItemSubTypeAnnotation)
            continue;
        HoverEventItem* centroid = item->handgripCentroid();
        // Decided item by item, so a mixed selection swaps its states instead of becoming uniform.
        if (item->textusage()) {
            item->setTextUsage(false);
            if (item->labelItem())
                item->labelItem()->hide();
            if (centroid)
                centroid->hide();
        } else {
            if (centroid)
                centroid->show();
            item->setTextUsage(true);
            item->computeMesures(nullptr);
        }
    }
}

void MesureScene::SceneSetCalibration()
{
    // Emitted first, so that directly connected slots have run before the calibration is copied to
    // the items below.
    emit cameraSettingsRequested();

    const QList<QGraphicsItem*> children = m_itemsLayer->childItems();
    if (children.isEmpty()) {
        rebuildGrid();
        return;
    }
    clearSelection();
    // Each item is made selectable as a selection would make it, but none is selected: selecting
    // them one by one makes every change look at all that are selected so far, which grows with
    // the square of the items' number, and the pass ends with nothing selected anyway.
    AbstractBaseItem* last = nullptr;
    for (QGraphicsItem* child : children) {
        AbstractBaseItem* item = asBaseItem(child);
        if (!item)
            continue;
        item->setFlag(QGraphicsItem::ItemIsSelectable, true);
        item->setFlag(QGraphicsItem::ItemIsMovable, !item->locked());
        // The order matters: the item takes over the calibration, then measures with it, and only
        // then is its row announced as changed.
        copyFromCalibration(item);
        item->computeMesures(nullptr);
        emit editRow(item, item->getGUID());
        last = item;
    }
    if (last)
        last->setFocus();
    // The grid's spacing depends on pixelsPerCalibrationUnit, so it has to follow a new
    // calibration too.
    rebuildGrid();
    setModified();
}

// ---- item notifications ------------------------------------------------------------------------

// A change in progress needs no answer: the row follows once the change ends.
void MesureScene::ImageChanged(QString, bool) {}
void MesureScene::MesureChanged(void*) {}
void MesureScene::MesureChangedSTART(void*) {}

void MesureScene::MesureChangedEND(void* item)
{
    if (item) {
        // The cast from void* checks and adjusts nothing, so the sender must pass a pointer that
        // was an AbstractBaseItem* when it was converted.
        auto* changed = static_cast<AbstractBaseItem*>(item);
        emit editRow(changed, changed->getGUID());
    }
    setModified();
}

void MesureScene::onObjectDelete(void* params, QString type, quint32 guid)
{
    Q_UNUSED(params);
    emit statusMessage(autoDeleted(type));
    if (type == QLatin1String("DXFItem")) {
        // An old overlay deleted late must not clear the pointer to its successor.
        if (sender() && sender() == static_cast<QObject*>(m_dxfOverlay))
            m_dxfOverlay = nullptr;
    } else if (type != QLatin1String("RectCalibItem")) {
        if (AbstractBaseItem* item = rowItem(guid)) {
            // deleteLater waits for the event loop, so the item still exists for getSubType and
            // for slots called directly by removeRow. An unknown guid yields no item, and nothing
            // is removed.
            item->deleteLater();
            if (item->getSubType() != ItemSubTypeAnnotation)
                emit removeRow(item);
        }
    }
    setModified();
}

void MesureScene::setDxfOverlay(AbstractBaseItem* item)
{
    if (m_dxfOverlay && m_dxfOverlay != item) {
        // Disconnected before its deletion, so the replaced overlay's objectDeleted signal no
        // longer reaches onObjectDelete. Passing null just removes the present overlay, and
        // passing the same item again keeps it.
        disconnect(m_dxfOverlay, &AbstractBaseItem::objectDeleted, this, &MesureScene::onObjectDelete);
        m_dxfOverlay->deleteLater();
    }
    m_dxfOverlay = item;
    if (!item)
        return;
    addPrimitive(item);
    item->setLockstate(false);
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    item->setFlag(QGraphicsItem::ItemIsMovable, true);
}
