/*
 * Builds a plain QToolBar whose one slot ignores its arguments.
 */
#include "toolbarwshade.h"

ToolBarWShade::ToolBarWShade(QWidget* parent)
    : QToolBar(parent)
{
}

ToolBarWShade::~ToolBarWShade() = default;

void ToolBarWShade::ItemChanged(void*, QString, void*)
{
}
