/*
 * Joins the scene to the dock pages purely by signals and slots, so that neither side has to know
 * the other once this has run. Commands travel from the processing bar to the scene, requests and
 * the item selected travel back, and the tools' own change signals go straight to the two
 * measuring pages. Qt drops a connection when an object at either end is destroyed, so a page can
 * be deleted and a new one joined without any disconnecting here.
 */
#include "scenewiring.h"

#include "framework/abstractbaseitem.h"
#include "dockpages/toolbarhardness.h"
#include "config/colorchooser.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/widgetdashstyle.h"
#include "dockpages/widgetlinewidth.h"
#include "dockpages/toolbarwshade.h"
#include "scene/mesurescene.h"

void connectSceneToDockPages(MesureScene* scene, ToolBarProcess* process, ToolBarHardness* hardness,
                             ToolBarWShade* wshade)
{
    if (!scene)
        return;
    if (process) {
        // The connections of this block are plain ones: calling again with the same scene and bar
        // would deliver each command twice, so a bar is passed once in its life. The setSelect
        // with arguments carries the chosen mode to the scene; the one without takes the scene's
        // request back to the bar.
        QObject::connect(process, qOverload<QString, int>(&ToolBarProcess::setSelect), scene,
                         &MesureScene::SetSelect);
        QObject::connect(scene, &MesureScene::selectToolRequested, process,
                         qOverload<>(&ToolBarProcess::setSelect));
        QObject::connect(scene, &MesureScene::keyboardModeRequested, process, &ToolBarProcess::opKeyboard);
        QObject::connect(process, &ToolBarProcess::setMesure, scene, &MesureScene::SetMesure);
        QObject::connect(process, &ToolBarProcess::setLineWidth, scene, &MesureScene::SetLineWidth);
        QObject::connect(process, &ToolBarProcess::setFirstColor, scene, &MesureScene::SetFirstColor);
        QObject::connect(process, &ToolBarProcess::setDashStyle, scene, &MesureScene::SetDashStyle);
        QObject::connect(process, &ToolBarProcess::setLockedState, scene, &MesureScene::SetLockedState);
        QObject::connect(process, &ToolBarProcess::setToFontCentroid, scene, &MesureScene::SetToFontCentroid);
        QObject::connect(process, &ToolBarProcess::setToFontMarkers, scene, &MesureScene::SetToFontMarkers);
        QObject::connect(process, &ToolBarProcess::setDeleteCommand, scene, &MesureScene::SetDeleteCommand);
        QObject::connect(process, &ToolBarProcess::setGridCommand, scene, &MesureScene::SetGridCommand);
        QObject::connect(process, &ToolBarProcess::setLayerCommand, scene, &MesureScene::placeSelectedLayers);
        // An item selected alone shows its lock and style on the panel; the pickers take them
        // without sending them back to the scene.
        QObject::connect(scene, &MesureScene::singleItemSelected, process, [process](AbstractBaseItem* item) {
            process->setLockStateTool(item->locked());
            const QPen pen = item->pen();
            process->colorChooser->setColor(pen.color());
            process->lineWidthPicker()->setCurrentLineWidthNoEmit(pen.width());
            process->dashStylePicker()->setCurrentDashStyleNoEmit(int(pen.style()));
        });
    }
    // Unique connections: a tool attached twice still reports each change once. A page made again
    // (a change of optional bars) also hears of the tools already in the scene.
    const auto existingTools = [scene] {
        QList<AbstractBaseItem*> tools;
        // toGraphicsObject() gives null for a plain item and qobject_cast passes null on, so such
        // items drop out at the test below.
        for (QGraphicsItem* child : scene->getOverlayItems()) {
            auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject());
            if (item && item->getSubType() == ItemSubTypeTool)
                tools.append(item);
        }
        return tools;
    };
    // Every tool item, there now or attached later, reports its changes to the page.
    const auto followTools = [scene, &existingTools](auto* page, auto itemChanged) {
        // This lambda outlives the function, so it copies page and itemChanged; it must not use
        // existingTools, a local that followTools holds by reference.
        QObject::connect(scene, &MesureScene::toolAttached, page, [page, itemChanged](AbstractBaseItem* item) {
            // Qt can recognise a repeated connection only between member functions, so itemChanged
            // has to stay a member pointer; a lambda in its place would defeat UniqueConnection.
            QObject::connect(item, &AbstractBaseItem::itemChanged, page, itemChanged, Qt::UniqueConnection);
        });
        for (AbstractBaseItem* item : existingTools())
            QObject::connect(item, &AbstractBaseItem::itemChanged, page, itemChanged, Qt::UniqueConnection);
    };
    if (hardness) {
        followTools(hardness, &ToolBarHardness::ItemChanged);
        QObject::connect(scene, &MesureScene::newToolOnMouseDown, hardness, &ToolBarHardness::NewToolOnMouseDown);
    }
    if (wshade)
        followTools(wshade, &ToolBarWShade::ItemChanged);
}
