/*
 * Checks the QTextDocument that tabledocument builds from a results table, a Calibration and an
 * optional image. Usually fillTable() and knownCalibration() supply the input, generateReport()
 * builds the document, and its text, layout or printed PDF is examined. For a PDF, printToPdf()
 * sets up the printer before generateReport() receives it, then printPdf() writes the file and
 * run() hands it to the pdf command line tools. The next successful generateReport() on the same
 * object deletes the earlier document, so pointers into it must not be kept. The last test checks
 * the page rectangle functions, which need no document.
 */
#include "tabledocument.h"

#include "calibration.h"
#include "requiredprogram.h"

#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTest>
#include <QtMath>

namespace {

// Returns the program's standard output, or "<program failed: ...>" with its error text. That text
// is never empty and lacks the expected content, so callers need no separate error check and the
// reason appears in their failure message. The limit of 60 seconds keeps a hanging tool from
// stalling the run.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The results table as the main program fills it: eleven columns with headers, distances with
// "*" and the unit behind the number.
void fillTable(QTableWidget &table, int rows)
{
    const QStringList headers = {"Name", "Guid", "Length", "Perimeter", "Angle", "Area",
                                 "Count", "Radius", "Diameter", "Major", "Minor"};
    table.setColumnCount(headers.size());
    table.setHorizontalHeaderLabels(headers);
    table.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        // Column 3 and columns 5 to 10 get no item, so table.item() returns null there and the
        // report has to cope with it. On a table that is already filled, setItem() deletes the
        // item it replaces.
        table.setItem(r, 0, new QTableWidgetItem(QStringLiteral("LineItem%1").arg(r + 1)));
        table.setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
        table.setItem(r, 2, new QTableWidgetItem(QStringLiteral("12.50*mm")));
        table.setItem(r, 4, new QTableWidgetItem(QStringLiteral("33.3")));
    }
}

Calibration knownCalibration()
{
    Calibration c;
    c.operatorName = QStringLiteral("alice");
    c.operationName = QStringLiteral("bench3");
    c.operationMode = QStringLiteral("manual");
    c.calibrationUnitName = QStringLiteral("Millimeter");
    c.factorToMM = 1.0;
    c.circleRadiusAbs = 2.5;
    c.circleRadiusInPixels = 125.25;
    c.circleRadiusInMM = 2.5;
    c.calibrationUnitBase = 1.0;
    c.pixelsPerCalibrationUnit = 50.1234;
    c.pixelsPerMM = 50.12;
    c.deskDpiCommon = 96;
    c.cameraState.moduleName = QStringLiteral("SimCam");
    c.cameraState.cameraModel = QStringLiteral("M1");
    c.cameraState.cameraSerial = QStringLiteral("SN42");
    c.cameraState.zoom = 1.5;
    c.cameraState.focus = 2;
    c.operatedLensModel = QStringLiteral("L50");
    c.operatedLensFocal = QStringLiteral("50");
    c.referenceDistancePos = 120;
    return c;
}

// Entries 0, 2 and 4 are empty, entries 1 and 3 are filled. reportText() looks for the two filled
// ones in the PDF and expects no State label.
const QStringList emptyCompanyHeader = {QString(), QStringLiteral("1 Main Street"), QString(),
                                        QStringLiteral("Nowhere"), QString()};

// Walks the blocks in document order and returns the table around the first block that lies in
// one, so it finds the items table as long as no other table comes before it. Returns null for a
// document without tables.
QTextTable *itemsTableOf(QTextDocument *document)
{
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        if (QTextTable *table = QTextCursor(b).currentTable())
            return table;
    return nullptr;
}

// The lines each cell's text takes once the document is laid out.
int mostLinesInACell(QTextDocument *document, QTextTable *table)
{
    document->pageCount(); // lays the document out
    int most = 0;
    for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
            // Measures only the first block of a cell and skips empty ones, so a table of empty
            // cells gives 0. The count comes from the block's layout, which has no lines until
            // pageCount() has laid the document out.
            const QTextBlock block = table->cellAt(r, c).firstCursorPosition().block();
            if (!block.text().isEmpty())
                most = qMax(most, block.layout()->lineCount());

        }
    return most;
}

