#pragma once

#include "linkaroglobal.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTableWidget;

// Value record of one register.
class LINKARO_EXPORT strapData
{
public:
    strapData() = default;

    qint32 address = 0;
    QString name;
    QString value;
    QString tooltip;
};

// A table of registers (address, name, value, tooltip) in an SQLite file. The connection name is
// fixed, so a process holds one object at a time: a second one takes the connection over.
// Every value reaches SQLite bound, never spliced into a statement.
class LINKARO_EXPORT strapRegisters : public QObject
{
    Q_OBJECT
public:
    strapRegisters();
    ~strapRegisters() override;

    QString getDBpath() const;
    [[nodiscard]] bool openDB(QString path);
    bool closeDB();
    // Empties the table, closes and removes the connection; the object is spent afterwards.
    bool deletedDB();
    // 0 on an empty table, which is then given the default registers.
    quint32 countInDB();

    bool addToDB(int address, QString name, QString value, QString tooltip);
    bool addToDB(strapData& data);
    bool removeFromDB(strapData& data, int = 0);
    bool removeFromDB(int address, QString, QString, QString, int = 0);
    bool existInDB(strapData& data, int = 0);
    bool existInDB(int address, QString, QString, QString, int = 0);
    bool updateInDB(strapData& data, int = 0);
    bool updateInDB(int address, QString name, QString value, QString tooltip, int = 0);
    // Columns: address, name, an empty cell, tooltip, value. The caller sizes the table.
    bool displayFromDB(QTableWidget* table);
    bool displayFromDB(QList<strapData>& list);

    virtual void fillDB();
    virtual void unfillDB();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
