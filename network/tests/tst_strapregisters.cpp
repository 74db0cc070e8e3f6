/*
 * Runs strapRegisters on SQLite files, each test in a temporary folder of its own, and checks the
 * outcome through the class and, in most tests, through the sqlite3 shell, which reads the file
 * independently. Several tests lean on one rule: countInDB fills an empty table with the two
 * default registers but returns the count it found, so the first call gives 0 and the next 2. A
 * test that wants the table to stay empty must therefore look at it with the shell.
 */
#include "requiredprogram.h"
#include "strapregisters.h"

#include <QDir>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Counts what the defaults are asked for, as a derived class with its own defaults would see it.
class CountingRegisters : public strapRegisters
{
public:
    int fills = 0;
    // countInDB reaches this through the virtual call. The base is called as well, so the table
    // really gets its rows.
    void fillDB() override
    {
        ++fills;
        strapRegisters::fillDB();
    }
};

// What the sqlite3 shell (a reader we did not write) prints for a command on a file.
QString sqlite(const QString& program, const QString& file, const QString& command)
{
    QProcess p;
    p.start(program, {file, command});
    // The marker text makes a shell that hangs fail the comparison, where empty output might look
    // like an empty result.
    if (!p.waitForFinished(30000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

class tst_StrapRegisters : public QObject
{
    Q_OBJECT
private slots:
    void defaultPathAndSchema();
    void missingFolder();
    void defaultsAndEdits();
    void hostileTextsStayData();
    void displayIntoTable();
    void countOnClosedDatabaseWritesNothing();
    void deletedLeavesEmptyTable();
};

void tst_StrapRegisters::defaultPathAndSchema()
{
    REQUIRE_PROGRAM(sqlite3, "sqlite3");
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    // An empty path means strap.db in the current folder, so the test moves into the temporary one
    // and goes back before that is removed.
    QDir::setCurrent(dir.path());
    {
        strapRegisters regs;
        QCOMPARE(regs.getDBpath(), QString());
        QVERIFY(regs.openDB(QString()));
        QCOMPARE(regs.getDBpath(), QStringLiteral("strap.db"));
    }
    QDir::setCurrent(old);
    QCOMPARE(sqlite(sqlite3, dir.filePath("strap.db"), ".schema"),
             QStringLiteral("CREATE TABLE strap (address INTEGER UNIQUE PRIMARY KEY, "
                            "name VARCHAR(32), value VARCHAR(32), tooltip VARCHAR(256));"));
}

void tst_StrapRegisters::missingFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/strap.db");
    strapRegisters regs;
    // SQLite creates a missing file but no missing folders. The path is remembered although
    // opening failed.
    QVERIFY(!regs.openDB(path));
    QCOMPARE(regs.getDBpath(), path);
}

void tst_StrapRegisters::defaultsAndEdits()
{
    REQUIRE_PROGRAM(sqlite3, "sqlite3");
    QTemporaryDir dir;
    const QString file = dir.filePath("regs.db");
    {
        strapRegisters regs;
        QVERIFY(regs.openDB(file));
        QCOMPARE(regs.countInDB(), 0u);
        QCOMPARE(regs.countInDB(), 2u);

        // Address 0 came with the defaults, and the address is the primary key, so a second row
        // with it is refused.
        QVERIFY(!regs.addToDB(0, "TAKEN", "1", "address in use"));
        QVERIFY(regs.updateInDB(0, "STRAP_SIZE", "4", "Size of strap elements"));

        // Deleting a row that is not there is no error in SQL, so this reports success.
        QVERIFY(regs.removeFromDB(77, {}, {}, {}));
        QVERIFY(!regs.existInDB(77, {}, {}, {}));
        // Row 1 is found although its name is VERSION_ADDR and the name given is empty: the
        // address alone decides.
        QVERIFY(regs.existInDB(1, {}, {}, {}));
        QVERIFY(regs.updateInDB(77, "GHOST", "x", "y")); // nothing to update, no error
        // Still 2: updating address 77 did not insert it.
        QCOMPARE(regs.countInDB(), 2u);

        strapData r;
        r.address = 5;
        r.name = "GAIN";
        r.value = "12";
        r.tooltip = "tip";
        QVERIFY(regs.addToDB(r));
        QVERIFY(regs.existInDB(r));
        QVERIFY(regs.removeFromDB(r));
        QVERIFY(!regs.existInDB(r));

        QList<strapData> list;
        // One entry is put in beforehand; with the two rows the list must reach 3, and the rows
        // start at index 1.
        list << strapData();
        QVERIFY(regs.displayFromDB(list));
        QCOMPARE(list.size(), 3); // appended, not replaced
        QCOMPARE(list.at(1).address, 0);
        QCOMPARE(list.at(1).name, QStringLiteral("STRAP_SIZE"));
        QCOMPARE(list.at(1).value, QStringLiteral("4"));
        QCOMPARE(list.at(2).name, QStringLiteral("VERSION_ADDR"));
        QCOMPARE(list.at(2).tooltip, QStringLiteral("version of the register layout implemented"));
    }
    QCOMPARE(sqlite(sqlite3, file, "SELECT address, name, value FROM strap ORDER BY address"),
             QStringLiteral("0|STRAP_SIZE|4\n1|VERSION_ADDR|0"));
}

void tst_StrapRegisters::hostileTextsStayData()
{
    REQUIRE_PROGRAM(sqlite3, "sqlite3");
    QTemporaryDir dir;
    const QString file = dir.filePath("regs.db");
    // Pasted into the statement, the quote would end the string and the DROP would run. Passed as
    // a value, the text is stored and read back unchanged.
    const QString hostile = QStringLiteral("'); DROP TABLE strap;--");
    // Longer than the declared VARCHAR(32), a length that SQLite does not enforce: all 40
    // characters are kept.
    const QString longName = QString(40, QLatin1Char('N'));
    {
        strapRegisters regs;
        QVERIFY(regs.openDB(file));
        QVERIFY(regs.addToDB(10, hostile, hostile, hostile));
        QVERIFY(regs.addToDB(11, longName, "v", "t"));
        QVERIFY(regs.updateInDB(10, hostile, "\"; DELETE FROM strap; --", hostile));
    }
    QCOMPARE(sqlite(sqlite3, file, "SELECT name FROM strap WHERE address = 10"), hostile);
    QCOMPARE(sqlite(sqlite3, file, "SELECT value FROM strap WHERE address = 10"),
             QStringLiteral("\"; DELETE FROM strap; --"));
    QCOMPARE(sqlite(sqlite3, file, "SELECT name FROM strap WHERE address = 11"), longName);
    // Just the two rows added: neither adding nor updating brings in the defaults.
    QCOMPARE(sqlite(sqlite3, file, "SELECT count(*) FROM strap"), QStringLiteral("2"));
}

void tst_StrapRegisters::displayIntoTable()
{
    QTemporaryDir dir;
    strapRegisters regs;
    QVERIFY(regs.openDB(dir.filePath("regs.db")));
    regs.fillDB();
    QTableWidget table(2, 5);
    QVERIFY(regs.displayFromDB(&table));
    const QStringList row0 = {"0", "STRAP_SIZE", "", "Size of strap elements", "2"};
    for (int c = 0; c < 5; ++c) {
        QVERIFY(table.item(0, c));
        QCOMPARE(table.item(0, c)->text(), row0.at(c));
        // 0 is QTableWidgetItem::Type, the type of an ordinary item.
        QCOMPARE(table.item(0, c)->type(), 0);
    }
    QCOMPARE(table.item(1, 1)->text(), QStringLiteral("VERSION_ADDR"));

    // A table too small keeps its size; the rows that do not fit are left out.
    QTableWidget small(1, 3);
    QVERIFY(regs.displayFromDB(&small));
    QCOMPARE(small.rowCount(), 1);
    // Column 2 is the value, empty for STRAP_SIZE. A null QString compares equal to an empty one.
    QCOMPARE(small.item(0, 2)->text(), QString());
}

void tst_StrapRegisters::countOnClosedDatabaseWritesNothing()
{
    REQUIRE_PROGRAM(sqlite3, "sqlite3");
    QTemporaryDir dir;
    const QString file = dir.filePath("regs.db");
    CountingRegisters regs;
    QVERIFY(regs.openDB(file));
    QVERIFY(regs.closeDB());
    // This 0 stands for the failed query, so the result alone does not tell it from an empty
    // table.
    QCOMPARE(regs.countInDB(), 0u);
    QCOMPARE(regs.fills, 0); // a failed query is not an empty table
    QVERIFY(regs.openDB(file));
    // Has to come before the next count, which would fill the table.
    QCOMPARE(sqlite(sqlite3, file, "SELECT count(*) FROM strap"), QStringLiteral("0"));
    QCOMPARE(regs.countInDB(), 0u); // now truly empty: filled
    QCOMPARE(regs.fills, 1);
    QCOMPARE(regs.countInDB(), 2u);
}

void tst_StrapRegisters::deletedLeavesEmptyTable()
{
    REQUIRE_PROGRAM(sqlite3, "sqlite3");
    QTemporaryDir dir;
    const QString file = dir.filePath("regs.db");
    {
        strapRegisters regs;
        QVERIFY(regs.openDB(file));
        regs.fillDB();
        QVERIFY(regs.deletedDB());
        // After deletedDB the object stays unusable: it refuses to open, add or display, while the
        // file keeps its table without rows.
        QVERIFY(!regs.openDB(file));
        QVERIFY(!regs.addToDB(3, "a", "b", "c"));
        QList<strapData> list;
        QVERIFY(!regs.displayFromDB(list));
    }
    QCOMPARE(sqlite(sqlite3, file, "SELECT count(*) FROM strap"), QStringLiteral("0"));
    // The connection can be made again by a new object.
    strapRegisters again;
    QVERIFY(again.openDB(file));
    QCOMPARE(again.countInDB(), 0u);
}

// QTableWidget needs a full QApplication, which this macro creates.
QTEST_MAIN(tst_StrapRegisters)
#include "tst_strapregisters.moc"