// Prints to the file name set by printToPdf() and succeeds only if that file can be opened and is
// not empty.
bool printPdf(QTextDocument *document, QPrinter &printer)
{
    document->print(&printer);
    QFile f(printer.outputFileName());
    return f.open(QIODevice::ReadOnly) && f.size() > 0;
}

// The printer writes a PDF file of that paper size.
void printToPdf(QPrinter& printer, QPageSize::PageSizeId paper, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(paper));
    printer.setOutputFileName(path);
}

// Ordinary words, exactly `length` characters, ending in a letter.
QString wordsOf(int length)
{
    const QStringList words = {"distance", "between", "the", "upper", "and", "lower", "edge", "of",
                               "sample", "holder", "after", "second", "polishing", "pass"};
    QString text;
    // Takes words round the list until the text is long enough, then cuts it. For length 60, the
    // words up to "holder " make 59 characters and "after " makes 65, so the cut leaves "holder a"
    // at the end.
    for (int i = 0; text.size() < length; ++i)
        text += words[i % words.size()] + ' ';
    text.truncate(length);
    // A cut just behind a word leaves a trailing space. It becomes an x, which keeps the length
    // exact: wordsOf(9) gives "distancex".
    while (text.endsWith(' '))
        text.back() = 'x';
    return text;
}

} // namespace

// The tests share no state: each builds its own table, calibration and report. Qt Test calls a
// _data slot before the test of the same name and then runs that test once for each row.
class TestTableDocument : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void calibrationBlockByModel_data();
    void calibrationBlockByModel();
    void imageFitsThePage();
    void smallImageNotEnlarged();
    void newReportReplacesOld();
    void itemsTableLayout();
    void cellsNeverBreak_data();
    void cellsNeverBreak();
    void tooManyColumnsStillFitThePage();
    void longNamesWrapValuesStayWhole_data();
    void longNamesWrapValuesStayWhole();
    void rectsInMillimetres();
};

void TestTableDocument::reportText_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<QString>("size");
    // The sizes are in points, 72 to the inch, written as pdfinfo prints them because they become
    // part of a pattern matched against its output.
    QTest::newRow("A4") << QPageSize::A4 << QStringLiteral("595 x 842 pts");
    QTest::newRow("Letter") << QPageSize::Letter << QStringLiteral("612 x 792 pts");
}

void TestTableDocument::reportText()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(QString, size);
    // REQUIRE_PROGRAM supplies the local name that is passed to run() as the program.
    REQUIRE_PROGRAM(pdftotext, "pdftotext");
    REQUIRE_PROGRAM(pdfinfo, "pdfinfo");
    QTemporaryDir dir;
    QTableWidget table;
    fillTable(table, 2);
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QPrinter printer(QPrinter::HighResolution);
    printToPdf(printer, paper, dir.filePath("report.pdf"));
    const QDate before = QDate::currentDate();
    QTextDocument *document =
        report.generateReport(emptyCompanyHeader, QStringLiteral("Part7.cvn"), 0, &printer, &calibration, nullptr, 0);
    QVERIFY(document);
    QVERIFY(printPdf(document, printer));

    QVERIFY2(run(pdfinfo, {printer.outputFileName()}).contains(QRegularExpression("Page size:\\s+" + size)),
             qPrintable(run(pdfinfo, {printer.outputFileName()})));
    // With -layout the cells of a table row stay side by side on one line, which the row patterns
    // below depend on. The final "-" sends the text to standard output, where run() collects it.
    const QString text = run(pdftotext, {"-layout", printer.outputFileName(), "-"});
    // The report's day, either side of midnight.
    QString date = QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"));
    if (!text.contains("Date: " + date))
        date = QLocale().toString(before, QStringLiteral("d MMMM yyyy"));
    for (const QString &expected : {QStringLiteral("Optrix"), QStringLiteral("by alice"), QStringLiteral("for Part7.cvn"),
                                    QStringLiteral("from SimCam"), QStringLiteral("Company :"),
                                    QStringLiteral("1 Main Street"), QStringLiteral("Address :"),
                                    QStringLiteral("Nowhere"), "Date: " + date,
                                    QStringLiteral("Calibration Units Millimeter"), QStringLiteral("Items"),
                                    QStringLiteral("LineItem1"), QStringLiteral("LineItem2"), QStringLiteral("12.50"),
                                    QStringLiteral("FactorMM:"), QStringLiteral("1.00"), QStringLiteral("50.1234")})
        QVERIFY2(text.contains(expected), qPrintable(expected + " missing in:\n" + text));
    // The table holds "12.50*mm", and the report shows the part before the star.
    QVERIFY2(!text.contains("*mm"), qPrintable(text));
    QVERIFY(!text.contains("State   :"));
    // The header row: "G" stands over column 1 and the identifiers stay out of the table. A header
    // wider than its 40 pt column widens it: no word is cut.
    QString headerLine;
    // Keeps the last line that starts with Name before the first item row, which is the header of
    // the items table.
    for (const QString &line : text.split('\n'))
        if (line.contains("LineItem1"))
            break;
        else if (line.contains(QRegularExpression("^\\s+Name")))
            headerLine = line;
    QVERIFY2(headerLine.contains(QRegularExpression("Name\\s+G\\s+Length\\s+Perimeter\\s+Angle")), qPrintable(headerLine));
    // This row's identifier, 2, would stand between the name and 12.50 if column 1 were filled.
    // Column 3 has no item, so 33.3 from column 4 follows directly.
    QVERIFY2(text.contains(QRegularExpression("LineItem2\\s+12\\.50\\s+33\\.3")), qPrintable(text));
}

