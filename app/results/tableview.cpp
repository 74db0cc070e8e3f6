#include "tableview.h"

#include "framework/abstractbaseitem.h"
#include "csvfield.h"
#include "excelexport.h"
#include "safesave.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "shell/fileutils.h"
#include "itemregistry.h"
#include "mesureindex.h"
#include "tabledocument.h"
#include "tablehost.h"
#include "ui_tableview.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QTableWidget>

#include <malloc.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

tableview* g_resultsTable = nullptr;

// Where a cell keeps its sort key, apart from the display text that the edit role shares.
constexpr int SortKeyRole = Qt::UserRole + 1;

// Removing many scattered rows: each removal of a run of neighbouring rows walks every row after
// it (the model's cells and the header's sections), so past this many runs the rows that stay move
// up instead, cell by cell, and the table shrinks once.
constexpr qsizetype RunsBeforeCompaction = 16;

// While rows leave, freed blocks merge with their free neighbours at once, while they are still
// in the cache. Left in the allocator's fast lists, the 400,000 blocks of a 10,000-row table would
// be merged later by the next large allocation, long after they left the cache: a pause at the
// next paint as long as the removal itself.
class MergeFreedBlocks
{
public:
    MergeFreedBlocks() { mallopt(M_MXFAST, 0); }
    ~MergeFreedBlocks() { mallopt(M_MXFAST, DefaultFastBlock); }
    MergeFreedBlocks(const MergeFreedBlocks&) = delete;
    MergeFreedBlocks& operator=(const MergeFreedBlocks&) = delete;

private:
    // The allocator's own default.
    static constexpr int DefaultFastBlock = 64 * int(sizeof(size_t)) / 4;
};

// Removes the rows given in descending order by moving the others up. The selection and the
// current row follow the rows that stay. The table's own signals are held back meanwhile: no cell
// changes its contents.
void compactRows(QTableWidget* table, const QList<int>& removedDescending)
{
    const int count = table->rowCount();
    const int columns = table->columnCount();
    std::vector<int> target(size_t(count), 0);
    for (const int row : removedDescending)
        target[size_t(row)] = -1;
    int next = 0;
    for (int row = 0; row < count; ++row)
        if (target[size_t(row)] == 0)
            target[size_t(row)] = next++;
    QItemSelectionModel* selection = table->selectionModel();
    QList<int> selected;
    for (const QModelIndex& index : selection->selectedRows())
        if (target[size_t(index.row())] >= 0)
            selected.append(target[size_t(index.row())]);
    const int currentRow = table->currentRow();
    const int currentColumn = table->currentColumn();
    const int current = currentRow >= 0 && currentRow < count ? target[size_t(currentRow)] : -1;

    const QSignalBlocker blocker(table);
    selection->clear();
    for (int row = 0; row < count; ++row) {
        const int to = target[size_t(row)];
        if (to < 0 || to == row)
            continue;
        for (int column = 0; column < columns; ++column) {
            delete table->takeItem(to, column);
            table->setItem(to, column, table->takeItem(row, column));
        }
    }
    table->setRowCount(next);
    if (current >= 0)
        selection->setCurrentIndex(table->model()->index(current, qMax(currentColumn, 0)),
                                   QItemSelectionModel::NoUpdate);
    for (const int row : selected)
        selection->select(table->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A cell that sorts by the number kept beside its text. Both live in the cell itself rather than
// in the item's role list and a string block, which would be two more blocks per cell: a table of
// 10,000 rows holds 100,000 of these, and once it outgrows the cache, sorting and clearing it wait
// on memory for every block of every cell. A value's or an identifier's text is short and Latin-1;
// a text that is not, or one set through the roles, goes to the role list as usual.
class KeyedItem : public QTableWidgetItem
{
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    KeyedItem(const QString& text, double key)
        : QTableWidgetItem(Type)
        , m_key(key)
    {
        store(text);
    }

    // Only while the cell is out of its table: no view is told.
    void set(const QString& text, double key)
    {
        Q_ASSERT(!tableWidget());
        if (QTableWidgetItem::data(Qt::DisplayRole).isValid())
            QTableWidgetItem::setData(Qt::DisplayRole, QVariant());
        store(text);
        m_key = key;
    }

    // Changes a text kept in the cell itself to another that fits there, while the cell is in its
    // table; false, with nothing changed, otherwise. The caller tells the model.
    bool replaceKept(const QString& text, double key)
    {
        if (m_length == NotHere || !fitsHere(text))
            return false;
        storeHere(text);
        m_key = key;
        return true;
    }

    // Whether the cell shows this text with this key already.
    bool shows(const QString& text, double key) const
    {
        if (text.isNull() || m_key != key)
            return false;
        if (m_length != NotHere)
            return QLatin1StringView(m_chars, m_length) == text;
        const QVariant shown = QTableWidgetItem::data(Qt::DisplayRole);
        return shown.isValid() && shown.toString() == text;
    }

    QVariant data(int role) const override
    {
        if (role == SortKeyRole)
            return m_key;
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && m_length != NotHere)
            return QString::fromLatin1(m_chars, m_length);
        return QTableWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override
    {
        if (role == SortKeyRole) {
            m_key = value.toDouble(); // shown nowhere
            return;
        }
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_length = NotHere;
        QTableWidgetItem::setData(role, value);
    }

    QTableWidgetItem* clone() const override { return new KeyedItem(*this); }

    bool operator<(const QTableWidgetItem& other) const override
    {
        if (other.type() == Type)
            return m_key < static_cast<const KeyedItem&>(other).m_key;
        return QTableWidgetItem::operator<(other);
    }

private:
    static constexpr int Capacity = 22;
    static constexpr quint8 NotHere = 0xff; // a null text, or one kept in the role list

    static bool fitsHere(const QString& text)
    {
        return !text.isNull() && text.size() <= Capacity
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 256; });
    }

    void storeHere(const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            m_chars[i] = char(text.at(i).unicode());
        m_length = quint8(text.size());
    }

    // Only while the cell is out of its table.
    void store(const QString& text)
    {
        m_length = NotHere;
        if (text.isNull())
            return;
        if (fitsHere(text))
            storeHere(text);
        else
            QTableWidgetItem::setData(Qt::DisplayRole, text);
    }

    double m_key = 0;
    quint8 m_length = NotHere;
    char m_chars[Capacity] = {};
};

