// Creation by name and the scene's input, handed to its tool controller.

#include "mesurescene.h"

#include "framework/itemfactory.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

void MesureScene::copyFromCalibration(AbstractBaseItem* item)
{
    m_tools.copyFromCalibration(item);
}

void MesureScene::attachPrimitive(AbstractBaseItem* item)
{
    m_tools.attachPrimitive(item);
}

void MesureScene::prepareReadItem(AbstractBaseItem* item, const Calibration* calibration, const QRectF& sceneRect)
{
    // The document's own calibration and rectangle are passed on, as the scene may not have them
    // yet. Signals wait for connectPrimitive.
    m_tools.copyFromCalibration(item, calibration, sceneRect);
    fixUpPrimitive(item);
}

void MesureScene::connectPrimitive(AbstractBaseItem* item)
{
    m_tools.connectPrimitive(item);
}

AbstractBaseItem* MesureScene::createPrimitive(const QString& name, QGraphicsItem* parent, void* params)
{
    return m_tools.createPrimitive(name, parent, params);
}

AbstractBaseItem* sceneToolCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    AbstractBaseItem* item = XBaseItemToolCreate(name, parent, id, params);
    if (!item)
        return nullptr;
    MesureScene* scene = MesureScene::mainScene();
    // Without a main scene the item is still returned, with a null link and neither calibration
    // nor style. With one, the link is set before attachPrimitive.
    item->setLinkScene(scene);
    if (scene) {
        scene->attachPrimitive(item);
        scene->setModified();
    }
    return item;
}

AbstractBaseItem* sceneMesureCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    AbstractBaseItem* item = XBaseItemMesureCreate(name, parent, id, params);
    if (!item)
        return nullptr;
    if (MesureScene* scene = MesureScene::mainScene()) {
        // Unlike a tool, a measure gets calibration and style only: no link is set here and no
        // signals are connected.
        scene->copyFromCalibration(item);
        scene->fixUpPrimitive(item);
        scene->setModified();
    }
    return item;
}

void MesureScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The tool controller sees the event first and its answer decides: true lets QGraphicsScene go
    // on with its own selection and delivery to items, false ends the event here.
    if (m_tools.mousePress(event))
        QGraphicsScene::mousePressEvent(event);
}

void MesureScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Moves reach the tools first and then the items in every case; the controller cannot hold
    // them back.
    m_tools.mouseMove(event);
    QGraphicsScene::mouseMoveEvent(event);
}

void MesureScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_tools.mouseRelease(event))
        QGraphicsScene::mouseReleaseEvent(event);
    // Runs on both paths and after the base class, so whatever it finishes comes once the items
    // have had their release.
    m_tools.releaseHandled();
}

void MesureScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    m_tools.mouseDoubleClick(event);
    QGraphicsScene::mouseDoubleClickEvent(event);
}

void MesureScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    if (m_tools.contextMenu(event))
        QGraphicsScene::contextMenuEvent(event);
}

void MesureScene::keyPressEvent(QKeyEvent* event)
{
    // As with a mouse press, false means that the key was used up and neither the focus item nor
    // the base class gets it.
    if (m_tools.keyPress(event))
        QGraphicsScene::keyPressEvent(event);
}

void MesureScene::keyReleaseEvent(QKeyEvent* event)
{
    m_tools.keyRelease(event);
    QGraphicsScene::keyReleaseEvent(event);
}
