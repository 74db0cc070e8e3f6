#pragma once

#include <QString>

#include <filesystem>

class QStandardItemModel;
class QTableView;
class QTableWidget;
class Calibration;

namespace XlsBook {
class XlsDocument;
}

// Writes the results table, headed by the calibration's unit, as a new one-sheet workbook.
// False when an argument is null, the table does not fit the format or the file cannot be written.
bool generateExcel(QTableWidget* table, Calibration* calibration, QString path, void* reserved = nullptr,
                   quint32 reservedFlags = 0);
// Loads the sheet "Sheet1" of a workbook (or its first sheet) into the view's item model.
bool readExcel(QTableView* view, QString path, void* reserved = nullptr, quint32 reservedFlags = 0);

namespace ExcelExport {

// Largest results table the format holds below the unit and heading rows.
constexpr int maxResultRows = 65534;
// Longest text a cell holds.
constexpr int maxCellText = 32767;

// The export's sheet in a new workbook; false (document unchanged in meaning) when the
// table does not fit the format.
bool fillResultsWorkbook(XlsBook::XlsDocument& document, const QTableWidget& table, const QString& unitName);
bool writeResultsWorkbook(const QTableWidget& table, const QString& unitName, const std::filesystem::path& path);
// Fills the model from "Sheet1", or from the first sheet when there is none.
bool fillModel(QStandardItemModel& model, XlsBook::XlsDocument& document);
std::filesystem::path toPath(const QString& path);

} // namespace ExcelExport