quint32 guidOfCell(const QTableWidgetItem* cell, bool* ok)
{
    return cell->text().toUInt(ok);
}

// The text of a value's cell, the same for a new row and an updated one: a row read from a
// document and refreshed by the calibration shows what it showed when drawn. The custom value is
// written in full and with the unit, unlike mesure2QString's text.
QString valueCellText(AbstractBaseItem* item, int index)
{
    const double value = item->accessmesure(unsigned(index));
    if (index == Mesure::Custom)
        return QString::number(value, 'g', 6) + QLatin1Char('*') + item->unitName();
    QString text = QString::number(value, 'f', item->decimals());
    if (Mesure::hasUnit(index))
        text += QLatin1Char('*') + item->unitName();
    return text;
}

} // namespace

tableview* resultsTable()
{
    return g_resultsTable;
}

void setResultsTable(tableview* table)
{
    g_resultsTable = table;
}

tableview::tableview(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::MesuresView>())
{
    m_ui->setupUi(this);
    QTableWidget* table = m_ui->tableWidget;
    if (table->columnCount() < ColumnCount)
        table->setColumnCount(ColumnCount);
    table->setRowCount(0);
    table->setSortingEnabled(false);
    table->horizontalHeader()->setSortIndicatorShown(false);
    table->horizontalHeader()->setSectionsClickable(true);
    table->horizontalHeader()->setToolTip(tr("Header : clic to reorder"));

    m_report = new tabledocument(table);
    m_csvSeparator = QStringLiteral(";");

    // A bare title bar: the main window shows and hides this window. Qt gives back the system menu
    // to a window that keeps a close button, so that one goes too.
    Qt::WindowFlags flags = windowFlags();
    flags &= ~(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
               | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    flags |= Qt::CustomizeWindowHint;
    setWindowFlags(flags);

    m_ui->comboBoxDelimiter->clear();
    m_ui->comboBoxDelimiter->addItem(tr("pointvirgule"), QStringLiteral(";"));
    m_ui->comboBoxDelimiter->addItem(tr("virgule"), QStringLiteral(","));
    m_ui->comboBoxDelimiter->setCurrentIndex(0);

    connect(m_ui->pushButtonSAVE, &QPushButton::pressed, this, &tableview::Save);
    connect(m_ui->pushButtonREAD, &QPushButton::pressed, this, &tableview::Read);
    connect(table, &QWidget::customContextMenuRequested, this, &tableview::MenuRequested);
    connect(table, &QTableWidget::itemSelectionChanged, this, &tableview::ItemSelectionChanged);
    connect(table, &QTableWidget::cellChanged, this, &tableview::ItemCellChanged);
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, &tableview::OnSectionClicked);
    connect(m_ui->toolButtonVisibility, &QToolButton::clicked, this, &tableview::onVisibility);
    connect(m_ui->pushButtonCompact, &QPushButton::clicked, this, &tableview::onCompact);
    connect(m_ui->pushButtonCOPY, &QPushButton::clicked, this, &tableview::onCopy);
    connect(m_ui->pushButtonSAVEXLS, &QPushButton::clicked, this, &tableview::onSaveXLS);

    m_ui->pushButtonCompact->setEnabled(false);
}

