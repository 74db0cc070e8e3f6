#pragma once

#include "rowindex.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class AbstractBaseItem;
class Calibration;
class QImage;
class QPoint;
class QPrinter;
class QTableWidget;
class QTableWidgetItem;
class QTextDocument;
class tabledocument;

namespace ExcelExport {
struct TooLarge;
}

namespace Ui {
class MesuresView;
}

// The results table window: one row per measured item with its name, its identifier (the item's
// GUID) and ten calibrated values. The report library reads the table widget directly, so the
// column layout is fixed: 0 name, 1 GUID, 2..10 values 1..8 and 10. Value cells show text and
// sort by the raw number kept beside it.
class TableHost;

class tableview : public QDialog
{
    Q_OBJECT

public:
    // Where the context menu's selection commands go; none leaves them without effect.
    void setHost(TableHost* host) { m_host = host; }
    TableHost* host() const { return m_host; }

    enum Column { ColName = 0, ColGuid = 1, ColFirstValue = 2, ColumnCount = 11 };

    explicit tableview(QWidget* parent = nullptr);
    ~tableview() override;

    void setCSVchar(QString separator);
    QString getCSVchar();
    void setReportModel(int model) { m_reportModel = model; }
    int reportModel() const { return m_reportModel; }
    QTextDocument* generateReport(QStringList header, QString text, QPrinter* printer, Calibration* calibration,
                                  QImage* image, quint32 flags);

    // Removes the rows of the given items as RemoveRow on each in turn would, the rows leaving
    // the table together: the scene's clearing paths empty a large table in one reset.
    void RemoveRows(const QList<AbstractBaseItem*>& items);

    // The widget, with the rows of every RemoveRow so far gone from it and those of an open batch in it.
    QTableWidget* tableWidget() const;
    bool compact() const { return m_compact; }

    // The exports' texts: the CSV file with the given separator, and the clipboard's.
    QString csvText(const QString& separator) const;
    QString clipboardText() const;

    // Value index shown in a value column, -1 for the name and identifier columns.
    static int valueIndexOfColumn(int column);

Q_SIGNALS:
    void setDeleteCommand(bool);

public:
    // Rows added between these two reach the widget together when the outermost batch ends, or
    // before that when anything reads or changes the table. The items are registered at once.
    void beginRowBatch();
    void endRowBatch();

public Q_SLOTS:
    void AddRow(AbstractBaseItem* item);
    void RemoveRow(AbstractBaseItem* item);
    void SelectRow(AbstractBaseItem* item);
    void EditRow(AbstractBaseItem* item, quint32 rowUID);
    void Save();
    void Read();
    void onCompact();
    void onCopy();
    void onSaveXLS();

private Q_SLOTS:
    void MenuRequested(QPoint pos);
    void ItemSelectionChanged();
    void ItemCellChanged(int row, int column);
    void OnSectionClicked(int column);
    void onVisibility();
    void exportCSV(QString& filename);
    QSize getRenderSize(bool bFitIn = false);

private:
    TableHost* m_host = nullptr;
    // Forgets the item's registry entries and defers the deletion of its linked text.
    static void forgetRowItem(AbstractBaseItem* item);
    // After a reorder: the identifiers of the rows from the top.
    void reindexRows();
    // Takes the rows marked for removal out of the widget, neighbouring rows together.
    void removeMarkedRows() const;
    void removePendingRows() const;
    // The cells of a new row for the item, at the given row of the widget.
    void fillRow(int row, AbstractBaseItem* item) const;
    // Puts the rows of a batch into the widget, all in one insertion.
    void insertBatchedRows() const;
    // Settles the table for a reader: batched rows in, marked rows out.
    void settleRows() const;
    // Sets a value's cell; true when it changed in place, which the model told its views of unless
    // tellModel is false (then the caller does).
    bool setValueCell(int row, int column, const QString& text, double key, bool tellModel = true) const;
    // Selects the row at once; a visible view scrolls to its current row when control returns.
    void selectRowScrollingLater(int row);
    // The document folder, the document's name without its extension, and the extension.
    QString defaultExportPath(const QString& extension);
    void warnNotWritten(const QString& path);
    // The workbook refused: what is too large for the format and what to do instead.
    void warnTooLargeForXls(const QString& path, const ExcelExport::TooLarge& misfit);

    QString m_csvSeparator = QStringLiteral(";");
    tabledocument* m_report = nullptr;
    int m_reportModel = 0;
    bool m_compact = false;
    std::unique_ptr<Ui::MesuresView> m_ui;
    // Rows by GUID: a lookup needs no scan of the table, and no persistent model index (each
    // of which the model updates on every row removal).
    // RemoveRow forgets the item at once but only marks its row: the marked rows leave the widget
    // together before the next paint, or before anything reads the table, whichever comes first.
    // Each removal from a QTableWidget costs a pass over the header's sections, so many removed
    // one by one would cost the square of the table's length. Hence mutable: a reader settles them.
    mutable RowIndex m_rows;
    mutable bool m_removalPending = false;
    // Rows of the open batch not yet in the widget, in the order they were added.
    int m_batchDepth = 0;
    mutable QList<QPointer<AbstractBaseItem>> m_batchedRows;
    bool m_scrollPending = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The program's one results table window, null while no scene exists.
tableview* resultsTable();
void setResultsTable(tableview* table);
