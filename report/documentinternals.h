#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Calibration;
class QPrinter;
class QTableWidget;
class QTextCursor;
class QTextDocument;
class QTextTable;

// The state behind tabledocument: the table it reads and the report it owns.
class documentInternals : public QObject
{
    Q_OBJECT

public:
    explicit documentInternals(QTableWidget* table);
    ~documentInternals() override;

    bool insertCalibrationBlock(QTextCursor& cursor, const QString& forText, QPrinter* printer,
                                const Calibration* calibration, quint32 flags);
    QTextTable* insertItemsTable(QTextCursor& cursor, const QString& forText, QPrinter* printer, quint32 flags);
    bool fillItemsTable(QTextCursor& cursor, QTextTable* table);

    QPointer<QTableWidget> table;
    QTextDocument* report = nullptr;
};