tableview::~tableview()
{
    if (g_resultsTable == this)
        g_resultsTable = nullptr;
    delete m_report;
}

QTableWidget* tableview::tableWidget() const
{
    settleRows();
    return m_ui->tableWidget;
}

int tableview::valueIndexOfColumn(int column)
{
    if (column < ColFirstValue || column >= ColumnCount)
        return -1;
    // Columns 2..9 show values 1..8; the last column shows the custom value 10.
    return column == ColumnCount - 1 ? int(Mesure::Custom) : column - 1;
}

bool tableview::setValueCell(int row, int column, const QString& text, double key, bool tellModel) const
{
    QTableWidget* table = m_ui->tableWidget;
    // An unchanged cell is left as it is: applying a calibration edits every row, most often to
    // the values they show.
    if (QTableWidgetItem* shown = table->item(row, column); shown && shown->type() == KeyedItem::Type) {
        auto* keyed = static_cast<KeyedItem*>(shown);
        if (keyed->shows(text, key))
            return false;
        // A text the cell keeps itself changes there, and the model tells the views of that cell
        // as its own change would: no position to look up, nothing taken out and put back.
        if (keyed->replaceKept(text, key)) {
            if (tellModel) {
                QAbstractItemModel* model = table->model();
                const QModelIndex index = model->index(row, column);
                emit model->dataChanged(index, index);
            }
            return true;
        }
    }
    // A cell changed in place makes the model look for it by a position that goes stale once
    // rows were sorted or removed, a scan of the whole table; a cell taken out, changed and put
    // back is found by its place.
    if (QTableWidgetItem* cell = table->takeItem(row, column)) {
        if (cell->type() == KeyedItem::Type) {
            static_cast<KeyedItem*>(cell)->set(text, key);
        } else {
            cell->setText(text);
            cell->setData(SortKeyRole, key);
        }
        table->setItem(row, column, cell);
        return false;
    }
    auto* cell = new KeyedItem(text, key);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, column, cell);
    return false;
}

void tableview::reindexRows()
{
    QTableWidget* table = m_ui->tableWidget;
    QList<quint32> guids;
    guids.reserve(table->rowCount());
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* id = table->item(row, ColGuid);
        guids << (id ? id->text().toUInt() : 0u);
    }
    m_rows.reset(guids);
}

void tableview::beginRowBatch()
{
    ++m_batchDepth;
}

void tableview::endRowBatch()
{
    if (m_batchDepth == 0)
        return;
    if (--m_batchDepth == 0)
        insertBatchedRows();
}

void tableview::AddRow(AbstractBaseItem* item)
{
    if (!item)
        return;
    if (m_batchDepth > 0) {
        registerRowItem(item, item->getGUID());
        m_batchedRows.append(item);
        return;
    }
    settleRows();
    QTableWidget* table = m_ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    fillRow(row, item);
    m_ui->pushButtonCompact->setEnabled(true);
}

