#pragma once

#include <QDialog>
#include <QtGlobal>

class AbstractBaseItem;

// The results table window: one row per measured item.
class tableview : public QDialog
{
    Q_OBJECT

public:
    explicit tableview(QWidget* parent = nullptr);
    ~tableview() override;

Q_SIGNALS:
    void setDeleteCommand(bool);

public Q_SLOTS:
    void AddRow(AbstractBaseItem* item);
    void RemoveRow(AbstractBaseItem* item);
    void SelectRow(AbstractBaseItem* item);
    void EditRow(AbstractBaseItem* item, quint32 rowUID);
};

// The program's one results table window, null while no scene exists.
tableview* resultsTable();
void setResultsTable(tableview* table);
