#include "tabledocument.h"

#include "calibration.h"
#include "documentinternals.h"

#include <QDate>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

// Inches per millimetre as the page helpers have always used it (not 1/25.4).
constexpr qreal k = 0.039370147;

constexpr int rootPadding = 16;

} // namespace

documentInternals::documentInternals(QTableWidget* itemsTable)
    : QObject(nullptr)
    , table(itemsTable)
{
}

documentInternals::~documentInternals()
{
    delete report;
}

bool documentInternals::insertCalibrationBlock(QTextCursor& cursor, const QString&, QPrinter*,
                                               const Calibration* calibration, quint32)
{
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(Qt::AlignJustify);
    blockFormat.setTopMargin(0);
    cursor.insertBlock(blockFormat);

    QTextCharFormat format;
    format.setFont(cursor.document()->defaultFont());

    const Calibration& c = *calibration;
    const cameraInfos& camera = c.cameraState;
    auto f = [](double value, int decimals) { return QString::number(value, 'f', decimals); };
    auto g = [](double value) { return QString::number(value, 'g', 6); };
    const QList<QList<QPair<QString, QString>>> lines = {
        {{tr("Operator:"), c.operatorName}, {tr("Name:"), c.operationName}, {tr("Mode:"), c.operationMode}},
        {{tr("Type"), QString::number(c.calibrationType)},
         {tr("Precision:"), QString::number(c.precisionNumber)},
         {tr("MonitorDPI:"), f(c.deskDpiCommon, 2)}},
        {{tr("Unit:"), c.calibrationUnitName}, {tr("FactorMM:"), f(c.factorToMM, 2)}},
        {{tr("RadiusAbs:"), f(c.circleRadiusAbs, 2)},
         {tr("RadiusPx:"), f(c.circleRadiusInPixels, 2)},
         {tr("RadiusMM:"), f(c.circleRadiusInMM, 2)}},
        {{tr("UnitBase:"), f(c.calibrationUnitBase, 4)},
         {tr("UnitUsed:"), f(c.pixelsPerCalibrationUnit, 4)},
         {tr("PxMM:"), f(c.pixelsPerMM, 2)}},
        {{tr("Module:"), camera.moduleName}, {tr("Camera:"), camera.cameraModel}, {tr("S/N:"), camera.cameraSerial}},
        {{tr("Zoom:"), g(camera.zoom)}, {tr("Focus:"), g(camera.focus)}},
        {{tr("Lens:"), c.operatedLensModel}, {tr("Focal:"), c.operatedLensFocal}, {tr("Dist:"), g(c.referenceDistancePos)}},
    };

    QString text = QStringLiteral("\n\n");
    for (const auto& line : lines) {
        QStringList pairs;
        for (const auto& [label, value] : line)
            pairs << label + QLatin1Char('\t') + value;
        text += pairs.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    text += QStringLiteral("\n\n\n\n");
    cursor.insertText(text, format);
    return true;
}

QTextTable* documentInternals::insertItemsTable(QTextCursor& cursor, const QString&, QPrinter*, quint32)
{
    const int columns = table->columnCount();
    QTextTableFormat format;
    format.setAlignment(Qt::AlignHCenter);
    format.setCellPadding(2);
    format.setCellSpacing(2);
    format.setBorder(1);
    QList<QTextLength> widths;
    for (int column = 0; column < columns; ++column)
        widths << QTextLength(QTextLength::FixedLength, column == 0 ? 90 : column == 1 ? 10 : 40);
    format.setColumnWidthConstraints(widths);
    return cursor.insertTable(1, qMax(columns, 1), format);
}

bool documentInternals::fillItemsTable(QTextCursor&, QTextTable* textTable)
{
    const int columns = table->columnCount();
    const int rows = table->rowCount();
    auto put = [textTable](int row, int column, const QString& text) {
        if (!text.isEmpty())
            textTable->cellAt(row, column).firstCursorPosition().insertText(text);
    };
    for (int column = 0; column < columns; ++column) {
        if (column == 1)
            put(0, column, QStringLiteral("G"));
        else if (const QTableWidgetItem* header = table->horizontalHeaderItem(column))
            put(0, column, header->text());
    }
    // Rows are appended in one go: one at a time makes long tables quadratic.
    textTable->appendRows(rows + 1);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column == 1)
                continue;
            if (const QTableWidgetItem* item = table->item(row, column)) {
                const QString text = item->text();
                const qsizetype star = text.indexOf(QLatin1Char('*'));
                put(row + 1, column, star < 0 ? text : text.left(star));
            }
        }
    }
    return true;
}