void tableview::fillRow(int row, AbstractBaseItem* item) const
{
    QTableWidget* table = m_ui->tableWidget;
    const quint32 guid = item->getGUID();
    registerRowItem(item, guid);

    auto* name = new QTableWidgetItem(item->getGUIDname());
    name->setFlags(name->flags() | Qt::ItemIsEditable);
    table->setItem(row, ColName, name);

    auto* id = new KeyedItem(QString::number(guid), double(guid));
    id->setFlags(id->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, ColGuid, id);
    m_rows.append(guid);

    for (int column = ColFirstValue; column < ColumnCount; ++column) {
        const int index = valueIndexOfColumn(column);
        setValueCell(row, column, valueCellText(item, index), item->accessmesure(unsigned(index)));
    }
}

void tableview::insertBatchedRows() const
{
    if (m_batchedRows.isEmpty())
        return;
    removePendingRows();
    QList<AbstractBaseItem*> items;
    items.reserve(m_batchedRows.size());
    for (const QPointer<AbstractBaseItem>& item : std::exchange(m_batchedRows, {}))
        if (item)
            items.append(item.data());
    if (items.isEmpty())
        return;
    QTableWidget* table = m_ui->tableWidget;
    int row = table->rowCount();
    table->setRowCount(row + int(items.size()));
    for (AbstractBaseItem* item : std::as_const(items))
        fillRow(row++, item);
    m_ui->pushButtonCompact->setEnabled(true);
}

void tableview::settleRows() const
{
    removePendingRows();
    insertBatchedRows();
}

void tableview::EditRow(AbstractBaseItem* item, quint32 rowUID)
{
    if (!item)
        return;
    settleRows();
    const int row = m_rows.upperRow(rowUID);
    if (row < 0)
        return;
    // The cells changed in place reach the views as one change of the row's values: a
    // recalibration edits every value of every row.
    int firstChanged = -1, lastChanged = -1;
    for (int column = ColFirstValue; column < ColumnCount; ++column) {
        const int index = valueIndexOfColumn(column);
        if (setValueCell(row, column, valueCellText(item, index), item->accessmesure(unsigned(index)), false)) {
            firstChanged = firstChanged < 0 ? column : firstChanged;
            lastChanged = column;
        }
    }
    if (firstChanged >= 0) {
        QAbstractItemModel* model = m_ui->tableWidget->model();
        emit model->dataChanged(model->index(row, firstChanged), model->index(row, lastChanged));
    }
    selectRowScrollingLater(row);
}

void tableview::selectRowScrollingLater(int row)
{
    QTableWidget* table = m_ui->tableWidget;
    // Hidden, the view only notes that it is to show the current row when shown.
    if (!table->isVisible() || !table->hasAutoScroll()) {
        table->selectRow(row);
        return;
    }
    // Edited in a row (a recalibration edits every row), each selection would scroll the viewport's
    // pixels to its row at once; the view shows the current row once control returns instead.
    table->setAutoScroll(false);
    table->selectRow(row);
    table->setAutoScroll(true);
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scrollPending = false;
            QTableWidget* shown = m_ui->tableWidget;
            const QModelIndex current = shown->currentIndex();
            if (current.isValid() && shown->isVisible())
                shown->scrollTo(current);
        },
        Qt::QueuedConnection);
}

void tableview::forgetRowItem(AbstractBaseItem* item)
{
    AbstractBaseItem* text = linkedText(item);
    unregisterRowItem(item);
    removeLinkedText(item);
    if (text)
        text->deleteLater();
}

void tableview::RemoveRow(AbstractBaseItem* item)
{
    insertBatchedRows();
    if (item && m_rows.markUpperRow(item->getGUID())) {
        forgetRowItem(item);
        if (!m_removalPending) {
            m_removalPending = true;
            // Posted at normal priority: it runs before the low-priority paint request.
            QMetaObject::invokeMethod(this, [this] { removePendingRows(); }, Qt::QueuedConnection);
        }
    }
    // The last row leaves at once, and the commands that need rows go with it.
    if (m_rows.size() == m_rows.markedCount())
        removeMarkedRows();
}

