#include "toolcontroller.h"

#include "calibration.h"
#include "annotations/etextitem.h"
#include "globalcalibration.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"
#include "mesurescene.h"
#include "scenehost.h"
#include "framework/types.h"
#include "sceneitems.h"
#include "annotations/textitem.h"
#include "framework/simpletextitem.h"
#include "tools/pointmarkeritem.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QKeyEvent>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace {

bool isAnnotation(const AbstractBaseItem* item)
{
    return item->getSubType() == ItemSubTypeAnnotation;
}

// A text being typed in takes every key: none of them is a scene command meanwhile.
bool typingInText(const QGraphicsScene& scene)
{
    const auto* text = dynamic_cast<const QGraphicsTextItem*>(scene.focusItem());
    return text && text->hasFocus() && (text->textInteractionFlags() & Qt::TextEditable);
}

AbstractBaseItem* createTool(const QString& name, QGraphicsItem* parent, void* params)
{
    return XBaseItemToolCreate(name, parent, nextItemId(), params);
}

// The item a label or handgrip belongs to: the nearest item above it.
AbstractBaseItem* ownerOf(const QGraphicsItem* child)
{
    for (QGraphicsItem* o = child->parentItem(); o; o = o->parentItem())
        if (AbstractBaseItem* item = asBaseItem(o))
            return item;
    return nullptr;
}

// The handgrip that shows topmost at a press, with the item it belongs to; null when an item or
// nothing shows there. The items are those the scene hands the press to: the view's, under the
// pointer's screen pixel (handgrips keep their size on screen). A point is all handgrip and
// smaller than what is drawn over it (a circle through it, a line across it): its handgrip wins
// over another item's outline above it. covered tells that something else above the handgrip
// would take the press: such an item's outline, or a label that is not the handgrip's item's
// own (that one lets its item's handgrips have the press).
HoverEventItem* handgripAt(const QGraphicsScene& scene, const QGraphicsSceneMouseEvent* event,
                           AbstractBaseItem** owner, bool* covered)
{
    *covered = false;
    QWidget* viewport = event->widget();
    auto* view = viewport ? qobject_cast<QGraphicsView*>(viewport->parentWidget()) : nullptr;
    const QList<QGraphicsItem*> underPointer = view
        ? view->items(viewport->mapFromGlobal(event->screenPos()))
        : scene.items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder);
    QList<QGraphicsItem*> labels;
    bool itemAbove = false;
    for (QGraphicsItem* top : underPointer) {
        if (!top->isVisible())
            continue;
        // The handgrip's own ring and hover text count as the handgrip; labels, which hang on
        // handgrips, pick nothing and are looked through, as are the cross-hair, the grid and
        // the underlay. An item's outline on top is the item's, unless a point lies under it.
        for (QGraphicsItem* g = top; g; g = g->parentItem()) {
            if (dynamic_cast<SimpleTextItem*>(g) || dynamic_cast<QGraphicsTextItem*>(g)) {
                labels << g;
                break;
            }
            if (auto* grip = dynamic_cast<HoverEventItem*>(g)) {
                AbstractBaseItem* o = ownerOf(grip);
                if (!itemAbove || qobject_cast<PointMarkerItem*>(o)) {
                    if (!o)
                        return nullptr;
                    *owner = o;
                    // A label lets its own item's handgrips have the press, but for the one
                    // it hangs from; a note's text is no such label.
                    *covered = itemAbove
                        || std::any_of(labels.cbegin(), labels.cend(), [o, grip](QGraphicsItem* l) {
                                   return !dynamic_cast<SimpleTextItem*>(l) || ownerOf(l) != o
                                       || grip->isAncestorOf(l);
                               });
                    return grip;
                }
                break;
            }
            if (asBaseItem(g)) {
                itemAbove = true;
                break;
            }
        }
    }
    return nullptr;
}

} // namespace

ToolController::ToolController(MesureScene& scene)
    : m_scene(scene)
{
}