void TestTableDocument::calibrationBlockByModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("withBlock");
    QTest::newRow("model 0") << 0 << true;
    QTest::newRow("model 1") << 1 << false;
    QTest::newRow("model 2") << 2 << true;
}

void TestTableDocument::calibrationBlockByModel()
{
    QFETCH(int, model);
    QFETCH(bool, withBlock);
    QTableWidget table;
    fillTable(table, 1);
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    // A null printer and a null image are accepted, so the text can be checked without any output
    // file.
    QTextDocument *document = report.generateReport(emptyCompanyHeader, "x", model, nullptr, &calibration, nullptr, 0);
    QVERIFY(document);
    const QString text = document->toPlainText();
    QCOMPARE(text.contains("Operator:"), withBlock);
    if (!withBlock)
        return;
    // Joined with newlines below, so the lines must follow each other with nothing in between and
    // with single tabs inside. The number formats differ by field: the DPI of 96 is printed as
    // 96.00, while the focus of 2 stays 2.
    const QStringList expectedLines = {
        "Operator:\talice\tName:\tbench3\tMode:\tmanual",
        "Type\t1\tPrecision:\t2\tMonitorDPI:\t96.00",
        "Unit:\tMillimeter\tFactorMM:\t1.00",
        "RadiusAbs:\t2.50\tRadiusPx:\t125.25\tRadiusMM:\t2.50",
        "UnitBase:\t1.0000\tUnitUsed:\t50.1234\tPxMM:\t50.12",
        "Module:\tSimCam\tCamera:\tM1\tS/N:\tSN42",
        "Zoom:\t1.5\tFocus:\t2",
        "Lens:\tL50\tFocal:\t50\tDist:\t120",
    };
    QVERIFY2(text.contains(expectedLines.join('\n')), qPrintable(text));
}

