/*
 * Shows a CSV file or a workbook as an editable table and writes it back as CSV. openFile() picks
 * the reader by suffix, and each reader fills a fresh model that attachModel() then shows and
 * watches. m_modified is cleared there and after a successful write of the window's own table, set
 * by edits in between, and read on Quit. The delimiter is shared by reading and writing and may
 * change between the two. The on_action slots are connected by name in setupUi().
 */
#include "csvreader.h"
#include "ui_csvreader.h"

#include "csvtext.h"

#include "fileutils.h"
#include "mainwindow.h"

#include "excelexport.h"
#include "regularfile.h"
#include "safesave.h"
#include "scene/askoperator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStandardItemModel>

CsvReader::CsvReader(QWidget *parent, QString startPath, QChar delimiter)
    : QMainWindow(parent)
    , m_form(std::make_unique<Ui::CsvReader>())
    , m_startPath(startPath)
    , m_delimiter(delimiter)
{
    m_form->setupUi(this);
    setWindowFlags((windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                      | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint))
                   | Qt::CustomizeWindowHint);
    setWindowTitle(tr("csv-xls Editor"));
    if (m_startPath.isEmpty())
        m_startPath = QDir::currentPath();
    m_form->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_form->tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_form->tableView, &QWidget::customContextMenuRequested, this, &CsvReader::MenuRequested);
    // An empty table until a file is read: a file that cannot be read leaves it so.
    newModel();
    // Nothing can be saved until openFile() has succeeded once.
    m_form->action_Save->setEnabled(false);
    m_form->action_SaveAs->setEnabled(false);
    emit csvStarted();
}

CsvReader::~CsvReader() = default;

void CsvReader::newModel()
{
    m_model = new QStandardItemModel(this);
    attachModel();
}

// Connects only after the model is filled, so loading does not count as an edit. Each model needs
// its own connections, so every replacement of m_model has to end here.
void CsvReader::attachModel()
{
    m_form->tableView->setModel(m_model);
    m_modified = false;
    auto edited = [this] { m_modified = true; };
    connect(m_model, &QStandardItemModel::dataChanged, this, edited);
    connect(m_model, &QStandardItemModel::rowsRemoved, this, edited);
    connect(m_model, &QStandardItemModel::rowsInserted, this, edited);
}

bool CsvReader::readCsvFile(QString path, QString *reason)
{
    // A file that cannot be read leaves the table that is shown as it is.
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why)) {
        if (reason)
            *reason = why;
        return false;
    }
    // Filled before the view sees it: a model filled with its signals blocked leaves the view's
    // headers without sections, so the view shows nothing.
    m_model = new QStandardItemModel(this);
    // Cells of a last line that ended inside quotes or on the delimiter belong to no later file.
    m_pendingRow.clear();
    const QList<QStringList> rows = CsvText::parse(QString::fromUtf8(file.readAll()), m_delimiter);
    // These rows go into the new model while the view still shows the old one; appendRow() writes
    // to m_model, which is why that is switched first.
    for (const QStringList &row : rows)
        appendRow(row);
    attachModel();
    return true;
}

// Feeds one ended cell to the table. While quotes are open the cell comes back longer and nothing
// else happens; a finished cell waits in m_pendingRow until a call whose end is not the delimiter
// completes the row.
void CsvReader::checkString(QString &cell, QChar ended)
{
    QList<QStringList> rows;
    CsvText::endCell(cell, ended, m_delimiter, m_pendingRow, rows);
    for (const QStringList &row : rows)
        appendRow(row);
}

void CsvReader::appendRow(const QStringList &cells)
{
    QList<QStandardItem *> items;
    items.reserve(cells.size());
    for (const QString &cell : cells)
        items.append(new QStandardItem(cell));
    // The model takes ownership of the items and grows its column count when a row is wider than
    // those before.
    m_model->appendRow(items);
}

bool CsvReader::writeCsvFile(QString path, QAbstractItemView *view)
{
    if (path.isEmpty())
        path = m_currentFile;
    if (!view)
        view = m_form->tableView;
    const QAbstractItemModel *model = view->model();
    QString text;
    if (model) {
        // Each row is written with the full column count, so a one-cell row in a three-column
        // table ends in two delimiters. Each row, the last included, ends with a line feed.
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data(Qt::DisplayRole).toString();
            text += CsvText::line(cells, m_delimiter) + QLatin1Char('\n');
        }
    }
    if (path.isEmpty() || !SafeSave::writeFile(path, text.toUtf8())) {
        askOperator({QMessageBox::Warning, tr("csv-xls Editor"),
                     tr("Could not write %1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok,
                     QMessageBox::NoButton});
        return false;
    }
    // Writing another view's table says nothing about edits in this one, so the flag stays.
    if (view == m_form->tableView)
        m_modified = false;
    return true;
}

void CsvReader::on_action_Open_triggered()
{
    const QString name = runFileDialog(this, tr("Open CSV - XLS  file"), m_startPath,
                                       QStringLiteral("FILE (*.csv *.xls)"), QFileDialog::ExistingFile)
                             .value(0);
    // A cancelled dialog gives an empty name, and the table stays.
    if (!name.isEmpty())
        openFile(name);
}

