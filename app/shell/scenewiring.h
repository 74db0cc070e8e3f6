#pragma once

class MesureScene;
class ToolBarHardness;
class ToolBarProcess;
class ToolBarWShade;

// The connections the main window makes between its scene and the dock pages; a null page is
// skipped, so pages made again later are connected by calling it with them alone.
// - the processing tool bar sets the scene's mode, takes it back to "Select" when a finished item
//   asks for it, switches the keyboard mode on Space, sends its style, layer, lock, delete and
//   grid commands, and shows the style of an item selected alone;
// - the hardness and segmentation pages hear of every drawing tool's changes, the hardness page
//   also of every new tool.
void connectSceneToDockPages(MesureScene* scene, ToolBarProcess* process, ToolBarHardness* hardness,
                             ToolBarWShade* wshade);