void ToolController::backToSelect()
{
    if (m_scene.isSignalConnected(QMetaMethod::fromSignal(&MesureScene::selectToolRequested)))
        emit m_scene.selectToolRequested();
    else
        m_scene.SetSelect(selectMode, 0);
}

// ---- modes -------------------------------------------------------------------------------------

void ToolController::setMode(const QString& m)
{
    m_scene.setModified();
    // An item left unfinished by another tool ends as a right click would end it: kept with its
    // row when it is whole, taken away when not. Kept without a row, it showed its values, was
    // saved, and had a row only once the document was read again.
    AbstractBaseItem* active = m_scene.m_activeItem.data();
    if (active && active == m_drawn.data()) {
        m_scene.m_activeItem.clear();
        if (active->endEdition()) {
            if (!isAnnotation(active)) {
                m_scene.ensureResultsTable();
                emit m_scene.addRow(active);
            }
        } else {
            emit m_scene.statusMessage(MesureScene::autoDeleted(active->getType()));
            active->deleteLater();
        }
    } else if (active) {
        active->endEdition();
        m_scene.m_activeItem.clear();
    }
    m_drawn.clear();
    m_mode = m;
    m_editionState = AbstractBaseItem::FinishedToolStays;

    m_scene.clearSelection();
    m_scene.setModified();
    m_scene.clearFocus();
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();

    if (m == selectMode) {
        m_editionState = 0;
        // A drag from the empty background selects what it encloses. It never pans the view:
        // everything sliding with the pointer looked like the selection being dragged.
        m_scene.setViewsDragMode(QGraphicsView::RubberBandDrag);
        m_scene.setItemsInteractive(true);
    } else {
        m_scene.setViewsDragMode(QGraphicsView::NoDrag);
        m_scene.setItemsInteractive(false);
    }
    emit m_scene.updateUI(m, nullptr, true);
}

void ToolController::toggleModeEdition()
{
    SceneHost* host = m_scene.host();
    host->setToolEditionMode(host->toolEditionMode() == AbstractBaseItem::FinishedToolStays
                                 ? AbstractBaseItem::FinishedBackToSelect
                                 : AbstractBaseItem::FinishedToolStays);
}

// ---- creation ----------------------------------------------------------------------------------

void ToolController::copyFromCalibration(AbstractBaseItem* item)
{
    copyFromCalibration(item, globalCalibration, m_scene.sceneRect());
}

void ToolController::copyFromCalibration(AbstractBaseItem* item, const Calibration* c, const QRectF& rect)
{
    if (!item)
        return;
    MesureScene* main = MesureScene::mainScene();
    item->setLinkScene(main ? main : &m_scene);
    if (c) {
        item->setUnitName(Types::unitNameOfLength(Types::UnitsOfLength(c->calibrationType)));
        item->setUnit(c->calibrationType);
        item->setCalibrationFactor(c->pixelsPerCalibrationUnit);
        item->setCircleRadius(c->circleRadiusAbs);
        item->setPixelsPerMM(c->pixelsPerMM);
        item->setScreenDpi(c->deskDpiCommon);
        item->setDecimals(c->precisionNumber);
    }
    item->setSceneWidth(int(rect.width()));
    item->setSceneHeight(int(rect.height()));
    item->setmodeEdition(m_scene.host()->toolEditionMode());
}

void ToolController::attachPrimitive(AbstractBaseItem* item)
{
    copyFromCalibration(item);
    m_scene.fixUpPrimitive(item);
    connectPrimitive(item);
}

