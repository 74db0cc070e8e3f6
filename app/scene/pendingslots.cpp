// The scene's commands whose behaviour comes with later capabilities, each with what it will do.
// Until then each does nothing, so menus and signals may already be connected to them.

#include "mesurescene.h"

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
// Replaces the selection by one template object (or a flattened picture of it).
void MesureScene::CommonTemplate(bool) {}
