#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class QTableView;

// Writes the model of a table view as delimited text: an optional header line, then one line per
// row, values joined by the separator. Values are written as they are, without quoting, for the
// program's own CSV reader. False when the file could not be written.
[[nodiscard]] bool WRITECSV(const QString &path, QTableView *view, QChar separator, bool withHeader);

// What the Vickers CSV file needs of a hardness mark: its name and its measure values by index.
struct VickersMark
{
    QString name;
    std::array<double, 12> calibrated{};
    std::array<double, 12> pixel{};
};

// Writes Vickers marks as CSV, each field followed by the separator, texts as CsvField::field
// writes them so that a spreadsheet keeps every name one text cell. factor is the calibration's
// pixelsPerCalibrationUnit, which despite its name is calibration units per pixel: a length in
// pixels times factor is the length in the calibration unit. False when the file could not be
// written.
[[nodiscard]] bool exportCSV_Vickers(const QList<VickersMark> &marks, double factor, const QString &path, const QString &separator);

// The same for measure items (anything with getGUIDname, accessmesure and accessmesureP), so the
// report library needs no link to the item library.
template <class Item>
[[nodiscard]] bool exportCSV_Vickers(const QList<Item *> &marks, double factor, const QString &path, const QString &separator)
{
    QList<VickersMark> plain;
    plain.reserve(marks.size());
    for (Item *item : marks) {
        if (!item)
            continue;
        VickersMark m;
        m.name = item->getGUIDname();
        for (unsigned i = 0; i < 12; ++i) {
            m.calibrated[i] = item->accessmesure(i);
            m.pixel[i] = item->accessmesureP(i);
        }
        plain.append(m);
    }
    return exportCSV_Vickers(plain, factor, path, separator);
}

// Capability, revision, date and maker of the report library, for the about box.
QStringList reportInterfaceVersion(void *reserved);
