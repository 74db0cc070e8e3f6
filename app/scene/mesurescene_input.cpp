// Tool modes and input of the measurement scene: item creation, the mouse edition protocol and
// the keyboard.

#include "mesurescene.h"

#include "calibration.h"
#include "globalcalibration.h"
#include "itemfactory.h"
#include "itemidcounter.h"
#include "scenehost.h"
#include "results/tableview.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/toolbarwshade.h"
#include "types.h"
#include "videointerface.h"

#include <QGraphicsLineItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QKeyEvent>

namespace {

const QString selectMode = QStringLiteral("Select");

bool isAnnotation(const AbstractBaseItem* item)
{
    return item->getSubType() == ItemSubTypeAnnotation;
}

AbstractBaseItem* createTool(const QString& name, QGraphicsItem* parent, void* params)
{
    return XBaseItemToolCreate(name, parent, nextItemId(), params);
}

// The tool bar returns the scene to "Select" through its signal; without a tool bar the scene
// does it itself, as the signal would.
void backToSelect(MesureScene* scene)
{
    if (ToolBarProcess* bar = sceneHost()->processToolBar())
        bar->setSelect();
    else
        scene->SetSelect(selectMode, 0);
}

} // namespace

// ---- creation ----------------------------------------------------------------------------------

void MesureScene::copyFromCalibration(AbstractBaseItem* item)
{
    if (!item)
        return;
    MesureScene* main = sceneHost()->mainScene();
    item->setLinkScene(main ? main : this);
    if (const Calibration* c = globalCalibration) {
        item->setUnitName(Types::unitNameOfLength(Types::UnitsOfLength(c->calibrationType)));
        item->setUnit(c->calibrationType);
        item->setCalibrationFactor(c->pixelsPerCalibrationUnit);
        item->setCircleRadius(c->circleRadiusAbs);
        item->setPixelsPerMM(c->pixelsPerMM);
        item->setScreenDpi(c->deskDpiCommon);
        item->setDecimals(c->precisionNumber);
    }
    const QRectF rect = sceneRect();
    item->setSceneWidth(int(rect.width()));
    item->setSceneHeight(int(rect.height()));
    item->setmodeEdition(sceneHost()->toolEditionMode());
}

void MesureScene::attachPrimitive(AbstractBaseItem* item)
{
    copyFromCalibration(item);
    fixUpPrimitive(item);
    if (!item)
        return;

    // Unique connections: an item attached twice still reports each change once.
    const auto unique = Qt::UniqueConnection;
    if (item->getSubType() == ItemSubTypeTool) {
        connect(item, &AbstractBaseItem::imageChanged, this, &MesureScene::ImageChanged, unique);
        connect(item, &AbstractBaseItem::mesureChanged, this, &MesureScene::MesureChanged, unique);
        connect(item, &AbstractBaseItem::mesureChangedSTART, this, &MesureScene::MesureChangedSTART, unique);
        connect(item, &AbstractBaseItem::mesureChangedEND, this, &MesureScene::MesureChangedEND, unique);
        connect(item, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex), this,
                &MesureScene::TransformIndex, unique);
        connect(item, &AbstractBaseItem::objectDeleted, this, &MesureScene::onObjectDelete, unique);
        if (ToolBarWShade* wshade = sceneHost()->wshadeToolBar())
            connect(item, &AbstractBaseItem::itemChanged, wshade, &ToolBarWShade::ItemChanged, unique);
        if (ToolBarHardness* hardness = sceneHost()->hardnessToolBar()) {
            connect(item, &AbstractBaseItem::itemChanged, hardness, &ToolBarHardness::ItemChanged, unique);
            // Made here because the tool bar may come after the scene; once, whatever the
            // number of tools, so the tool bar hears of each new tool once.
            connect(this, &MesureScene::newToolOnMouseDown, hardness, &ToolBarHardness::NewToolOnMouseDown,
                    unique);
        }
        return;
    }
    const QString type = item->getType();
    if (type == QLatin1String("PixmapItem"))
        connect(item, qOverload<void*, int, bool>(&AbstractBaseItem::transformIndex), this,
                &MesureScene::TransformIndex, unique);
    else if (type == QLatin1String("DXFItem"))
        connect(item, &AbstractBaseItem::objectDeleted, this, &MesureScene::onObjectDelete, unique);
}