tabledocument::tabledocument(QTableWidget* table)
    : QObject(nullptr)
    , m_internals(new documentInternals(table))
{
}

tabledocument::~tabledocument()
{
    delete m_internals;
}

QTextDocument* tabledocument::getDocument() const
{
    return m_internals->report;
}

QTableWidget* tabledocument::table() const
{
    return m_internals->table;
}

QTextDocument* tabledocument::generateReport(QStringList header, QString forText, int reportModel, QPrinter* printer,
                                             Calibration* calibration, QImage* image, quint32 flags)
{
    if (!m_internals->table || !calibration)
        return nullptr;
    delete m_internals->report;
    auto* document = new QTextDocument(this);
    m_internals->report = document;

    if (printer)
        document->setPageSize(printer->pageLayout().fullRect(QPageLayout::Point).size());

    while (header.size() < 5)
        header << QString();

    QTextCursor cursor(document);
    QTextFrame* root = document->rootFrame();
    QTextFrameFormat rootFormat = root->frameFormat();
    rootFormat.setPadding(rootPadding);
    root->setFrameFormat(rootFormat);

    const QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);

    QTextFrameFormat titleFormat;
    titleFormat.setBorder(1);
    titleFormat.setPadding(8);
    titleFormat.setPosition(QTextFrameFormat::FloatRight);
    titleFormat.setWidth(QTextLength(QTextLength::PercentageLength, 40));
    cursor.insertFrame(titleFormat);
    cursor.insertText(QStringLiteral("Optrix"), bold);
    cursor.insertBlock();
    cursor.insertText(tr("by ") + calibration->operatorName, plain);
    cursor.insertBlock();
    cursor.insertText(tr("for ") + forText, plain);
    cursor.insertBlock();
    cursor.insertText(tr("from ") + calibration->cameraState.moduleName, plain);

    cursor = root->lastCursorPosition();
    const QString company = header[0].isEmpty() ? tr("Company :") : header[0];
    const QString address1 = header[1].isEmpty() ? tr("Address :") : header[1];
    const QString address2 = header[2].isEmpty() ? tr("Address :") : header[2];
    const QString state = header[3].isEmpty() ? tr("State   :") : header[3];
    cursor.insertText(company, bold);
    cursor.insertBlock();
    cursor.insertText(address1);
    cursor.insertBlock();
    cursor.insertText(address2);
    cursor.insertBlock();
    cursor.insertText(state);
    if (!header[4].isEmpty()) {
        cursor.insertBlock();
        cursor.insertText(header[4]);
    }
    cursor.insertBlock();
    cursor.insertBlock();
    // QDate::toString is English whatever the locale; the report follows the operator's language.
    cursor.insertText(tr("Date: %1").arg(QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"))),
                      plain);
    cursor.insertBlock();

    QTextFrameFormat unitsFormat;
    unitsFormat.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    cursor.insertFrame(unitsFormat);
    cursor.insertText(tr("Calibration Units ") + calibration->calibrationUnitName, plain);
    cursor.insertBlock();
    cursor.insertBlock();
    if (reportModel != 1)
        m_internals->insertCalibrationBlock(cursor, forText, printer, calibration, flags);
    cursor.insertText(tr("Items "), bold);
    cursor.insertBlock();
    cursor.insertBlock();
    QTextTable* itemsTable = m_internals->insertItemsTable(cursor, forText, printer, flags);
    m_internals->fillItemsTable(cursor, itemsTable);

    cursor = root->lastCursorPosition();
    cursor.insertBlock();

    if (flags == 0 && image && !image->isNull()) {
        const QTextBlockFormat before = cursor.blockFormat();
        QTextBlockFormat breakAfter = before;
        breakAfter.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
        cursor.setBlockFormat(breakAfter);
        cursor.insertBlock(before);
        cursor = root->lastCursorPosition();

        // A camera image is far wider than the page: scale it down to the content area (never
        // up), keeping its aspect ratio, so nothing is cut at the page edge.
        QSizeF size = image->size();
        const QSizeF page = document->pageSize();
        if (page.isValid() && page.width() > 0) {
            const qreal inset = 2 * (document->documentMargin() + rootPadding);
            const qreal lineGap = QFontMetricsF(document->defaultFont()).height();
            const QSizeF room(page.width() - inset, page.height() - inset - lineGap);
            if (room.width() > 0 && room.height() > 0
                && (size.width() > room.width() || size.height() > room.height()))
                size.scale(room, Qt::KeepAspectRatio);
        }
        const QString name = QStringLiteral("report-image-%1").arg(image->cacheKey());
        document->addResource(QTextDocument::ImageResource, QUrl(name), *image);
        QTextImageFormat imageFormat;
        imageFormat.setName(name);
        imageFormat.setWidth(size.width());
        imageFormat.setHeight(size.height());
        cursor.insertImage(imageFormat);
    }
    return document;
}

