// The scene's commands whose behaviour comes with later capabilities, each with what it will do.
// Until then each does nothing, so menus and signals may already be connected to them.

#include "mesurescene.h"
#include "sceneselection.h"

SceneSelection::SceneSelection(MesureScene& scene)
    : m_scene(scene)
{
}

// Snapshots the selected items into the undelete list, then deletes them and their rows.
void SceneSelection::deleteSelection() {}
// Recreates the items of the last deletion from their snapshots, with their rows.
void SceneSelection::undeletePrevSelection() {}
// Copies the selected items with new ids, offset, each with a row.
void SceneSelection::cloneSelection() {}
// Clears the selection and marks the document modified.
void SceneSelection::resetSelection() {}
// Deletes every item of the items layer and its row.
void SceneSelection::clearItems() {}
// Deletes the items and the underlay, leaving an empty document.
void SceneSelection::clearScene() {}
// Deletes the drawing tools.
void SceneSelection::clearObjects() {}
// Deletes the annotations.
void SceneSelection::clearAnnotation() {}
// Deletes the lasso items.
void SceneSelection::clearLasso() {}
// Selects the cross items.
void SceneSelection::selectCrossItems() {}
// Selects every item.
void SceneSelection::selectAll() {}
// Selects the drawing tools.
void SceneSelection::selectObjects() {}
// Selects the point items.
void SceneSelection::selectPoints() {}
// Selects the points that a processing generated.
void SceneSelection::selectGeneratedPoints() {}
// Selects the closed shapes that have an area.
void SceneSelection::selectShapeArea() {}
// Selects the lasso items.
void SceneSelection::selectLasso() {}
// Selects the annotations.
void SceneSelection::selectAnnotation() {}
// Selects the measures.
void SceneSelection::selectMesures() {}
// Makes a single selected item the active and current item and selects its row.
void SceneSelection::selectionChanged() {}

// After a document is read or imported: links every text item to the item its link name names,
// clears the selection and sets "Select".
void MesureScene::associateTextItems() {}
// Gives each selected item a linked automatic text item.
void MesureScene::SetAutoTextCommand() {}
// Builds the items of a conversion: source item, conversion index, whether the source goes.
void MesureScene::TransformIndex(void*, int, bool) {}
// Groups the selection into a template object.
void MesureScene::CreateTemplateObject() {}
// Flattens the selection into one picture item.
void MesureScene::CreateFlattenObject() {}
// Creates the measure of the given name from the current and the selected items.
void MesureScene::SetMesure(QString, int) {}
// True: the single selected measure becomes a point or circle tool; false: the active item
// is converted by its own conversion index.
void MesureScene::SetTransfertCommand(bool) {}
// Deletes the selection keeping its snapshots, and returns to the selection mode.
void MesureScene::SetDeleteCommand(bool) {}
// Replaces the selection by one template object (or a flattened picture of it).
void MesureScene::CommonTemplate(bool) {}
