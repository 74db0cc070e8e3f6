#include "tabledocument.h"

#include "calibration.h"
#include "documentinternals.h"

#include <QCoreApplication>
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

#include <cmath>
#include <numeric>
#include <optional>

namespace {

// Inches per millimetre as the page helpers have always used it (not 1/25.4).
constexpr qreal k = 0.039370147;

constexpr int rootPadding = 16;

// A stored unit name ("Millimeter") in the operator's language, as the unit lists show it.
QString shownUnit(const QString& stored)
{
    return QCoreApplication::translate("LengthUnits", stored.toUtf8().constData());
}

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
        {{tr("Unit:"), shownUnit(c.calibrationUnitName)}, {tr("FactorMM:"), f(c.factorToMM, 2)}},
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

namespace {

// Table geometry in document units, as the table layout counts it: a fixed column width holds the
// cell's text and its padding on both sides; each cell's border on both sides, the spacing between
// cells and the table's own border come on top.
constexpr qreal cellPadding = 2;
constexpr qreal cellSpacing = 2;
constexpr qreal tableBorder = 1;
// What a cell needs beyond its text; the last point absorbs rounding in the layout.
constexpr qreal cellExtra = 2 * cellPadding + 1;

// Fonts shrink by this step, down to the smallest size still read with ease.
constexpr qreal fontStep = 0.5;
constexpr qreal fontMinimum = 6.0;

qreal defaultColumnWidth(int column)
{
    return column == 0 ? 90 : column == 1 ? 10 : 40;
}

QString headerText(const QTableWidget& table, int column)
{
    if (column == 1)
        return QStringLiteral("G");
    const QTableWidgetItem* header = table.horizontalHeaderItem(column);
    return header ? header->text() : QString();
}

QString cellText(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = column == 1 ? nullptr : table.item(row, column);
    if (!item)
        return QString();
    const QString text = item->text();
    const qsizetype star = text.indexOf(QLatin1Char('*'));
    return star < 0 ? text : text.left(star);
}

QFont withPointSize(QFont font, qreal points)
{
    font.setPointSizeF(points);
    return font;
}

qreal pointSizeOf(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // A font given in pixels: its size in points at the screen resolution the layout uses.
    return font.pixelSize() * 72.0 / QFontMetricsF(font).fontDpi();
}

// The widest word of a column's header (headers may wrap between words).
qreal headerWordsWidth(const QTableWidget& table, int column, const QFont& headerFont)
{
    const QFontMetricsF header(headerFont);
    qreal widest = 0;
    const QStringList words = headerText(table, column).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        widest = qMax(widest, header.horizontalAdvance(word));
    return widest;
}

// The width a column needs so that none of its texts breaks: a value or a name whole, a header
// at least word by word.
qreal neededWidth(const QTableWidget& table, int column, const QFont& cellFont, const QFont& headerFont)
{
    const QFontMetricsF cells(cellFont);
    qreal widest = headerWordsWidth(table, column, headerFont);
    for (int row = 0; row < table.rowCount(); ++row)
        widest = qMax(widest, cells.horizontalAdvance(cellText(table, row, column)));
    return widest > 0 ? std::ceil(widest + cellExtra) : 0;
}

} // namespace

documentInternals::ItemsLayout documentInternals::itemsLayout(const QFont& font, qreal available) const
{
    const int columns = qMax(table->columnCount(), 1);
    const qreal frame = (columns + 1) * cellSpacing + 2 * tableBorder + columns * 2 * tableBorder;
    // The widths for a name font and a font of the other columns; squeezed, the name column may
    // give up its spare room below its usual width.
    auto build = [&](const QFont& nameFont, const QFont& cellFont, bool squeezed) {
        ItemsLayout layout{{}, nameFont, cellFont};
        for (int column = 0; column < columns; ++column) {
            const QFont& used = column == 0 ? nameFont : cellFont;
            layout.widths << qMax(defaultColumnWidth(column), neededWidth(*table, column, used, used));
        }
        if (squeezed) {
            const qreal others = std::accumulate(layout.widths.cbegin() + 1, layout.widths.cend(), frame);
            layout.widths[0] = qMax(neededWidth(*table, 0, nameFont, nameFont), available - others);
        }
        return layout;
    };
    auto fits = [&](const ItemsLayout& layout) {
        return std::accumulate(layout.widths.cbegin(), layout.widths.cend(), frame) <= available;
    };

    ItemsLayout layout = build(font, font, false);
    if (available <= 0 || fits(layout))
        return layout;
    // Too wide: the name column gives up its spare room, then its font shrinks step by step; then
    // the other columns' font does the same, down to the same smallest size.
    const qreal usual = pointSizeOf(font);
    qreal nameSize = usual;
    for (layout = build(font, font, true); !fits(layout) && nameSize - fontStep >= fontMinimum;) {
        nameSize -= fontStep;
        layout = build(withPointSize(font, nameSize), font, true);
    }
    for (qreal size = usual; !fits(layout) && size - fontStep >= fontMinimum;) {
        size -= fontStep;
        layout = build(layout.nameFont, withPointSize(font, size), true);
    }
    // The name column takes back, step by step, the room that the others' smaller font left.
    for (qreal size = usual; fits(layout) && size > pointSizeOf(layout.nameFont); size -= fontStep) {
        const ItemsLayout larger = build(withPointSize(font, size), layout.cellFont, true);
        if (fits(larger)) {
            layout = larger;
            break;
        }
    }
    if (fits(layout))
        return layout;

    // A name too long to stay whole is text like any other: it wraps in the room that the other
    // columns leave it. A value never breaks: the other columns keep the width their texts need.
    // One font for the whole table, shrinking only until the name column has its usual width, or
    // failing that the width of a value column.
    const qreal headerWords = std::ceil(headerWordsWidth(*table, 0, font) + cellExtra);
    const qreal comfortable = qMax(defaultColumnWidth(0), headerWords);
    const qreal least = qMax(defaultColumnWidth(2), headerWords);
    std::optional<ItemsLayout> narrow;
    for (qreal size = usual;; size -= fontStep) {
        const QFont smaller = size == usual ? font : withPointSize(font, size);
        ItemsLayout wrapped = build(smaller, smaller, false);
        wrapped.widths[0] = available - std::accumulate(wrapped.widths.cbegin() + 1, wrapped.widths.cend(), frame);
        if (wrapped.widths[0] >= comfortable)
            return wrapped;
        if (!narrow && wrapped.widths[0] >= least)
            narrow = wrapped;
        if (size - fontStep < fontMinimum)
            break;
    }
    if (narrow)
        return *narrow;

    // Only when even the values cannot all be whole on the page does the name column keep no more
    // than its smallest width, and the other columns share what is left in proportion, their
    // texts wrapping.
    layout.widths[0] = qMin(layout.widths[0], least);
    const qreal room = available - frame - layout.widths[0];
    const qreal wanted = std::accumulate(layout.widths.cbegin() + 1, layout.widths.cend(), qreal(0));
    if (room > 0 && wanted > 0)
        for (int column = 1; column < columns; ++column)
            layout.widths[column] = layout.widths[column] * room / wanted;
    return layout;
}

QTextTable* documentInternals::insertItemsTable(QTextCursor& cursor, const QString&, QPrinter*, quint32)
{
    QTextDocument* document = cursor.document();
    // The width the table may take: the page less the margins of the frames it stands in.
    qreal available = 0;
    if (document->pageSize().width() > 0)
        available = document->pageSize().width() - 2 * (document->documentMargin() + rootPadding);
    const ItemsLayout layout = itemsLayout(document->defaultFont(), available);
    nameFormat = QTextCharFormat();
    cellFormat = QTextCharFormat();
    if (layout.nameFont != document->defaultFont())
        nameFormat.setFont(layout.nameFont, QTextCharFormat::FontPropertiesSpecifiedOnly);
    if (layout.cellFont != document->defaultFont())
        cellFormat.setFont(layout.cellFont, QTextCharFormat::FontPropertiesSpecifiedOnly);

    QTextTableFormat format;
    format.setAlignment(Qt::AlignHCenter);
    format.setCellPadding(cellPadding);
    format.setCellSpacing(cellSpacing);
    format.setBorder(tableBorder);
    QList<QTextLength> widths;
    for (const qreal width : layout.widths)
        widths << QTextLength(QTextLength::FixedLength, width);
    format.setColumnWidthConstraints(widths);
    return cursor.insertTable(1, int(layout.widths.size()), format);
}

bool documentInternals::fillItemsTable(QTextCursor&, QTextTable* textTable)
{
    const int columns = table->columnCount();
    const int rows = table->rowCount();
    auto put = [&](int row, int column, const QString& text) {
        if (text.isEmpty())
            return;
        QTextCursor cell = textTable->cellAt(row, column).firstCursorPosition();
        QTextCharFormat format = cell.charFormat();
        format.merge(column == 0 ? nameFormat : cellFormat);
        cell.insertText(text, format);
    };
    for (int column = 0; column < columns; ++column)
        put(0, column, headerText(*table, column));
    // Rows are appended in one go: one at a time makes long tables quadratic.
    textTable->appendRows(rows + 1);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            put(row + 1, column, cellText(*table, row, column));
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
    // The unit is stored by its English name; the page names it as the calibration page does.
    cursor.insertText(tr("Calibration Units ") + shownUnit(calibration->calibrationUnitName), plain);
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