void ToolController::connectPrimitive(AbstractBaseItem* item)
{
    if (!item)
        return;

    // Unique connections: an item attached twice still reports each change once.
    const auto unique = Qt::UniqueConnection;
    MesureScene* scene = &m_scene;
    if (item->getSubType() == ItemSubTypeTool) {
        QObject::connect(item, &AbstractBaseItem::imageChanged, scene, &MesureScene::ImageChanged, unique);
        QObject::connect(item, &AbstractBaseItem::mesureChanged, scene, &MesureScene::MesureChanged, unique);
        QObject::connect(item, &AbstractBaseItem::mesureChangedSTART, scene, &MesureScene::MesureChangedSTART,
                         unique);
        QObject::connect(item, &AbstractBaseItem::mesureChangedEND, scene, &MesureScene::MesureChangedEND, unique);
        QObject::connect(item, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex), scene,
                         &MesureScene::TransformIndex, unique);
        QObject::connect(item, &AbstractBaseItem::objectDeleted, scene, &MesureScene::onObjectDelete, unique);
        // The dock pages that follow tools are the main window's to connect.
        emit m_scene.toolAttached(item);
        return;
    }
    const QString type = item->getType();
    if (type == QLatin1String("PixmapItem"))
        QObject::connect(item, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex), scene,
                         &MesureScene::TransformIndex, unique);
    else if (type == QLatin1String("DXFItem"))
        QObject::connect(item, &AbstractBaseItem::objectDeleted, scene, &MesureScene::onObjectDelete, unique);
}

AbstractBaseItem* ToolController::createPrimitive(const QString& name, QGraphicsItem* parent, void* params)
{
    AbstractBaseItem* item = createTool(name, parent, params);
    if (!item)
        return nullptr;
    item->setLinkScene(&m_scene);
    attachPrimitive(item);
    m_scene.setModified();
    if (item->endEdition()) {
        m_scene.addPrimitive(item);
        if (!isAnnotation(item)) {
            item->computeMesures(static_cast<void*>(nullptr));
            emit m_scene.addRow(item);
        }
    }
    return item;
}

// ---- mouse -------------------------------------------------------------------------------------

// A finished point is all handgrip, and a thin line's handles are where it is easiest to hit:
// a press on a handgrip picks its item as a press on the item itself would, Control adding it to
// the selection. A locked handgrip takes no drag, and another item or another item's label over
// the handgrip would take the press and select anew: then the press ends here instead of
// reaching anything else.
bool ToolController::pickByHandgrip(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return true;
    AbstractBaseItem* owner = nullptr;
    bool covered = false;
    HoverEventItem* grip = handgripAt(m_scene, event, &owner, &covered);
    if (!grip || !(owner->flags() & QGraphicsItem::ItemIsSelectable))
        return true;
    if (!event->modifiers().testFlag(Qt::ControlModifier) && !owner->isSelected())
        m_scene.clearSelection();
    owner->setSelected(true);
    if (grip->lockstate() || covered) {
        event->accept();
        m_pickedPress = true;
        return false;
    }
    return true;
}

bool ToolController::mousePress(QGraphicsSceneMouseEvent* event)
{
    m_pickedPress = false;
    m_dragStarts.clear();
    m_dragWatched = false;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);

    bool creating = false;
    if (m_mode != selectMode && m_editionState == AbstractBaseItem::FinishedToolStays) {
        creating = true;
        if (AbstractBaseItem* previous = m_scene.m_activeItem.data())
            previous->endEdition();
        if (AbstractBaseItem* item = createTool(m_mode, nullptr, nullptr)) {
            item->setLinkScene(&m_scene);
            attachPrimitive(item);
            m_scene.setModified();
            m_scene.m_activeItem = item;
            m_drawn = item;
            m_scene.addPrimitive(item);
            emit m_scene.newToolOnMouseDown(item);
        }
    }

    // In selection a press goes to the one selected item: finished point-list tools take the
    // middle and right presses as point edits; the others ignore presses once placed.
    // A press that only selects, or meets nothing, leaves the document as it was.
    if (m_mode == selectMode) {
        const bool passOn = pickByHandgrip(event);
        const QList<QGraphicsItem*> selected = m_scene.selectedItems();
        if (selected.size() == 1)
            if (auto* item = qobject_cast<AbstractBaseItem*>(selected.first()->toGraphicsObject())) {
                const QPointF pos = item->pos();
                const QPainterPath outline = item->shape();
                item->mousePress(event);
                if (item->pos() != pos || item->shape() != outline)
                    m_scene.setModified();
            }
        return passOn;
    }

    if (AbstractBaseItem* active = m_scene.m_activeItem.data()) {
        // The press draws: it starts an item or adds to the one being drawn.
        m_scene.setModified();
        emit m_scene.statusMessage(MesureScene::shownName(active->getType()));
        m_scene.setFocus(Qt::OtherFocusReason);
        active->setConstrainstate(ctrl);
        active->mousePress(event);
        event->accept();
        return true;
    }
    if (creating)
        event->accept();
    return true;
}