void TestTableDocument::imageFitsThePage()
{
    REQUIRE_PROGRAM(pdfimages, "pdfimages");
    REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    REQUIRE_PROGRAM(pdfinfo, "pdfinfo");
    QTemporaryDir dir;
    QTableWidget table;
    fillTable(table, 1);
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QPrinter printer(QPrinter::HighResolution);
    printToPdf(printer, QPageSize::A4, dir.filePath("image.pdf"));
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    QTextDocument *document =
        report.generateReport(emptyCompanyHeader, "x", 0, &printer, &calibration, &image, 0);
    QVERIFY(document);
    QVERIFY(printPdf(document, printer));
    const QString pdf = printer.outputFileName();
    QVERIFY(run(pdfinfo, {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));

    // The image is on page 2, drawn no wider than the page: at least 1920 px per content width.
    const QStringList list = run(pdfimages, {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(list.size(), 3); // two header lines and one image
    const QStringList fields = list[2].simplified().split(' ');
    QCOMPARE(fields[0], QStringLiteral("2"));
    // Takes 4 and 16 points off each side of the 595-point page, which leaves 555 / 72 = 7.71
    // inches. Spread over that width, 1920 pixels come to about 249 per inch; an image drawn wider
    // would have fewer.
    const double contentWidthInches = (595.0 - 2 * (4 + 16)) / 72.0;
    // Field 12 is the horizontal resolution in the pdfimages listing. One is taken off for
    // rounding there, so the limit is about 248.
    QVERIFY2(fields[12].toDouble() >= 1920 / contentWidthInches - 1, qPrintable(list[2]));

    // pdftoppm prints nothing when it succeeds, so any text returned here means an error.
    QVERIFY(run(pdftoppm, {"-r", "50", "-f", "2", "-l", "2", "-png", pdf, dir.filePath("page")}).isEmpty());
    // The tool adds the page number to the file name, with padding that can depend on the page
    // count, so the folder is searched instead of assuming a name.
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    QCOMPARE(pages.size(), 1);
    const QImage page(dir.filePath(pages[0]));
    QVERIFY(!page.isNull());
    // The image's whole width lies within the page: probe near both side margins of its band.
    int first = -1, last = -1;
    // At 50 dpi the page is about 585 pixels high, so this is row 97. An image filling the content
    // width is about 217 pixels high, so the row crosses it when it starts near the top of the
    // page.
    const int y = page.height() / 6;
    for (int x = 0; x < page.width(); ++x)
        if (qAbs(page.pixelColor(x, y).red() - 200) < 20 && page.pixelColor(x, y).green() < 60) {
            if (first < 0)
                first = x;
            last = x;
        }
    // If no pixel of the image's colour is found, first stays -1 and the check fails. Otherwise at
    // least one column of the page must remain free on each side.
    QVERIFY2(first > 0 && last < page.width() - 1, qPrintable(QString("%1 %2").arg(first).arg(last)));
    const QColor centre = page.pixelColor((first + last) / 2, y);
    // The tolerance of 20 absorbs small colour shifts from scaling and image encoding.
    QVERIFY(qAbs(centre.red() - 200) < 20 && qAbs(centre.green() - 30) < 20 && qAbs(centre.blue() - 40) < 20);
}

void TestTableDocument::smallImageNotEnlarged()
{
    QTableWidget table;
    fillTable(table, 1);
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QPrinter printer(QPrinter::HighResolution);
    // Nothing is printed in this test, so the printer needs a page size but no output file.
    printer.setPageSize(QPageSize(QPageSize::A4));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::green);
    QTextDocument *document = report.generateReport(emptyCompanyHeader, "x", 0, &printer, &calibration, &image, 0);
    QVERIFY(document);
    QTextBlock block = document->lastBlock();
    QTextImageFormat format;
    // A QTextDocument stores an image as a character with an image format, so the fragments of the
    // last block, where the report puts the image, are searched for one.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            format = it.fragment().charFormat().toImageFormat();
    QVERIFY(format.isValid());
    // An image that fits the page keeps its pixel counts as its size in the document: 200 by 100.
    QCOMPARE(format.width(), 200.0);
    QCOMPARE(format.height(), 100.0);

    // flags other than 0: no image at all.
    document = report.generateReport(emptyCompanyHeader, "x", 0, &printer, &calibration, &image, 1);
    // The block examined above belonged to the document that this second report has replaced, so
    // only the newly returned pointer may be used here.
    QVERIFY(!document->toHtml().contains("<img"));
}

void TestTableDocument::newReportReplacesOld()
{
    QTableWidget table;
    fillTable(table, 1);
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QCOMPARE(report.getDocument(), nullptr);
    // A QPointer turns null when its object is deleted, which is how the test sees that the second
    // report deletes the first document. A plain pointer would be left dangling.
    QPointer<QTextDocument> first = report.generateReport(emptyCompanyHeader, "x", 0, nullptr, &calibration, nullptr, 0);
    QVERIFY(first);
    QCOMPARE(report.getDocument(), first.data());
    QTextDocument *second = report.generateReport(emptyCompanyHeader, "x", 0, nullptr, &calibration, nullptr, 0);
    QVERIFY(second);
    QVERIFY(first.isNull());
    QCOMPARE(report.getDocument(), second);

    // A refused call, here for lack of a calibration, returns null and leaves the last good
    // document in place.
    QCOMPARE(report.generateReport(emptyCompanyHeader, "x", 0, nullptr, nullptr, nullptr, 0), nullptr);
    QCOMPARE(report.getDocument(), second);
    // A report without a table can be constructed, but it generates nothing.
    tabledocument tableless(nullptr);
    QCOMPARE(tableless.generateReport(emptyCompanyHeader, "x", 0, nullptr, &calibration, nullptr, 0), nullptr);
}

void TestTableDocument::itemsTableLayout()
{
    QTableWidget table;
    fillTable(table, 0);
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QTextDocument *document = report.generateReport(emptyCompanyHeader, "x", 1, nullptr, &calibration, nullptr, 0);
    QTextTable *items = nullptr;
    for (QTextBlock b = document->begin(); b.isValid() && !items; b = b.next())
        items = QTextCursor(b).currentTable();
    QVERIFY(items);
    // No rows: the header row and one empty row.
    QCOMPARE(items->rows(), 2);
    QCOMPARE(items->columns(), 11);
    QCOMPARE(items->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("G"));
    const QList<QTextLength> widths = items->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 11);
    // With nothing wide to hold, columns keep their base widths: 90 for the names and 40 for a
    // value column.
    QCOMPARE(widths[0].rawValue(), 90.0);
    // "G" is wider than 10 pt at the usual font: its column is widened to hold it.
    QVERIFY(widths[1].rawValue() >= 10.0);
    QCOMPARE(widths[5].rawValue(), 40.0);

    fillTable(table, 3);
    table.item(1, 2)->setText("plain");
    // takeItem() passes ownership to the caller, so the item has to be deleted here. It leaves
    // table row 2 without a name item.
    delete table.takeItem(2, 0);
    document = report.generateReport(emptyCompanyHeader, "x", 1, nullptr, &calibration, nullptr, 0);
    // The loop below runs only while items is null. Without this reset it would be skipped, and
    // items would still point into the deleted document.
    items = nullptr;
    for (QTextBlock b = document->begin(); b.isValid() && !items; b = b.next())
        items = QTextCursor(b).currentTable();
    // The header, three items and the closing empty row.
    QCOMPARE(items->rows(), 5);
    // Row 0 of the report is the header, so report row r shows table row r - 1. Thus cell(2, 2) is
    // "plain", which has no star and stays whole, cell(3, 0) is the removed item, and cell(4, 0)
    // lies in the closing empty row.
    auto cell = [&](int r, int c) { return items->cellAt(r, c).firstCursorPosition().block().text(); };
    QCOMPARE(cell(1, 2), QStringLiteral("12.50"));
    QCOMPARE(cell(2, 2), QStringLiteral("plain"));
    QCOMPARE(cell(1, 1), QString());
    QCOMPARE(cell(3, 0), QString());
    QCOMPARE(cell(4, 0), QString());
}

// Twenty rows of names and values of every width the results table holds: no name and no value
// may break inside its cell (a broken "350.71" reads as two values).
void TestTableDocument::cellsNeverBreak_data()
{
    QTest::addColumn<QStringList>("names");
    // A value is scale * (row + 1) / column. In row 19, column 2, a scale of 35.071 gives 350.71
    // and 1234.5678 gives 12345.68.
    QTest::addColumn<double>("scale");
    QTest::newRow("usual items") << QStringList{"LineItem", "RectangleItem", "Circle3PointsItem", "AnchorPointItem"}
                                 << 35.071;
    QTest::newRow("wide values") << QStringList{"PointItem", "Arc3PointsItem"} << 1234.5678;
    QTest::newRow("long names and wide values")
        << QStringList{"CalibrationRectangleItem", "PolygonShapeItem"} << 98.7654321;
}

void TestTableDocument::cellsNeverBreak()
{
    QFETCH(QStringList, names);
    QFETCH(double, scale);
    REQUIRE_PROGRAM(pdftotext, "pdftotext");
    QTemporaryDir dir;
    QTableWidget table;
    fillTable(table, 20);
    for (int r = 0; r < 20; ++r) {
        // The names repeat round the list, and the appended number keeps them distinct: row 19 of
        // the usual items is AnchorPointItem20.
        table.item(r, 0)->setText(names[r % names.size()] + QString::number(r + 1));
        for (int c = 2; c < table.columnCount(); ++c)
            table.setItem(r, c, new QTableWidgetItem(QString::number(scale * (r + 1) / c, 'f', 2) + "*mm"));
    }
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QPrinter printer(QPrinter::HighResolution);
    printToPdf(printer, QPageSize::A4, dir.filePath("cells.pdf"));
    QTextDocument *document = report.generateReport(emptyCompanyHeader, "x", 1, &printer, &calibration, nullptr, 0);
    QVERIFY(document);
    QTextTable *items = itemsTableOf(document);
    QVERIFY(items);
    // Exactly 1 means that no cell wraps; 0 would mean that no cell held text.
    QCOMPARE(mostLinesInACell(document, items), 1);
    // The table stays on the page.
    const QRectF bounds = document->documentLayout()->frameBoundingRect(items);
    QVERIFY2(bounds.right() <= document->pageSize().width() - document->documentMargin(),
             qPrintable(QString::number(bounds.right())));
    // Fonts may shrink, but never below 6 pt.
    const qreal nameSize = items->cellAt(1, 0).firstCursorPosition().charFormat().font().pointSizeF();
    const qreal valueSize = items->cellAt(1, 2).firstCursorPosition().charFormat().font().pointSizeF();
    QVERIFY2(nameSize >= 6.0 && valueSize >= 6.0, qPrintable(QStringLiteral("%1 %2").arg(nameSize).arg(valueSize)));

    // What a reader of the PDF finds: each row's name and values whole and in order on one line.
    QVERIFY(printPdf(document, printer));
    const QString text = run(pdftotext, {"-layout", printer.outputFileName(), "-"});
    for (int r = 0; r < 20; ++r) {
        QStringList cells;
        // Column 1 is skipped because the report leaves it empty, and the text is cut at the star
        // as in the report. Escaping makes the dot in a value match only a dot.
        for (int c = 0; c < table.columnCount(); ++c)
            if (c != 1)
                cells << QRegularExpression::escape(table.item(r, c)->text().section('*', 0, 0));
        // The groups at both ends ask for white space or a line end, so neither the name nor the
        // last value can match as part of a longer word.
        const QRegularExpression row("(^|\\s)" + cells.join("\\s+") + "(\\s|$)", QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(row), qPrintable(cells.join(' ') + " not whole in:\n" + text));
    }
}

// Far more columns than a page holds: the table is still kept on the page, its cells wrapping
// as the last resort, and nothing is lost.
void TestTableDocument::tooManyColumnsStillFitThePage()
{
    QTableWidget table;
    // No header labels are set, so the report also has to handle columns without a header item.
    table.setColumnCount(30);
    table.setRowCount(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 30; ++c)
            table.setItem(r, c, new QTableWidgetItem(c == 0 ? QStringLiteral("VeryLongItemName%1").arg(r)
                                                            : QStringLiteral("%1.25*mm").arg(100000 * (c + r))));
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QTextDocument *document = report.generateReport(emptyCompanyHeader, "x", 1, &printer, &calibration, nullptr, 0);
    QTextTable *items = itemsTableOf(document);
    QVERIFY(items);
    // Called for the layout it forces. The line count is ignored because cells may wrap here.
    mostLinesInACell(document, items);
    const QRectF bounds = document->documentLayout()->frameBoundingRect(items);
    QVERIFY2(bounds.right() <= document->pageSize().width() - document->documentMargin(),
             qPrintable(QString::number(bounds.right())));
    // Exactly 6 pt shows that the fonts have shrunk down to their lower limit.
    QCOMPARE(items->cellAt(1, 0).firstCursorPosition().charFormat().font().pointSizeF(), 6.0);
    QCOMPARE(items->cellAt(1, 5).firstCursorPosition().charFormat().font().pointSizeF(), 6.0);
    // Table row 2 is report row 3 below the header, and 100000 * (29 + 2) gives 3100000, so the
    // last cell is still there and complete.
    QCOMPARE(items->cellAt(3, 29).firstCursorPosition().block().text(), QStringLiteral("3100000.25"));
}

// One item of the results table renamed to a long name, between two usual ones, in the results
// table's own columns with the default report model: the name wraps inside its column, while every
// value stays whole, on one line with the others of its row, and inside the page.
void TestTableDocument::longNamesWrapValuesStayWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("words, 60") << wordsOf(60);
    QTest::newRow("words, 120") << wordsOf(120);
    QTest::newRow("words, 200") << wordsOf(200);
    QTest::newRow("words, 301") << wordsOf(301);
    // This makes 132 letters without a space, so the name can wrap only inside the word.
    QTest::newRow("one long word") << QString("Measurement").repeated(12);
    QTest::newRow("Greek and micro")
        << QString::fromUtf8("Απόσταση μεταξύ της άνω και της κάτω ακμής του δείγματος σε µm μετά το δεύτερο πέρασμα");
    QTest::newRow("emoji") << QString::fromUtf8("Crack \U0001F52C near the weld seam \U0001F600 second pass, "
                                                "upper left quadrant of the plate");
}

