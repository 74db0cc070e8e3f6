#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>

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

    // The items table's column widths (document units), the name column's font and the others'.
    struct ItemsLayout {
        QList<qreal> widths;
        QFont nameFont;
        QFont cellFont;
    };
    // Keeps the usual widths where the texts fit them and widens a column whose widest text does
    // not. Within available (0: no limit) the name column's font shrinks first, then the other
    // columns' font, each down to a readable minimum. Names too long for that wrap in the room the
    // whole values leave, the table's font shrinking while that room is narrow; only a table whose
    // values cannot all be whole on the page has its values wrap.
    ItemsLayout itemsLayout(const QFont& font, qreal available) const;

    QPointer<QTableWidget> table;
    QTextDocument* report = nullptr;
    // The character formats of the name column and of the other columns in the table being filled.
    QTextCharFormat nameFormat;
    QTextCharFormat cellFormat;
};