void ToolController::mouseMove(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    const QRectF rect = m_scene.sceneRect();
    if (m_scene.crossHairShown() && rect.contains(p)) {
        m_scene.crossHairLine2()->setLine(p.x(), 0, p.x(), rect.height());
        m_scene.crossHairLine1()->setLine(0, p.y(), rect.width(), p.y());
    }
    AbstractBaseItem* active = m_scene.m_activeItem.data();
    if (active && m_mode != selectMode)
        active->mouseMove(event);
    // A drag moves the selected items and the item under the press, if any: where they lay before
    // it is kept, so that the release can tell a move from a click.
    if (event->buttons() != Qt::NoButton && !m_dragWatched) {
        m_dragWatched = true;
        QList<QGraphicsItem*> moving = m_scene.selectedItems();
        if (QGraphicsItem* grabber = m_scene.mouseGrabberItem())
            moving << grabber;
        for (const QGraphicsItem* item : std::as_const(moving))
            if (item->flags() & QGraphicsItem::ItemIsMovable)
                m_dragStarts.insert(item, item->pos());
    }
}

bool ToolController::dragMovedItems() const
{
    QList<QGraphicsItem*> moved = m_scene.selectedItems();
    if (QGraphicsItem* grabber = m_scene.mouseGrabberItem())
        moved << grabber;
    // Only items still in the scene are looked at: one deleted during the drag is not read.
    for (const QGraphicsItem* item : std::as_const(moved)) {
        const auto start = m_dragStarts.constFind(item);
        if (start != m_dragStarts.cend() && *start != item->pos())
            return true;
    }
    return false;
}

bool ToolController::mouseRelease(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragStarts.isEmpty() && event->buttons() == Qt::NoButton) {
        if (dragMovedItems())
            m_scene.setModified();
        m_dragStarts.clear();
    }
    // The release of a press that picked an item: taken, or the view would take the click for one
    // on the empty scene and clear the selection.
    if (m_pickedPress && m_mode == selectMode) {
        if (event->buttons() == Qt::NoButton)
            m_pickedPress = false;
        event->accept();
        return false;
    }
    AbstractBaseItem* active = m_scene.m_activeItem.data();
    if (active && m_mode != selectMode)
        m_editionState = active->mouseRelease(event);

    QPointer<eTextItem> placedNote;

    const bool finished = m_editionState == AbstractBaseItem::FinishedToolStays
        || m_editionState == AbstractBaseItem::FinishedBackToSelect;
    if (finished && active) {
        if (active->endEdition()) {
            m_scene.ensureResultsTable();
            if (!isAnnotation(active))
                emit m_scene.addRow(active);
            placedNote = qobject_cast<eTextItem*>(active);
        } else {
            emit m_scene.statusMessage(MesureScene::autoDeleted(active->getType()));
            active->deleteLater();
            if (!isAnnotation(active))
                emit m_scene.removeRow(active);
        }
        m_scene.m_activeItem.clear();
        m_drawn.clear();
    }

    if (m_editionState == AbstractBaseItem::FinishedToolStays)
        event->accept();
    else if (m_editionState == AbstractBaseItem::FinishedBackToSelect)
        backToSelect();
    m_placedNote = placedNote;
    return true;
}