AbstractBaseItem* MesureScene::createPrimitive(const QString& name, QGraphicsItem* parent, void* params)
{
    AbstractBaseItem* item = createTool(name, parent, params);
    if (!item)
        return nullptr;
    item->setLinkScene(this);
    attachPrimitive(item);
    setModified();
    if (item->endEdition()) {
        addPrimitive(item);
        if (!isAnnotation(item)) {
            item->computeMesures(static_cast<void*>(nullptr));
            emit addRow(item);
        }
    }
    return item;
}

AbstractBaseItem* sceneToolCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    AbstractBaseItem* item = XBaseItemToolCreate(name, parent, id, params);
    if (!item)
        return nullptr;
    SceneHost* host = sceneHost();
    MesureScene* scene = host->mainScene();
    item->setLinkScene(scene);
    if (scene)
        scene->attachPrimitive(item);
    host->setDocumentModified(true);
    return item;
}

AbstractBaseItem* sceneMesureCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    AbstractBaseItem* item = XBaseItemMesureCreate(name, parent, id, params);
    if (!item)
        return nullptr;
    SceneHost* host = sceneHost();
    if (MesureScene* scene = host->mainScene()) {
        scene->copyFromCalibration(item);
        scene->fixUpPrimitive(item);
    }
    host->setDocumentModified(true);
    return item;
}

// ---- mouse -------------------------------------------------------------------------------------

void MesureScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    setModified();

    bool creating = false;
    if (m_mode != selectMode && m_editionState == 1) {
        creating = true;
        if (AbstractBaseItem* previous = m_activeItem.data())
            previous->endEdition();
        if (AbstractBaseItem* item = createTool(m_mode, nullptr, nullptr)) {
            item->setLinkScene(this);
            attachPrimitive(item);
            setModified();
            m_activeItem = item;
            addPrimitive(item);
            emit newToolOnMouseDown(item);
        }
    }

    if (AbstractBaseItem* active = m_activeItem.data()) {
        sceneHost()->showStatus(active->getType());
        setFocus(Qt::OtherFocusReason);
        active->setConstrainstate(ctrl);
        active->mousePress(event);
        event->accept();
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    if (creating)
        event->accept();
    QGraphicsScene::mousePressEvent(event);
}

void MesureScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    const QRectF rect = sceneRect();
    if (m_crossHairShown && rect.contains(p)) {
        m_crossLine2->setLine(p.x(), 0, p.x(), rect.height());
        m_crossLine1->setLine(0, p.y(), rect.width(), p.y());
    }
    AbstractBaseItem* active = m_activeItem.data();
    if (active && m_mode != selectMode)
        active->mouseMove(event);
    QGraphicsScene::mouseMoveEvent(event);
}

void MesureScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    AbstractBaseItem* active = m_activeItem.data();
    if (active && m_mode != selectMode)
        m_editionState = active->mouseRelease(event);

    if ((m_editionState == 1 || m_editionState == 3) && active) {
        if (active->endEdition()) {
            if (!resultsTable()) {
                // A table made again must hear of rows as the first one did.
                auto* table = new tableview(nullptr);
                setResultsTable(table);
                connect(this, &MesureScene::addRow, table, &tableview::AddRow);
                connect(this, &MesureScene::selectRow, table, &tableview::SelectRow);
                connect(this, &MesureScene::editRow, table, &tableview::EditRow);
            }
            if (!isAnnotation(active))
                emit addRow(active);
        } else {
            sceneHost()->showStatus(QStringLiteral("AutoDelete : ") + active->getType());
            active->deleteLater();
            if (!isAnnotation(active)) {
                if (tableview* table = resultsTable())
                    table->RemoveRow(active);
            }
        }
        m_activeItem.clear();
    }

    if (m_editionState == 1)
        event->accept();
    else if (m_editionState == 3)
        backToSelect(this);
    QGraphicsScene::mouseReleaseEvent(event);
}

void MesureScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    AbstractBaseItem* active = m_activeItem.data();
    if (active && m_mode != selectMode) {
        event->setPos(active->mapFromScene(event->scenePos()));
        sendEvent(active, event);
        event->accept();
    } else if (event->modifiers().testFlag(Qt::ControlModifier)) {
        backToSelect(this);
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
}

void MesureScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    AbstractBaseItem* active = m_activeItem.data();
    if (active && m_mode != selectMode && event->modifiers().testFlag(Qt::ControlModifier)) {
        event->setPos(active->mapFromScene(event->scenePos()));
        sendEvent(active, event);
        event->accept();
        return;
    }
    QGraphicsScene::contextMenuEvent(event);
}

// ---- keyboard ----------------------------------------------------------------------------------

void MesureScene::keyPressEvent(QKeyEvent* event)
{
    SceneHost* host = sceneHost();
    const int key = event->key();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier) || key == Qt::Key_Control;

    if (m_mode == selectMode && ctrl) {
        m_rubberBandKey = true;
        setViewsDragMode(QGraphicsView::RubberBandDrag);
        QGraphicsScene::keyPressEvent(event);
        return;
    }

    ToolBarProcess* bar = host->processToolBar();
    VideoInterface* camera = host->activeCamera();
    const bool cameraKeys = host->keyboardMode() && camera;
    if (cameraKeys) {
        static const QHash<int, QString> cameraCommands{
            {Qt::Key_End, QStringLiteral("AUTO")},   {Qt::Key_Left, QStringLiteral("LEFT")},
            {Qt::Key_Up, QStringLiteral("UP")},      {Qt::Key_Right, QStringLiteral("RIGHT")},
            {Qt::Key_Down, QStringLiteral("DOWN")},
        };
        if (const auto command = cameraCommands.constFind(key); command != cameraCommands.cend()) {
            camera->runCommand(*command);
            event->accept();
            return;
        }
    }
    switch (key) {
    case Qt::Key_Space:
        if (bar)
            bar->opKeyboard();
        event->accept();
        QGraphicsScene::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        if (host->secondDisplayOpen())
            host->secondDisplay();
        event->accept();
        if (!cameraKeys)
            QGraphicsScene::keyPressEvent(event);
        return;
    case Qt::Key_PageDown:
        // While the keyboard drives the camera, the user's default decides between document and image.
        if (host->secondDisplayOpen()) {
            if (cameraKeys && host->userSetting(QStringLiteral("DefaultImageDoc")) != 1)
                host->opInstantSaveImage();
            else
                host->opSaveDoc();
        }
        event->accept();
        return;
    default:
        break;
    }

    if (key == Qt::Key_Delete && !selectedItems().isEmpty()) {
        deleteSelection();
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    // Arrows move the selection, or the grid when nothing is selected; they go no further.
    if (nudgeByArrowKey(key, event->modifiers()))
        return;
    QGraphicsScene::keyPressEvent(event);
}

void MesureScene::keyReleaseEvent(QKeyEvent* event)
{
    SceneHost* host = sceneHost();
    const int key = event->key();
    if (m_rubberBandKey && (key == Qt::Key_Control || !event->modifiers().testFlag(Qt::ControlModifier))) {
        setViewsDragMode(QGraphicsView::ScrollHandDrag);
        m_rubberBandKey = false;
    }
    VideoInterface* camera = host->activeCamera();
    if (host->keyboardMode() && camera) {
        // Only the moves of Up and Down are stopped on release.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !event->isAutoRepeat())
            camera->runCommand(QStringLiteral("NONE"));
        event->accept();
    }
    QGraphicsScene::keyReleaseEvent(event);
}