void CsvReader::openFile(const QString &name)
{
    // The suffix alone decides, in any letter case: DATA.CSV is read as text, a name without a
    // suffix as a workbook.
    const bool isCsv = QFileInfo(name).suffix().toLower() == QLatin1String("csv");
    QString reason;
    QString warning;
    if (isCsv && !readCsvFile(name, &reason))
        warning = tr("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(name), reason);
    else if (!isCsv)
        readWorkbook(name, &warning);
    // An empty warning is the sign of success for both readers, so a failing one has to set it.
    if (!warning.isEmpty()) {
        askOperator({QMessageBox::Warning, tr("csv-xls Editor"), warning, QMessageBox::Ok, QMessageBox::NoButton});
        // The table, its file name and Save stay those of the file shown before.
        return;
    }
    m_currentFile = name;
    m_isCsv = isCsv;
    if (m_saveEnabling) {
        // Save writes CSV text, so it is offered only when the current file is CSV; a workbook
        // would otherwise be overwritten with text. Save As always asks for a name.
        m_form->action_Save->setEnabled(m_isCsv);
        m_form->action_SaveAs->setEnabled(true);
    }
    setWindowTitle(tr("csv-xls Editor:") + m_currentFile);
}

void CsvReader::readWorkbook(const QString &path, QString *warning)
{
    // Opened first so that a file that cannot be read is told apart from a damaged one.
    const QString shown = QDir::toNativeSeparators(path);
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why)) {
        *warning = tr("%1 cannot be opened: %2").arg(shown, why);
        return;
    }
    // This open was only a test; readExcel() is given the path, not this file.
    file.close();
    // Read into a table of its own: the one shown stays until the workbook has been read.
    auto *model = new QStandardItemModel(this);
    // readExcel() is handed a view rather than a model, so the new model is put into the view for
    // the time of the reading.
    m_form->tableView->setModel(model);
    ExcelExport::ReadRefusal refusal = ExcelExport::ReadRefusal::None;
    if (!ExcelExport::readExcel(m_form->tableView, path, &refusal)) {
        // The old model goes back into the view before the new one is deleted. Its connections
        // were never cut and m_modified was not touched, so unsaved edits are still known.
        m_form->tableView->setModel(m_model);
        delete model;
        *warning = refusal == ExcelExport::ReadRefusal::Damaged
            ? tr("%1 is damaged or is no workbook: no sheet could be read from it").arg(shown)
            : tr("No sheet \"Sheet1\" could be read from %1").arg(shown);
        return;
    }
    // The view already shows the new model, so the old one can go. attachModel() then starts
    // following the new one with m_modified cleared.
    delete m_model;
    m_model = model;
    attachModel();
}

void CsvReader::on_action_Save_triggered()
{
    // A failed write has already warned the operator.
    if (m_isCsv)
        static_cast<void>(writeCsvFile(QString(), nullptr));
}

void CsvReader::on_action_SaveAs_triggered()
{
    QString proposed;
    // Without a main window the dialog opens with no proposed name.
    if (theMainWindow)
        proposed = defaultFilePath(theMainWindow->userSettings().docPath, theMainWindow->getCurrentFileName(),
                                   QStringLiteral(".csv"));
    const QString name = runFileDialog(this, tr("Select CSV"), proposed, tr("CSV files (*.csv)"),
                                       QFileDialog::AnyFile, QFileDialog::AcceptSave)
                             .value(0);
    // The chosen file does not become the current one: a later Save still writes to the file that
    // was opened.
    if (!name.isEmpty())
        static_cast<void>(writeCsvFile(name, m_form->tableView));
}

// Changes only later reads and writes; the table shown is not split again. A file read with commas
// and saved after this is written with semicolons.
void CsvReader::on_action_PointVirgule_triggered()
{
    m_delimiter = QLatin1Char(';');
}

void CsvReader::on_action_Virgule_triggered()
{
    m_delimiter = QLatin1Char(',');
}

void CsvReader::MenuRequested(QPoint pos)
{
    const QModelIndex index = m_form->tableView->indexAt(pos);
    // A click beside the cells opens no menu.
    if (!index.isValid() || !m_model)
        return;
    QMenu menu(this);
    const char *const texts[] = {QT_TR_NOOP("none"), QT_TR_NOOP("delete"), QT_TR_NOOP("new")};
    for (int i = 0; i < 3; ++i) {
        QAction *action = menu.addAction(QIcon(), tr(texts[i]));
        action->setCheckable(true);
        action->setData(i);
    }
    const QAction *chosen = menu.exec(m_form->tableView->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    // The number stored in the action is its place in texts: 0 does nothing, 1 removes the clicked
    // row, 2 adds an empty row at the end of the table, not at the click.
    if (chosen->data().toInt() == 1)
        m_model->removeRow(index.row());
    else if (chosen->data().toInt() == 2)
        m_model->insertRow(m_model->rowCount());
}

void CsvReader::on_action_Quit_triggered()
{
    if (m_modified) {
        const auto answer = askOperator({QMessageBox::Question, tr("csv-xls Editor"),
                                         tr("The table has changed. Save it?"),
                                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                         QMessageBox::Save});
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Save) {
            // A workbook, or a table without a file, cannot be saved in place and counts as not
            // written, which leads on to Save As.
            const bool written = m_isCsv && !m_currentFile.isEmpty() ? writeCsvFile(QString(), nullptr) : false;
            if (!written) {
                on_action_SaveAs_triggered();
                // Still modified means that Save As was cancelled or failed, so the window stays
                // open and the edits are kept.
                if (m_modified)
                    return;
            }
        }
    }
    close();
    emit csvStopped();
}
