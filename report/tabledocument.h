#pragma once

#include <QObject>
#include <QPointer>
#include <QTableWidget>
#include <QStringList>
#include <QString>
#include <QtGlobal>

class Calibration;
class QImage;
class QPrinter;
class QTextDocument;

// Builds the printable report of a results table. Holds the table it reads and the last
// report document it built (a child of this object).
class tabledocument : public QObject
{
    Q_OBJECT

public:
    explicit tabledocument(QTableWidget* table);
    ~tabledocument() override;

    // Null without a table or a calibration.
    QTextDocument* generateReport(QStringList header, QString text, int reportModel, QPrinter* printer,
                                  Calibration* calibration, QImage* image, quint32 flags);

    QTableWidget* table() const { return m_table; }

private:
    QPointer<QTableWidget> m_table;
    QTextDocument* m_document = nullptr;
};
