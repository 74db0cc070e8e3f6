#include "scenewiring.h"

#include "abstractbaseitem.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/toolbarwshade.h"
#include "scene/mesurescene.h"

void connectSceneToDockPages(MesureScene* scene, ToolBarProcess* process, ToolBarHardness* hardness,
                             ToolBarWShade* wshade)
{
    if (!scene)
        return;
    if (process) {
        QObject::connect(process, qOverload<QString, int>(&ToolBarProcess::setSelect), scene,
                         &MesureScene::SetSelect);
        QObject::connect(scene, &MesureScene::selectToolRequested, process,
                         qOverload<>(&ToolBarProcess::setSelect));
        QObject::connect(scene, &MesureScene::keyboardModeRequested, process, &ToolBarProcess::opKeyboard);
    }
    // Unique connections: a tool attached twice still reports each change once.
    if (hardness) {
        QObject::connect(scene, &MesureScene::toolAttached, hardness, [hardness](AbstractBaseItem* item) {
            QObject::connect(item, &AbstractBaseItem::itemChanged, hardness, &ToolBarHardness::ItemChanged,
                             Qt::UniqueConnection);
        });
        QObject::connect(scene, &MesureScene::newToolOnMouseDown, hardness, &ToolBarHardness::NewToolOnMouseDown);
    }
    if (wshade) {
        QObject::connect(scene, &MesureScene::toolAttached, wshade, [wshade](AbstractBaseItem* item) {
            QObject::connect(item, &AbstractBaseItem::itemChanged, wshade, &ToolBarWShade::ItemChanged,
                             Qt::UniqueConnection);
        });
    }
}
