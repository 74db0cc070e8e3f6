/*
 * Keeps the pointer to the shared results window and sets the window's title. The pointer is only
 * stored: the window neither registers itself nor clears it when destroyed.
 */
#include "tableview.h"

namespace {
tableview* theTable = nullptr;
} // namespace

tableview* resultsTable()
{
    return theTable;
}

void setResultsTable(tableview* table)
{
    theTable = table;
}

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

void tableview::EditRow(AbstractBaseItem*, quint32)
{
}
