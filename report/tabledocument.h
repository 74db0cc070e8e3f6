#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class Calibration;
class QImage;
class QPaintDevice;
class QPrinter;
class QTableWidget;
class QTextDocument;
class documentInternals;

// Builds the printable report of a results table. Holds the table it reads and the last report
// document it built (a child of this object); a new report deletes the previous one.
class tabledocument : public QObject
{
    Q_OBJECT

public:
    explicit tabledocument(QTableWidget* table);
    ~tabledocument() override;

    // The last report built, or null.
    QTextDocument* getDocument() const;

    // header: company, two address lines, state, comment. reportModel 1 leaves the calibration
    // block out. flags 0 ends the report with a page break and the image (when there is one).
    // Null without a table or a calibration; the previous report then stays current.
    QTextDocument* generateReport(QStringList header, QString forText, int reportModel, QPrinter* printer,
                                  Calibration* calibration, QImage* image, quint32 flags);

    QTableWidget* table() const;

private:
    documentInternals* m_internals = nullptr;
};

// Page rectangles in the units of device, from margins and band heights in millimetres.
QRectF _paperRect(QPrinter* printer, QPaintDevice* device);
QRectF _contentRect(QPrinter* printer, QPaintDevice* device, int left, int top, int right, int bottom,
                    int headerHeight, int footerHeight, int spacing);
QRectF headerRect(QPrinter* printer, QPaintDevice* device, int height, int left, int top, int right, int bottom);
QRectF footerRect(QPrinter* printer, QPaintDevice* device, int height, int left, int top, int right, int bottom);
