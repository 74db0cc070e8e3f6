/*
 * Builds a plain QToolBar whose two slots accept their calls and do nothing.
 */
#include "toolbarhardness.h"

ToolBarHardness::ToolBarHardness(QWidget* parent)
    : QToolBar(parent)
{
}

ToolBarHardness::~ToolBarHardness() = default;

void ToolBarHardness::ItemChanged(void*, QString, void*)
{
}

void ToolBarHardness::NewToolOnMouseDown(AbstractBaseItem*)
{
}