void TestTableDocument::longNamesWrapValuesStayWhole()
{
    QFETCH(QString, name);
    REQUIRE_PROGRAM(pdftotext, "pdftotext");
    REQUIRE_PROGRAM(pdftoppm, "pdftoppm");
    QTemporaryDir dir;
    QTableWidget table;
    const QStringList headers = {"Name", "Guid", "Dist1", "Dist2", "Angle1", "Angle2",
                                 "Area", "Perim", "Radius1", "Radius2", "Custom"};
    table.setColumnCount(headers.size());
    table.setHorizontalHeaderLabels(headers);
    const QStringList names = {QStringLiteral("LineItem1"), name, QStringLiteral("CircleItem3")};
    table.setRowCount(names.size());
    // Every value apart from every other, so a value cut in two is never found whole elsewhere.
    auto value = [](int r, int c) { return QString::number(12.34 + 343.21 * r + 71.17 * c, 'f', 2); };
    for (int r = 0; r < names.size(); ++r) {
        table.setItem(r, 0, new QTableWidgetItem(names[r]));
        table.setItem(r, 1, new QTableWidgetItem(QString::number(r + 1)));
        // In row 1, column 2 the value is 12.34 + 343.21 + 142.34 = 497.89.
        for (int c = 2; c < headers.size(); ++c)
            table.setItem(r, c, new QTableWidgetItem(value(r, c) + "*mm"));
    }
    Calibration calibration = knownCalibration();
    tabledocument report(&table);
    QPrinter printer(QPrinter::HighResolution);
    printToPdf(printer, QPageSize::A4, dir.filePath("names.pdf"));
    QTextDocument *document = report.generateReport(emptyCompanyHeader, "x", 1, &printer, &calibration, nullptr, 0);
    QVERIFY(document);
    QVERIFY(printPdf(document, printer));

    const QString text = run(pdftotext, {"-layout", printer.outputFileName(), "-"});
    for (int r = 0; r < names.size(); ++r) {
        QStringList values;
        for (int c = 2; c < headers.size(); ++c)
            values << QRegularExpression::escape(value(r, c));
        // Matches the values alone, since the lines of a wrapped name need not stand on the same
        // line as the values.
        const QRegularExpression row("(^|\\s)" + values.join("\\s+") + "(\\s|$)", QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(row), qPrintable(values.join(' ') + " not whole on one line in:\n" + text));
    }
    // Wrapped, the name loses none of its words.
    for (const QString &word : name.split(' '))
        if (word.size() < 20 && word.contains(QRegularExpression("^\\p{L}+$")))
            QVERIFY2(text.contains(word), qPrintable(word + " missing in:\n" + text));

    // Nothing is drawn in the page's side margins (document margin and the root frame's padding).
    QCOMPARE(run(pdftoppm, {"-r", "72", "-gray", "-f", "1", "-l", "1", "-png", printer.outputFileName(),
                            dir.filePath("page")}),
             QString());
    const QStringList pages = QDir(dir.path()).entryList({"page*.png"});
    QCOMPARE(pages.size(), 1);
    const QImage page = QImage(dir.filePath(pages[0])).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(!page.isNull());
    // Converts points to pixels of the rendered page. With a document margin of 4 and a page 595
    // points wide, rendered at one pixel per point, it gives 4 + 16 - 2 = 18. The 2 leaves slack
    // for the soft edges of text that starts right at the content edge.
    const int margin = qFloor((document->documentMargin() + 16 - 2) * page.width() / document->pageSize().width());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < margin; ++x)
            for (const int at : {x, page.width() - 1 - x})
                QVERIFY2(qGray(page.pixel(at, y)) > 200, qPrintable(QString("ink at %1, %2").arg(at).arg(y)));
}

