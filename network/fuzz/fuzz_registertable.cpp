// Reads a register table that another program may have written. The first byte chooses how the
// rest is taken: as the database file itself, or as rows (lines of tab-separated fields: an
// integer, a real "r…", a blob "x…", "NULL", else text) stored in a table of 1 to 5 untyped
// columns. The table is then counted and read as the program reads it.
#include "strapregisters.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Created once in LLVMFuzzerInitialize and kept for the whole process; each input reuses the same
// file name inside it.
QTemporaryDir *folder = nullptr;

// The order of the tests decides the type: "12" becomes an integer, "r1.5" the real 1.5 and "xab"
// the blob "ab". A failed real such as "rab" falls through and stays text.
QVariant fieldValue(const QByteArray &field)
{
    bool ok = false;
    const qlonglong number = field.toLongLong(&ok);
    if (ok)
        return number;
    if (field.startsWith('r')) {
        const double real = field.mid(1).toDouble(&ok);
        if (ok)
            return real;
    }
    if (field.startsWith('x'))
        return field.mid(1);
    // A variant with a type but no value is bound as SQL NULL, unlike an empty string.
    if (field == "NULL")
        return QVariant(QMetaType(QMetaType::QString));
    return QString::fromUtf8(field);
}

bool writeRows(const QString &path, int columns, const QByteArray &text)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(path);
        if (db.open()) {
            QStringList names{QStringLiteral("address"), QStringLiteral("name"), QStringLiteral("value"),
                              QStringLiteral("tooltip"), QStringLiteral("extra")};
            // With columns = 3 the table gets address, name and value, and the insert statement
            // gets "?,?,?".
            names = names.mid(0, columns);
            QSqlQuery create(db);
            ok = create.exec(QStringLiteral("CREATE TABLE strap (%1)").arg(names.join(QLatin1Char(','))));
            const QString insert = QStringLiteral("INSERT INTO strap VALUES (%1)")
                                       .arg(QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')));
            int rows = 0;
            for (const QByteArray &line : text.split('\n')) {
                // Caps the work that one large input can cause.
                if (++rows > 200)
                    break;
                QSqlQuery q(db);
                q.prepare(insert);
                const QList<QByteArray> fields = line.split('\t');
                // value(i) gives an empty array past the end, so a short line still fills every
                // column; surplus fields are ignored.
                for (int i = 0; i < columns; ++i)
                    q.addBindValue(fieldValue(fields.value(i)));
                q.exec();
            }
            db.close();
        }
    }
    // The connection may only be removed once no QSqlDatabase or QSqlQuery uses it, which is why
    // those live in the inner block.
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz"));
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Must precede the QApplication, which chooses its platform plugin on construction; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    new QApplication(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString path = folder->filePath(QStringLiteral("strap.db"));
    // A file left by the previous input would already hold the table, and CREATE TABLE would fail.
    QFile::remove(path);
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // An even byte stores the rest as the raw file. An odd one selects rows: 7 gives 1 + 7 / 2 % 5
    // = 1 + 3 = 4 columns.
    if (data[0] % 2 == 0) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(rest) != rest.size())
            return 0;
    } else if (!writeRows(path, 1 + data[0] / 2 % 5, rest)) {
        return 0;
    }
    strapRegisters registers;
    if (!registers.openDB(path))
        return 0;
    registers.countInDB();
    QList<strapData> list;
    registers.displayFromDB(list);
    QTableWidget table(8, 5);
    registers.displayFromDB(&table);
    registers.closeDB();
    return 0;
}
