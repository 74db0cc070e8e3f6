/*
 * Stores register records in an SQLite table through one named Qt connection, whose handle the
 * methods share. The connection is registered on construction, but openDB must succeed before the
 * other calls can reach the table. Each operation then prepares its own short-lived query on that
 * handle, and the record overloads forward to those taking an address. An empty table is seeded
 * when its rows are counted, not when it is opened.
 */
#include "strapregisters.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVariant>

namespace {
const char* const connectionName = "strap";
// The column order matters: both displayFromDB overloads read SELECT * results by position, 0 to
// 3. An existing table keeps its rows and its layout.
const char* const createStatement =
    "CREATE TABLE IF NOT EXISTS strap (address INTEGER UNIQUE PRIMARY KEY, name VARCHAR(32), "
    "value VARCHAR(32), tooltip VARCHAR(256))";
// existInDB appends a WHERE clause to this text, so it must stay without a closing semicolon or
// ordering.
const char* const selectAll = "SELECT * FROM strap";
} // namespace

struct strapRegisters::Private
{
    QSqlDatabase db;
    QString path;
};

strapRegisters::strapRegisters()
    : d(std::make_unique<Private>())
{
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
}

strapRegisters::~strapRegisters()
{
    if (d->db.isOpen())
        d->db.close();
}

QString strapRegisters::getDBpath() const
{
    return d->path;
}

bool strapRegisters::openDB(QString path)
{
    // The handle is invalid once deletedDB has replaced it with an empty one.
    if (!d->db.isValid())
        return false;
    // Stored before the open is tried, so getDBpath gives this path even after a failure.
    d->path = path.isEmpty() ? QStringLiteral("strap.db") : path;
    d->db.setDatabaseName(d->path);
    if (!d->db.open())
        return false;
    QSqlQuery q(d->db);
    return q.prepare(QLatin1String(createStatement)) && q.exec();
}

bool strapRegisters::closeDB()
{
    if (d->db.isOpen())
        d->db.close();
    return true;
}

bool strapRegisters::deletedDB()
{
    unfillDB();
    if (d->db.isOpen())
        d->db.close();
    // Qt wants no handle left on a connection being removed, so the member lets go first; the
    // query in unfillDB has already gone out of scope.
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
    return true;
}

quint32 strapRegisters::countInDB()
{
    QSqlQuery q(d->db);
    if (!q.prepare(QLatin1String(selectAll)) || !q.exec())
        return 0; // a failed query is no empty table: nothing to fill
    quint32 n = 0;
    while (q.next())
        ++n;
    // The count is not taken again after seeding: with the default fillDB, a first call on an
    // empty table returns 0 and the next returns 2.
    if (n == 0)
        fillDB();
    return n;
}

bool strapRegisters::addToDB(int address, QString name, QString value, QString tooltip)
{
    QSqlQuery q(d->db);
    if (!q.prepare(QStringLiteral(
            "INSERT INTO strap (address, name, value, tooltip) VALUES (?, ?, ?, ?)")))
        return false;
    q.addBindValue(address);
    q.addBindValue(name);
    q.addBindValue(value);
    q.addBindValue(tooltip);
    // A duplicate address breaks the primary key, so the insert fails and the existing row stays
    // unchanged.
    return q.exec();
}

bool strapRegisters::addToDB(strapData& data)
{
    return addToDB(data.address, data.name, data.value, data.tooltip);
}

bool strapRegisters::removeFromDB(strapData& data, int)
{
    return removeFromDB(data.address, {}, {}, {});
}

bool strapRegisters::removeFromDB(int address, QString, QString, QString, int)
{
    QSqlQuery q(d->db);
    if (!q.prepare(QStringLiteral("DELETE FROM strap WHERE address =  (:address) ")))
        return false;
    q.bindValue(QStringLiteral(":address"), address);
    // True means the statement ran, even if no row had this address.
    return q.exec();
}

bool strapRegisters::existInDB(strapData& data, int)
{
    return existInDB(data.address, {}, {}, {});
}

bool strapRegisters::existInDB(int address, QString, QString, QString, int)
{
    QSqlQuery q(d->db);
    if (!q.prepare(QLatin1String(selectAll) + QStringLiteral(" WHERE address =  (:address) ")))
        return false;
    q.bindValue(QStringLiteral(":address"), address);
    // False covers both an absent address and a failed query.
    return q.exec() && q.next();
}

bool strapRegisters::updateInDB(strapData& data, int)
{
    return updateInDB(data.address, data.name, data.value, data.tooltip);
}

bool strapRegisters::updateInDB(int address, QString name, QString value, QString tooltip, int)
{
    QSqlQuery q(d->db);
    if (!q.prepare(QStringLiteral("UPDATE strap SET name=:name, value=:value, "
                                  "tooltip=:tooltip WHERE address=:address")))
        return false;
    q.bindValue(QStringLiteral(":name"), name);
    q.bindValue(QStringLiteral(":value"), value);
    q.bindValue(QStringLiteral(":tooltip"), tooltip);
    q.bindValue(QStringLiteral(":address"), address);
    // An absent address changes nothing and still gives true; no row is inserted.
    return q.exec();
}

bool strapRegisters::displayFromDB(QTableWidget* table)
{
    QSqlQuery q(d->db);
    if (!q.prepare(QLatin1String(selectAll)) || !q.exec())
        return false;
    for (int row = 0; q.next(); ++row) {
        if (!table || row >= table->rowCount())
            continue;
        // Value and tooltip swap order around the empty cell: address 1 of the defaults becomes
        // "1", "VERSION_ADDR", "", its tooltip, "0".
        const QString cells[5] = {QString::number(q.value(0).toInt()), q.value(1).toString(),
                                  QString(), q.value(3).toString(), q.value(2).toString()};
        // The table widget takes ownership of each item and deletes the one it replaces.
        for (int col = 0; col < 5 && col < table->columnCount(); ++col)
            table->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    return true;
}

bool strapRegisters::displayFromDB(QList<strapData>& list)
{
    QSqlQuery q(d->db);
    if (!q.prepare(QLatin1String(selectAll)) || !q.exec())
        return false;
    while (q.next()) {
        strapData r;
        r.address = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.value = q.value(2).toString();
        r.tooltip = q.value(3).toString();
        // Rows are added after whatever the caller's list already holds.
        list.append(r);
    }
    return true;
}

void strapRegisters::fillDB()
{
    addToDB(0, QStringLiteral("STRAP_SIZE"), QStringLiteral("2"), tr("Size of strap elements"));
    addToDB(1, QStringLiteral("VERSION_ADDR"), QStringLiteral("0"),
            tr("version of the register layout implemented"));
}

void strapRegisters::unfillDB()
{
    QSqlQuery q(d->db);
    if (q.prepare(QStringLiteral("DELETE FROM strap")))
        q.exec();
}
