// The scene's commands whose behaviour comes with later capabilities, each with what it will do.
// Until then each does nothing, so menus and signals may already be connected to them.

#include "mesurescene.h"

// Groups the selection into a template object.
void MesureScene::CreateTemplateObject() {}
// Flattens the selection into one picture item.
void MesureScene::CreateFlattenObject() {}
// Replaces the selection by one template object (or a flattened picture of it).
void MesureScene::CommonTemplate(bool) {}
