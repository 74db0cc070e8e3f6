#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>

class QStandardItemModel;
class QTableView;
class QTableWidget;
class Calibration;

namespace XlsBook {
class XlsDocument;
class XlsSheet;
}

// Writes the results table, headed by the calibration's unit, as a new one-sheet workbook.
// False when an argument is null, the table does not fit the format or the file cannot be written.
bool generateExcel(QTableWidget* table, Calibration* calibration, QString path, void* reserved = nullptr,
                   quint32 reservedFlags = 0);
// Loads the sheet "Sheet1" of a workbook (or its first sheet) into the view's item model, which
// the view keeps. False, and the model untouched, for a file that cannot be loaded and for a
// used range too sparse to hold as a table (see maxSparseSlots).
[[nodiscard]] bool readExcel(QTableView* view, QString path, void* reserved = nullptr, quint32 reservedFlags = 0);

namespace ExcelExport {

// Why readExcel refused a file, so the operator can be told.
enum class ReadRefusal { None, Damaged, NoSheet };
// readExcel, saying why it refused: Damaged for a file that is no readable workbook (not one, cut
// short, a damaged sheet or an encrypted one), NoSheet for a workbook without a sheet to show.
[[nodiscard]] bool readExcel(QTableView* view, const QString& path, ReadRefusal* refusal);

// Largest results table the format holds below the unit and heading rows.
constexpr int maxResultRows = 65534;
// Longest text a cell holds.
constexpr int maxCellText = 32767;

// What keeps a results table out of the format, so the caller can tell the operator.
struct TooLarge {
    enum Kind { Nothing, Rows, Name, UnitName };
    Kind kind = Nothing;
    // The rows, or the characters of the text too long.
    qsizetype size = 0;
    // The results row whose name is too long.
    int row = -1;
};
// The first thing of the table that the format cannot hold: its rows, then the unit name, then
// the names from the top.
TooLarge tooLarge(const QTableWidget& table, const QString& unitName);

// The export's sheet in a new workbook; false (document unchanged in meaning) when the
// table does not fit the format.
bool fillResultsWorkbook(XlsBook::XlsDocument& document, const QTableWidget& table, const QString& unitName);
[[nodiscard]] bool writeResultsWorkbook(const QTableWidget& table, const QString& unitName, const std::filesystem::path& path);
// Above this many slots (rows x columns), a used range must hold a filled cell for every
// few slots to be imported: the item model allocates every slot.
constexpr std::int64_t maxSparseSlots = 4 * 1024 * 1024;
constexpr std::int64_t maxSlotsPerCell = 8;

// The sheet an import shows: "Sheet1", or the first sheet when there is none; null when
// there is no sheet or its used range is too sparse to import (maxSparseSlots).
const XlsBook::XlsSheet* importSheet(XlsBook::XlsDocument& document);
void fillModel(QStandardItemModel& model, const XlsBook::XlsSheet& sheet);
// Fills the model from the import's sheet; false, and the model untouched, when there is none.
bool fillModel(QStandardItemModel& model, XlsBook::XlsDocument& document);
std::filesystem::path toPath(const QString& path);

} // namespace ExcelExport