void tableview::RemoveRows(const QList<AbstractBaseItem*>& items)
{
    insertBatchedRows();
    for (AbstractBaseItem* item : items)
        if (item && m_rows.markUpperRow(item->getGUID()))
            forgetRowItem(item);
    removeMarkedRows();
}

void tableview::removePendingRows() const
{
    if (m_removalPending)
        removeMarkedRows();
}

void tableview::removeMarkedRows() const
{
    m_removalPending = false;
    QTableWidget* table = m_ui->tableWidget;
    const MergeFreedBlocks merged;
    if (m_rows.markedCount() == m_rows.size()) {
        // Every row goes: their numbers are not needed.
        m_rows.reset({});
        table->setRowCount(0);
    } else {
        const QList<int> rows = m_rows.takeMarkedRows();
        // Descending: each run of neighbouring rows leaves at once, lower runs first.
        QList<std::pair<int, int>> runs;
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype j = i + 1;
            while (j < rows.size() && rows.at(j) == rows.at(j - 1) - 1)
                ++j;
            runs.append({rows.at(j - 1), int(j - i)});
            i = j;
        }
        // An open editor (a child of the viewport) follows its cell only through the model's own
        // removals.
        const bool editorOpen = table->viewport()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        if (runs.size() > RunsBeforeCompaction && !editorOpen) {
            compactRows(table, rows);
        } else {
            for (const auto& [first, length] : runs)
                table->model()->removeRows(first, length);
        }
    }
    if (table->rowCount() == 0)
        m_ui->pushButtonCompact->setEnabled(false);
}

void tableview::SelectRow(AbstractBaseItem* item)
{
    if (!item || !isVisible())
        return;
    settleRows();
    const int row = m_rows.upperRow(item->getGUID());
    if (row >= 0)
        m_ui->tableWidget->selectRow(row);
}

void tableview::ItemCellChanged(int row, int column)
{
    if (column != ColName)
        return;
    QTableWidget* table = m_ui->tableWidget;
    const QTableWidgetItem* nameCell = table->item(row, ColName);
    if (!nameCell)
        return;
    QString name = nameCell->text();
    if (name.isEmpty())
        name = QStringLiteral("none");
    const QTableWidgetItem* idCell = table->item(row, ColGuid);
    if (!idCell)
        return;
    bool ok = false;
    const quint32 guid = guidOfCell(idCell, &ok);
    AbstractBaseItem* item = ok ? rowItem(guid) : nullptr;
    if (!item)
        return;
    item->setGUIDname(name);
    if (AbstractBaseItem* text = linkedText(item)) {
        // The text annotation lives in the item library's annotation set; reached by name so that
        // the table needs no link to it.
        QMetaObject::invokeMethod(text, "setLinkName", Qt::DirectConnection, Q_ARG(AbstractBaseItem*, item),
                                  Q_ARG(QString&, name));
    }
}

void tableview::ItemSelectionChanged()
{
    QTableWidget* table = m_ui->tableWidget;
    // Clicking a name to edit it must not select in the scene.
    if (table->currentColumn() == ColName)
        return;
    const QTableWidgetItem* idCell = table->item(table->currentRow(), ColGuid);
    if (!idCell)
        return;
    bool ok = false;
    const quint32 guid = guidOfCell(idCell, &ok);
    if (!ok)
        return;
    if (AbstractBaseItem* item = rowItem(guid))
        item->forceSelection();
}

void tableview::MenuRequested(QPoint pos)
{
    QTableWidget* table = m_ui->tableWidget;
    if (!table->itemAt(pos))
        return;
    QMenu menu(this);
    menu.addAction(tr("select none"))->setData(0);
    menu.addAction(tr("select only"))->setData(1);
    menu.addSeparator();
    menu.addAction(tr("duplicate"))->setData(2);
    menu.addSeparator();
    menu.addAction(tr("delete"))->setData(3);
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    const int entry = chosen->data().toInt();
    TableHost* host = m_host;
    if (host)
        host->resetSelection();
    if (entry == 0)
        return;
    ItemSelectionChanged();
    if (entry == 2) {
        if (host)
            host->cloneSelection();
    } else if (entry == 3) {
        Q_EMIT setDeleteCommand(true);
    }
}

