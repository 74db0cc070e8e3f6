/*
 * Turns a table model or a list of Vickers marks into delimited text. Both writers build the whole
 * text in memory, hand it to SafeSave::writeFile in one call and return its answer. The table
 * writer puts the separator between values, the Vickers writer after each field of a mark. A third
 * function returns four fixed strings.
 */
#include "csvwriters.h"

#include "csvfield.h"
#include "mesureindex.h"
#include "safesave.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <QTextStream>

namespace {

constexpr double StandardGravity = 0.00980665;

QString number(double v)
{
    // Six significant digits and a decimal point whatever the locale: 1234.5678 gives 1234.57,
    // 12345678 gives 1.23457e+07.
    return QString::number(v, 'g', 6);
}

} // namespace

bool WRITECSV(const QString &path, QTableView *view, QChar separator, bool withHeader)
{
    const QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return false;
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    const int columns = model->columnCount();
    QStringList values;
    if (withHeader) {
        for (int c = 0; c < columns; ++c)
            values << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        out << values.join(separator) << '\n';
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        // The list also served the header line, so without this each row would repeat the values
        // before it.
        values.clear();
        for (int c = 0; c < columns; ++c)
            values << model->data(model->index(r, c), Qt::DisplayRole).toString();
        out << values.join(separator) << '\n';
    }
    // The stream buffers its output: without the flush, bytes could lack the end of the text.
    out.flush();
    return SafeSave::writeFile(path, bytes);
}

bool exportCSV_Vickers(const QList<VickersMark> &marks, double factor, const QString &path, const QString &separator)
{
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    for (const char *title : {"NAME", "D1", "D2", "D1/D2", "VICKERS", "FORCE", "FORCEK", "CHARGE_N", "CHARGE_K"})
        out << title << separator;
    out << "MODEL\n";
    for (const VickersMark &m : marks) {
        // The ten fields below must keep the order of the ten titles above.
        const double hardness = m.calibrated[Mesure::Vickers::Hardness];
        const QStringList fields{
            CsvField::field(m.name),
            number(m.calibrated[Mesure::Distance1]),
            number(m.calibrated[Mesure::Distance2]),
            number((m.pixel[Mesure::Distance1] + m.pixel[Mesure::Distance2]) * 0.5 * factor / 1000.0),
            number(hardness),
            number(hardness / StandardGravity),
            number(hardness * 0.001 / StandardGravity),
            number(m.calibrated[Mesure::Vickers::LoadNewtons]),
            number(m.calibrated[Mesure::Vickers::LoadKgf]),
            CsvField::field(QStringLiteral("KELMAR")),
        };
        for (const QString &f : fields)
            out << f << separator;
        out << '\n';
    }
    out.flush();
    return SafeSave::writeFile(path, bytes);
}

QStringList reportInterfaceVersion(void *)
{
    return {QStringLiteral("CSV-XLS-PDF"), QStringLiteral("r09900"), QStringLiteral("2018.04.16"),
            QStringLiteral("Corvane")};
}