void ToolController::releaseHandled()
{
    // A note just placed is typed in at once. Not before the scene's own release handling, which
    // may select the note (in "Select" again), and a selection change ends the typing.
    const QPointer<eTextItem> note = std::exchange(m_placedNote, nullptr);
    if (note && note->scene() == &m_scene)
        note->textChild()->startEditing(note->text() == QLatin1String(" "));
}

void ToolController::mouseDoubleClick(QGraphicsSceneMouseEvent* event)
{
    AbstractBaseItem* active = m_scene.m_activeItem.data();
    if (active && m_mode != selectMode) {
        event->setPos(active->mapFromScene(event->scenePos()));
        m_scene.sendEvent(active, event);
        event->accept();
    } else if (event->modifiers().testFlag(Qt::ControlModifier)) {
        backToSelect();
    }
}

bool ToolController::contextMenu(QGraphicsSceneContextMenuEvent* event)
{
    AbstractBaseItem* active = m_scene.m_activeItem.data();
    if (active && m_mode != selectMode && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->setPos(active->mapFromScene(event->scenePos()));
        m_scene.sendEvent(active, event);
        event->accept();
        return false;
    }
    return true;
}

// ---- keyboard ----------------------------------------------------------------------------------

bool ToolController::keyPress(QKeyEvent* event)
{
    if (typingInText(m_scene))
        return true;
    SceneHost* host = m_scene.host();
    const int key = event->key();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier) || key == Qt::Key_Control;

    if (m_mode == selectMode && ctrl) {
        m_rubberBandKey = true;
        m_scene.setViewsDragMode(QGraphicsView::RubberBandDrag);
        return true;
    }

    // The scene's keys reach the camera, the save commands and the second display through
    // signals, so that no window-wide shortcut takes these keys from the other widgets.
    const bool cameraKeys = host->keyboardMode() && host->cameraActive();
    if (cameraKeys) {
        static const QHash<int, QString> cameraCommands{
            {Qt::Key_End, QStringLiteral("AUTO")},   {Qt::Key_Left, QStringLiteral("LEFT")},
            {Qt::Key_Up, QStringLiteral("UP")},      {Qt::Key_Right, QStringLiteral("RIGHT")},
            {Qt::Key_Down, QStringLiteral("DOWN")},
        };
        if (const auto command = cameraCommands.constFind(key); command != cameraCommands.cend()) {
            emit m_scene.cameraCommand(*command);
            event->accept();
            return false;
        }
    }
    switch (key) {
    case Qt::Key_Space:
        emit m_scene.keyboardModeRequested();
        event->accept();
        return true;
    case Qt::Key_Escape:
        if (host->secondDisplayOpen())
            emit m_scene.secondDisplayRequested();
        event->accept();
        return !cameraKeys;
    case Qt::Key_PageDown:
        // While the keyboard drives the camera, the user's default decides between document and image.
        if (host->secondDisplayOpen()) {
            if (cameraKeys && host->userSetting(QStringLiteral("DefaultImageDoc")) != 1)
                emit m_scene.saveImageRequested();
            else
                emit m_scene.saveDocumentRequested();
        }
        event->accept();
        return false;
    default:
        break;
    }

    if (key == Qt::Key_Delete && !m_scene.selectedItems().isEmpty()) {
        m_scene.deleteSelection();
        return true;
    }
    // Arrows move the selection, or the grid when nothing is selected; they go no further.
    return !m_scene.nudgeByArrowKey(key, event->modifiers());
}

void ToolController::keyRelease(QKeyEvent* event)
{
    SceneHost* host = m_scene.host();
    const int key = event->key();
    if (m_rubberBandKey && (key == Qt::Key_Control || !event->modifiers().testFlag(Qt::ControlModifier))) {
        m_scene.setViewsDragMode(QGraphicsView::RubberBandDrag);
        m_rubberBandKey = false;
    }
    if (host->keyboardMode() && host->cameraActive() && !typingInText(m_scene)) {
        // Only the moves of Up and Down are stopped on release.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !event->isAutoRepeat())
            emit m_scene.cameraCommand(QStringLiteral("NONE"));
        event->accept();
    }
}