void TestTableDocument::rectsInMillimetres()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(300);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Inches per millimetre, so millimetres * k * 300 gives device pixels. The digits have to
    // match those used by the rectangle functions: 1 / 25.4 is 0.0393700787, and over 35 mm that
    // would differ by about 0.0007 pixel, far beyond the tolerance of 1e-6.
    const double k = 0.039370147;
    const QRectF paper = _paperRect(&printer, &printer);
    QCOMPARE(paper, QRectF(printer.paperRect(QPrinter::DevicePixel)));

    // The top edge lies 20 mm of margin, 10 mm of header and a 5 mm gap below the paper's edge, 35
    // mm or about 413.4 pixels. The footer height is 0 and adds no gap, so the bottom is moved by
    // its 20 mm margin alone.
    const QRectF withHeader = _contentRect(&printer, &printer, 10, 20, 10, 20, 10, 0, 5);
    QVERIFY(qAbs(withHeader.top() - paper.top() - (20 + 15) * k * 300) < 1e-6);
    QVERIFY(qAbs(paper.bottom() - withHeader.bottom() - 20 * k * 300) < 1e-6);
    // Without a header the 5 mm gap is dropped at the top as well.
    const QRectF noBands = _contentRect(&printer, &printer, 10, 20, 10, 20, 0, 0, 5);
    QVERIFY(qAbs(noBands.top() - paper.top() - 20 * k * 300) < 1e-6);
    QVERIFY(qAbs(noBands.left() - paper.left() - 10 * k * 300) < 1e-6);

    // The 999 stands where the bottom margin goes and must not affect a header, which hangs from
    // the top margin. In the footerRect() call below it takes the place of the top margin, which
    // must not affect a footer.
    const QRectF header = headerRect(&printer, &printer, 12, 10, 20, 10, 999);
    QVERIFY(qAbs(header.top() - paper.top() - 20 * k * 300) < 1e-6);
    QVERIFY(qAbs(header.height() - 12 * k * 300) < 1e-6);
    const QRectF footer = footerRect(&printer, &printer, 12, 10, 999, 10, 20);
    QVERIFY(qAbs(paper.bottom() - footer.bottom() - 20 * k * 300) < 1e-6);
    QVERIFY(qAbs(footer.height() - 12 * k * 300) < 1e-6);

    // A device of another resolution scales the paper's size, not its origin.
    QImage device(10, 10, QImage::Format_RGB32);
    // QImage stores its resolution in dots per metre, and 150 / 0.0254 = 5905.5 is rounded to
    // 5906. The check therefore uses the logicalDpiX() the image reports instead of a fixed 150.
    device.setDotsPerMeterX(qRound(150 / 0.0254));
    device.setDotsPerMeterY(qRound(150 / 0.0254));
    const QRectF half = _paperRect(&printer, &device);
    QVERIFY(qAbs(half.width() - paper.width() * device.logicalDpiX() / 300.0) < 1e-6);
}

// QTableWidget is a widget and needs a full QApplication, so the guiless variant would not do
// here.
QTEST_MAIN(TestTableDocument)
#include "tst_tabledocument.moc"
