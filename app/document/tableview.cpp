#include "tableview.h"

tableview* globalTableView = nullptr;

tableview::tableview(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Results View"));
}

tableview::~tableview() = default;

void tableview::AddRow(AbstractBaseItem*)
{
}

void tableview::RemoveRow(AbstractBaseItem*)
{
}

void tableview::SelectRow(AbstractBaseItem*)
{
}

void tableview::EditRow(AbstractBaseItem*, long)
{
}
