#include "tabledocument.h"

#include <QTableWidget>
#include <QTextDocument>

tabledocument::tabledocument(QTableWidget* table)
    : QObject(nullptr)
    , m_table(table)
{
}

tabledocument::~tabledocument() = default;

QTextDocument* tabledocument::generateReport(QStringList, QString, int, QPrinter*, Calibration* calibration, QImage*,
                                             quint32)
{
    if (!m_table || !calibration)
        return nullptr;
    // The report layout is not built yet: no document to print.
    return nullptr;
}
