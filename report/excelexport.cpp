/*
 * Exports a results table to a workbook and imports a workbook sheet into a table view. On export
 * the size limits are checked first, then the sheet is built in memory, with the unit name in row
 * 0, headings in row 1 and results from row 2, and saved last. On import the file is loaded into a
 * temporary document, one sheet is chosen and checked, and its cells are copied as text into the
 * view's own item model.
 */
#include "excelexport.h"

#include "calibration.h"
#include "mesureindex.h"
#include "xlsbook/formatregistry.h"
#include "variantcodec.h"
#include "xlsbook/xlsdocument.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>


namespace ExcelExport {

namespace {

const char* const headers[10] = {"NAME", "DISTANCE1", "DISTANCE2", "ANGLE1", "ANGLE2",
                                 "AREA", "PERIMETER", "RADIUS1", "RADIUS2", "CUSTOM"};
// Results columns 2 to 10 show the values 1 to 8 and the custom value. Lengths carry a "*" and the
// unit; so does the custom value once the table has edited its row.
constexpr int indexOfColumn(int k)
{
    // k = 0 gives index 1, k = 7 gives 8, and k = 8, the last column, gives the custom value.
    return k < 8 ? k + 1 : Mesure::Custom;
}

constexpr bool cutAtStar(int k)
{
    // A text such as 12.5*mm is cut to 12.5 before conversion; columns for which this is false are
    // converted from their whole text.
    return Mesure::hasUnit(indexOfColumn(k)) || indexOfColumn(k) == Mesure::Custom;
}

QString itemText(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    return item ? item->text() : QString();
}

// Texts that fit 8 bits are stored as such; others keep their 16-bit characters.
void setText(XlsBook::XlsCell& cell, const QString& text)
{
    std::string narrow(static_cast<std::size_t>(text.size()), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // One character above 0xFF sends the whole text to 16-bit storage: é (0xE9) stays narrow,
        // Ω (0x3A9) does not. The narrow copy made so far is dropped.
        if (c > 0xFF) {
            cell.setWideString(text.toStdU16String());
            return;
        }
        narrow[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    cell.setString(narrow);
}

} // namespace

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Among the result cells only names are measured, since the other exported columns are written as
// numbers. Lengths count UTF-16 units, and the limit itself passes: 32767 is accepted, 32768
// refused.
TooLarge tooLarge(const QTableWidget& table, const QString& unitName)
{
    const int rows = table.rowCount();
    if (rows > maxResultRows)
        return {TooLarge::Rows, rows, -1};
    if (unitName.size() > maxCellText)
        return {TooLarge::UnitName, unitName.size(), -1};
    for (int r = 0; r < rows; ++r)
        if (const qsizetype length = itemText(table, r, 0).size(); length > maxCellText)
            return {TooLarge::Name, length, r};
    return {};
}

bool fillResultsWorkbook(XlsBook::XlsDocument& document, const QTableWidget& table, const QString& unitName)
{
    using namespace XlsBook;
    // Checked before newWorkbook, so a refused table leaves the caller's document as it was.
    if (tooLarge(table, unitName).kind != TooLarge::Nothing)
        return false;
    const int rows = table.rowCount();

    document.newWorkbook(1);
    XlsSheet* sheet = document.sheet(0);
    FormatRegistry registry(document);

    FontSpec boldArial;
    boldArial.weight = 700;
    CellStyle styleA(&registry);
    styleA.setFontIndex(registry.findOrAddFont(boldArial));
    CellStyle styleB(&registry);
    styleB.setFormatIndex(registry.findOrAddFormat(u"0.00"));

    auto textCell = [&](int row, int column, const QString& text) {
        XlsCell* cell = sheet->cell(row, column);
        setText(*cell, text);
        styleA.applyTo(*cell);
    };
    textCell(0, 0, unitName);
    for (int c = 0; c < 10; ++c)
        textCell(1, c, QString::fromLatin1(headers[c]));
    for (int r = 0; r < rows; ++r) {
        textCell(r + 2, 0, itemText(table, r, 0));
        for (int k = 0; k < 9; ++k) {
            // Table column 1 is not exported, so k = 0 moves table column 2 to sheet column 1. The
            // view below points into this string, which must live until the conversion is done.
            const QString whole = itemText(table, r, k + 2);
            QStringView text = whole;
            // The text before the first "*" (all of it when there is none).
            if (cutAtStar(k))
                text = text.left(text.indexOf(QLatin1Char('*')));
            XlsCell* cell = sheet->cell(r + 2, k + 1);
            cell->setDouble(numberFromText(text));
            styleB.applyTo(*cell);
        }
    }
    return true;
}

bool writeResultsWorkbook(const QTableWidget& table, const QString& unitName, const std::filesystem::path& path)
{
    XlsBook::XlsDocument document;
    if (!fillResultsWorkbook(document, table, unitName))
        return false;
    return document.saveAs(path);
}

const XlsBook::XlsSheet* importSheet(XlsBook::XlsDocument& document)
{
    using namespace XlsBook;
    XlsSheet* sheet = document.sheetByName("Sheet1");
    if (!sheet)
        sheet = document.sheet(0);
    if (!sheet)
        return nullptr;
    // The item model keeps a slot for every row and column of the range, filled or not: a few
    // cells far apart in a small file would cost hundreds of megabytes.
    const std::int64_t slotCount = std::int64_t(sheet->totalRows()) * sheet->totalColumns();
    // Both tests must hold to refuse. A range of 65536 rows by 256 columns has 16777216 slots,
    // above the 4194304 allowed outright, so it needs at least 2097152 filled cells.
    if (slotCount > maxSparseSlots && slotCount > maxSlotsPerCell * sheet->filledCellCount())
        return nullptr;
    return sheet;
}

void fillModel(QStandardItemModel& model, const XlsBook::XlsSheet& sheet)
{
    using namespace XlsBook;
    const int rows = sheet.totalRows();
    const int columns = sheet.totalColumns();
    model.setRowCount(rows);
    model.setColumnCount(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const XlsCell* cell = sheet.cellAt(r, c);
            QString text;
            switch (cell->getType()) {
            case Integer: text = QString::number(cell->getInteger()); break;
            // Six significant digits, so the model can hold less than the cell does: 1234.5678
            // arrives as 1234.57.
            case Double: text = QString::number(cell->getDouble(), 'g', 6); break;
            case XlsCellType::String: text = QString::fromLatin1(cell->narrowText()); break;
            case WideString: text = QString::fromStdU16String(cell->wideTextValue()); break;
            default: continue;
            }
            model.setItem(r, c, new QStandardItem(text));
        }
}

bool fillModel(QStandardItemModel& model, XlsBook::XlsDocument& document)
{
    const XlsBook::XlsSheet* sheet = importSheet(document);
    if (!sheet)
        return false;
    fillModel(model, *sheet);
    return true;
}

} // namespace ExcelExport

bool generateExcel(QTableWidget* table, Calibration* calibration, QString path, void*, quint32)
{
    if (!table || !calibration)
        return false;
    return ExcelExport::writeResultsWorkbook(*table, calibration->calibrationUnitName, ExcelExport::toPath(path));
}

bool readExcel(QTableView* view, QString path, void*, quint32)
{
    ExcelExport::ReadRefusal refusal = ExcelExport::ReadRefusal::None;
    return ExcelExport::readExcel(view, path, &refusal);
}

bool ExcelExport::readExcel(QTableView* view, const QString& path, ReadRefusal* refusal)
{
    *refusal = ReadRefusal::None;
    auto* model = view ? qobject_cast<QStandardItemModel*>(view->model()) : nullptr;
    // The refusal stays None here, so the caller can tell a view without a QStandardItemModel from
    // a file that was refused.
    if (!model)
        return false;
    XlsBook::XlsDocument document;
    if (!document.load(ExcelExport::toPath(path))) {
        *refusal = ReadRefusal::Damaged;
        return false;
    }
    const XlsBook::XlsSheet* sheet = ExcelExport::importSheet(document);
    if (!sheet) {
        *refusal = ReadRefusal::NoSheet;
        return false;
    }
    // An attached view answers every new item with work over all its rows, which makes a large
    // import quadratic: the model is filled alone and given back to the view, with the
    // selection model the caller knows.
    QItemSelectionModel* selection = view->selectionModel();
    // Each setModel call gives the view a new selection model and does not delete the one before.
    // Two extra ones arise: interim while the model is detached, and created once it is back.
    view->setModel(nullptr);
    QItemSelectionModel* interim = view->selectionModel();
    ExcelExport::fillModel(*model, *sheet);
    view->setModel(model);
    // A selection model works only with the model it was made for, so the old one returns only if
    // it belongs to this model; otherwise the view keeps the one just created.
    if (selection && selection->model() == model) {
        QItemSelectionModel* created = view->selectionModel();
        view->setSelectionModel(selection);
        if (created != selection)
            delete created;
    }
    // Deleted only now that the view uses another selection model.
    if (interim != selection)
        delete interim;
    return true;
}