void tableview::OnSectionClicked(int column)
{
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = column;
    settleRows();
    m_ui->tableWidget->sortItems(column, m_sortOrder);
    reindexRows();
}

void tableview::onVisibility()
{
    static const char* const headers[] = {QT_TR_NOOP("Guid"),   QT_TR_NOOP("Dist1"), QT_TR_NOOP("Dist2"),
                                          QT_TR_NOOP("Angle1"), QT_TR_NOOP("Angle2"), QT_TR_NOOP("Area"),
                                          QT_TR_NOOP("Perim"),  QT_TR_NOOP("Radius1"), QT_TR_NOOP("Radius2"),
                                          QT_TR_NOOP("Custom")};
    QTableWidget* table = m_ui->tableWidget;
    QMenu menu(this);
    for (int column = 1; column < ColumnCount; ++column) {
        QAction* action = menu.addAction(tr(headers[column - 1]));
        action->setCheckable(true);
        action->setChecked(!table->isColumnHidden(column));
        action->setData(column);
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    const int column = chosen->data().toInt();
    if (column < 1 || column >= ColumnCount)
        return;
    table->setColumnHidden(column, !table->isColumnHidden(column));
    update();
}

QSize tableview::getRenderSize(bool bFitIn)
{
    settleRows();
    QTableWidget* table = m_ui->tableWidget;
    if (bFitIn) {
        table->resizeColumnsToContents();
        table->resize(16, 0);
        resize(16, 196);
    }
    int width = 0;
    for (int column = 0; column < table->columnCount(); ++column)
        if (!table->isColumnHidden(column))
            width += table->columnWidth(column);
    int height = 0;
    for (int row = 0; row < table->rowCount(); ++row)
        if (!table->isRowHidden(row))
            height += table->rowHeight(row);
    return QSize(width, height);
}

void tableview::onCompact()
{
    m_compact = !m_compact;
    getRenderSize(m_compact);
}

void tableview::setCSVchar(QString separator)
{
    m_csvSeparator = separator;
    if (separator == QLatin1String(";"))
        m_ui->comboBoxDelimiter->setCurrentIndex(0);
    else if (separator == QLatin1String(","))
        m_ui->comboBoxDelimiter->setCurrentIndex(1);
}

QString tableview::getCSVchar()
{
    const int index = m_ui->comboBoxDelimiter->currentIndex();
    if (index == 0)
        m_csvSeparator = QStringLiteral(";");
    else if (index == 1)
        m_csvSeparator = QStringLiteral(",");
    return m_csvSeparator;
}

QTextDocument* tableview::generateReport(QStringList header, QString text, QPrinter* printer,
                                         Calibration* calibration, QImage* image, quint32 flags)
{
    settleRows();
    return m_report->generateReport(header, text, m_reportModel, printer, calibration, image, flags);
}

QString tableview::defaultExportPath(const QString& extension)
{
    const QString folder = m_host ? m_host->docPath() : QDir::currentPath();
    const QString name = m_host ? m_host->getCurrentFileName() : tr("untitled");
    return defaultFilePath(folder, name, extension);
}

void tableview::warnNotWritten(const QString& path)
{
    askOperator({QMessageBox::Warning, tr("WARNING"), tr("The file %1 could not be written.").arg(path)});
}

namespace {

// Counts this large read better with their thousands apart, whatever the locale's habit.
QString grouped(qint64 count)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

} // namespace

void tableview::warnTooLargeForXls(const QString& path, const ExcelExport::TooLarge& misfit)
{
    using ExcelExport::TooLarge;
    QString why;
    switch (misfit.kind) {
    case TooLarge::Rows:
        why = tr("%1 rows is more than an .xls sheet holds (%2): use Export CSV")
                  .arg(grouped(misfit.size), grouped(ExcelExport::maxResultRows));
        break;
    case TooLarge::Name:
        why = tr("%1 characters in the name of row %2 is more than an .xls cell holds (%3): use Export CSV")
                  .arg(grouped(misfit.size), grouped(misfit.row + 1), grouped(ExcelExport::maxCellText));
        break;
    case TooLarge::UnitName:
        why = tr("%1 characters in the unit name is more than an .xls cell holds (%2): use Export CSV")
                  .arg(grouped(misfit.size), grouped(ExcelExport::maxCellText));
        break;
    case TooLarge::Nothing:
        return;
    }
    askOperator({QMessageBox::Warning, tr("WARNING"), tr("The file %1 was not written: %2").arg(path, why)});
}

void tableview::Save()
{
    const QString path = askOperatorSaveFile(this, tr("Select CSV"), defaultExportPath(QStringLiteral(".csv")),
                                             tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    QString name = path;
    exportCSV(name);
}

void tableview::Read()
{
    if (m_host)
        m_host->openCsvEditor(defaultExportPath(QStringLiteral(".csv")), getCSVchar().at(0));
}

void tableview::onCopy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->setText(clipboardText(), QClipboard::Clipboard);
}

void tableview::onSaveXLS()
{
    QString path = askOperatorSaveFile(this, tr("Select XLS"), defaultExportPath(QStringLiteral(".xls")),
                                       tr("XLS files (*.xls)"));
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the workbook's, so that open dialogs filtering on it list it.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xls");
    settleRows();
    if (globalCalibration) {
        const ExcelExport::TooLarge misfit =
            ExcelExport::tooLarge(*m_ui->tableWidget, globalCalibration->calibrationUnitName);
        if (misfit.kind != ExcelExport::TooLarge::Nothing) {
            warnTooLargeForXls(path, misfit);
            return;
        }
    }
    if (!generateExcel(m_ui->tableWidget, globalCalibration, path, nullptr, 0))
        warnNotWritten(path);
}

void tableview::exportCSV(QString& filename)
{
    const QString separator = getCSVchar();
    if (!SafeSave::writeFile(filename, csvText(separator).toUtf8()))
        warnNotWritten(filename);
}

namespace {

QString beforeStar(const QTableWidgetItem* cell)
{
    if (!cell)
        return QString();
    const QString text = cell->text();
    const qsizetype star = text.indexOf(QLatin1Char('*'));
    return star < 0 ? text : text.left(star);
}

} // namespace

QString tableview::csvText(const QString& separator) const
{
    settleRows();
    const QTableWidget* table = m_ui->tableWidget;
    QString text = QStringList{QStringLiteral("NAME"), QStringLiteral("DISTANCE1"), QStringLiteral("DISTANCE2"),
                               QStringLiteral("ANGLE1"), QStringLiteral("ANGLE2"), QStringLiteral("AREA"),
                               QStringLiteral("PERIMETER"), QStringLiteral("RADIUS1"), QStringLiteral("RADIUS2"),
                               QStringLiteral("CUSTOM")}
                       .join(separator)
                   + QLatin1Char('\n');
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            if (column == ColGuid)
                continue;
            const QTableWidgetItem* cell = table->item(row, column);
            // Angles and area carry no unit: their whole text is written.
            const bool whole = column == ColName || column == 4 || column == 5 || column == 6;
            const QString value = whole ? (cell ? cell->text() : QString()) : beforeStar(cell);
            text += CsvField::field(value) + separator;
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString tableview::clipboardText() const
{
    settleRows();
    const QTableWidget* table = m_ui->tableWidget;
    QString text;
    for (const char* name : {"NAME", "GUID", "DISTANCE1", "DISTANCE2", "ANGLE1", "ANGLE2", "AREA", "PERIMETER",
                             "RADIUS1", "RADIUS2", "CUSTOM"})
        text += QLatin1String(name) + QLatin1Char('\t');
    text += QLatin1Char('\n');
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            // Written as Save CSV writes it: a spreadsheet pasting it keeps each text one cell.
            text += CsvField::field(beforeStar(table->item(row, column))) + QLatin1Char('\t');
        }
        text += QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    return text;
}