QRectF _paperRect(QPrinter* printer, QPaintDevice* device)
{
    QRectF rect = printer->paperRect(QPrinter::DevicePixel);
    rect.setWidth(rect.width() * device->logicalDpiX() / printer->logicalDpiX());
    rect.setHeight(rect.height() * device->logicalDpiY() / printer->logicalDpiY());
    return rect;
}

QRectF _contentRect(QPrinter* printer, QPaintDevice* device, int left, int top, int right, int bottom,
                    int headerHeight, int footerHeight, int spacing)
{
    QRectF rect = _paperRect(printer, device);
    const qreal dx = device->logicalDpiX();
    const qreal dy = device->logicalDpiY();
    rect.setLeft(rect.left() + left * k * dx);
    rect.setTop(rect.top() + top * k * dy);
    rect.setRight(rect.right() - right * k * dx);
    rect.setBottom(rect.bottom() - bottom * k * dy);
    if (headerHeight > 0)
        rect.setTop(rect.top() + headerHeight * k * dy + spacing * k * dy);
    if (footerHeight > 0)
        rect.setBottom(rect.bottom() - footerHeight * k * dy - spacing * k * dy);
    return rect;
}

QRectF headerRect(QPrinter* printer, QPaintDevice* device, int height, int left, int top, int right, int)
{
    QRectF rect = _paperRect(printer, device);
    const qreal dx = device->logicalDpiX();
    const qreal dy = device->logicalDpiY();
    rect.setLeft(rect.left() + left * k * dx);
    rect.setRight(rect.right() - right * k * dx);
    rect.setTop(rect.top() + top * k * dy);
    rect.setHeight(height * k * dy);
    return rect;
}

QRectF footerRect(QPrinter* printer, QPaintDevice* device, int height, int left, int, int right, int bottom)
{
    QRectF rect = _paperRect(printer, device);
    const qreal dx = device->logicalDpiX();
    const qreal dy = device->logicalDpiY();
    rect.setLeft(rect.left() + left * k * dx);
    rect.setRight(rect.right() - right * k * dx);
    rect.setBottom(rect.bottom() - bottom * k * dy);
    rect.setTop(rect.bottom() - height * k * dy);
    return rect;
}
