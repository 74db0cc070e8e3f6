#include "framework/abstractbaseitem.h"
#include "framework/hovereventitem.h"
#include "calibration.h"
#include "testpictures.h"
#include "windowfixture.h"
#include "scene/globalcalibration.h"
#include "results/tableview.h"
#include "scene/mesurescene.h"
#include "dockpages/toolbarprocess.h"
#include "views/graphicsview.h"
#include "shell/csvreader.h"
#include "outsidetool.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGraphicsItem>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Printing and PDF from the main window's File menu, through the preview, and the CSV/XLS editor
// that the results table asks the main window for.
class tst_MainWindowReports : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // First: once loaded, print support stays in the process.
    void printSupportLoadedAtFirstUse();
    void pdfProposesTheDocumentName_data();
    void pdfProposesTheDocumentName();
    void printAfterPdfAndPreviewReplaced();
    void pdfWrittenFromThePreviewsRequest();
    void pdfIntoMissingFolderWarns();
    void reportOfTwentyItemsReadsWhole();
    void reportPictureHoldsWhatIsDrawn_data();
    void reportPictureHoldsWhatIsDrawn();
    void oneCsvEditorAtATime();

private:
    static QString run(const QString &program, const QStringList &arguments);
    // An 800 x 600 picture under twenty items drawn with the mouse, lines, rectangles, circles
    // and ellipses, every label inside the picture.
    static void drawTwentyItems(MainWindow *window);
    // The report the PDF command's preview asks for, written on A4 to path; no question asked.
    void writePdfReport(MainWindow *window, const QString &path);
    static void drag(GraphicsView *view, QPointF from, QPointF to);
};

void tst_MainWindowReports::init()
{
    setUpHome();
}

void tst_MainWindowReports::cleanup()
{
    tearDownHome();
}

static bool printSupportLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/printsupport/");
}

void tst_MainWindowReports::printSupportLoadedAtFirstUse()
{
    if (printSupportLoaded())
        QSKIP("print support was loaded before this test");
    auto window = logIn(QStringLiteral("Pat"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY2(!printSupportLoaded(), "the window's start made a printer");
    // The printer made at first use has the settings the start used to give it.
    QCOMPARE(window->printer()->pageLayout().orientation(), QPageLayout::Portrait);
    QVERIFY(printSupportLoaded());
}

void tst_MainWindowReports::pdfProposesTheDocumentName_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("no document") << QString() << QStringLiteral("untitled.pdf");
    QTest::newRow("Part7.cvn") << QStringLiteral("Part7.cvn") << QStringLiteral("part7.pdf");
}

void tst_MainWindowReports::pdfProposesTheDocumentName()
{
    QFETCH(QString, document);
    QFETCH(QString, proposed);
    auto window = logIn(QStringLiteral("Pat"));
    const QString docPath = window->userSettings().docPath;
    if (!document.isEmpty())
        window->setCurrentFile(docPath + QLatin1Char('/') + document);
    QAction *savePdf = window->shortcutAction(QStringLiteral("SaveExPDF"));
    QVERIFY(savePdf->isVisible());
    savePdf->trigger();
    QCOMPARE(window->printer()->outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(window->printer()->outputFileName(), docPath + QLatin1Char('/') + proposed);
    QPrintPreviewDialog *preview = window->printPreviewDialog();
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Print/Pdf Preview"));
    QVERIFY(preview->isVisible());
    // Laying out the preview writes no file and so warns about none.
    QVERIFY(!QFile::exists(window->printer()->outputFileName()));
    QVERIFY(m_questions.isEmpty());
}

void tst_MainWindowReports::printAfterPdfAndPreviewReplaced()
{
    auto window = logIn(QStringLiteral("Pat"));
    QAction *printDoc = window->shortcutAction(QStringLiteral("PrintExDoc"));
    QVERIFY(printDoc->isVisible());
    window->shortcutAction(QStringLiteral("SaveExPDF"))->trigger();
    QPointer<QPrintPreviewDialog> first = window->printPreviewDialog();
    QVERIFY(first);
    first->close();
    printDoc->trigger();
    QVERIFY(first.isNull());
    QVERIFY(window->printPreviewDialog());
    // Back to the printer; Qt stays with PDF only where no printer is installed at all.
    QVERIFY(window->printer()->outputFileName().isEmpty());
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QCOMPARE(window->printer()->outputFormat(), QPrinter::NativeFormat);
    QPointer<QPrintPreviewDialog> second = window->printPreviewDialog();
    printDoc->trigger();
    QVERIFY(second.isNull());
}

void tst_MainWindowReports::pdfWrittenFromThePreviewsRequest()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed (scripts/setup.sh installs it)");
    auto window = logIn(QStringLiteral("Pat"));
    tableview *table = resultsTable();
    QVERIFY(table);
    window->shortcutAction(QStringLiteral("PrintExDoc"))->trigger();
    QPrintPreviewDialog *preview = window->printPreviewDialog();
    QVERIFY(preview);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_home->filePath(QStringLiteral("out.pdf")));
    emit preview->paintRequested(&printer);
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(printer.docName(), QStringLiteral("untitled"));
    const ToolRun read = runTool(pdftotext, {QStringLiteral("-layout"), printer.outputFileName(), QStringLiteral("-")}, 30000);
    QVERIFY2(read.ok, qPrintable(read.why));
    const QString text = QString::fromUtf8(read.output);
    for (const char *expected : {"Optrix", "for untitled", "Company :", "Items"})
        QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(text));
}

void tst_MainWindowReports::pdfIntoMissingFolderWarns()
{
    auto window = logIn(QStringLiteral("Pat"));
    window->shortcutAction(QStringLiteral("SaveExPDF"))->trigger();
    QPrintPreviewDialog *preview = window->printPreviewDialog();
    QVERIFY(preview);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_home->filePath(QStringLiteral("missing/report.pdf"));
    printer.setOutputFileName(path);
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    emit preview->paintRequested(&printer);
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions[0].icon, QMessageBox::Warning);
    QVERIFY2(m_questions[0].text.contains(path), qPrintable(m_questions[0].text));
}

QString tst_MainWindowReports::run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Twenty items drawn with the mouse at default settings, some of them selected, printed to PDF:
// every row reads whole, the picture is the scene at its own 800 x 600 pixels, and no handgrip
// (selection or centroid) or selection frame is in it; the selection is the operator's again
// afterwards.
void tst_MainWindowReports::drag(GraphicsView *view, QPointF from, QPointF to)
{
    const QPoint a = view->mapFromScene(from);
    const QPoint b = view->mapFromScene(to);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(view->viewport()->mapToGlobal(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, b);
}

void tst_MainWindowReports::writePdfReport(MainWindow *window, const QString &path)
{
    window->shortcutAction(QStringLiteral("SaveExPDF"))->trigger();
    QPrintPreviewDialog *preview = window->printPreviewDialog();
    QVERIFY(preview);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(path);
    emit preview->paintRequested(&printer);
    QVERIFY(m_questions.isEmpty());
}

void tst_MainWindowReports::drawTwentyItems(MainWindow *window)
{
    const QImage underlay = gradientPicture(QSize(800, 600), QPointF(0, 0), QPointF(800, 600), QColor(90, 110, 130),
                                            QColor(150, 170, 150));
    window->scene()->setUnderlayImage(&underlay, QPointF(0, 0));
    GraphicsView *view = window->mainView();
    view->resetScale();
    const QStringList tools = {"LineItem", "RectangleItem", "CircleItem", "EllipseItem"};
    for (int i = 0; i < 20; ++i) {
        emit window->processBar()->setSelect(tools[i % tools.size()], 0);
        // Inside the picture, labels included, so the scene keeps the picture's size.
        const QPointF from(80 + (i % 5) * 120, 90 + (i / 5) * 110);
        drag(view, from, from + QPointF(15 + 19 * i % 40, 10 + 31 * i % 35));
    }
}

void tst_MainWindowReports::reportOfTwentyItemsReadsWhole()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftotext.isEmpty() || pdfimages.isEmpty() || pdftoppm.isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh installs it)");
    auto window = logIn(QStringLiteral("Pat"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    drawTwentyItems(window.get());
    MesureScene *scene = window->scene();
    emit window->processBar()->setSelect(QStringLiteral("Select"), 0);
    const QTableWidget *cells = resultsTable()->tableWidget();
    QCOMPARE(cells->rowCount(), 20);

    // The scene as the screen shows it with a selection, and without.
    QList<QGraphicsItem *> selected;
    for (QGraphicsItem *item : scene->items())
        if (qobject_cast<AbstractBaseItem *>(item->toGraphicsObject()) && selected.size() < 12)
            selected << item;
    auto render = [scene] {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        scene->render(&p, QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 600));
        return image;
    };
    scene->clearSelection();
    const QImage marked = [&] {
        for (QGraphicsItem *item : std::as_const(selected))
            item->setSelected(true);
        return render();
    }();
    // The items alone: no selection and no centroid handgrip, their labels kept.
    scene->clearSelection();
    QList<QGraphicsItem *> centroids;
    for (QGraphicsItem *item : scene->items())
        if (auto *base = qobject_cast<AbstractBaseItem *>(item->toGraphicsObject()); base && base->handgripCentroid())
            centroids << base->handgripCentroid();
    QVERIFY(centroids.size() >= 20);
    for (QGraphicsItem *centroid : std::as_const(centroids))
        centroid->setFlag(QGraphicsItem::ItemHasNoContents, true);
    const QImage clean = render();
    for (QGraphicsItem *centroid : std::as_const(centroids))
        centroid->setFlag(QGraphicsItem::ItemHasNoContents, false);
    for (QGraphicsItem *item : std::as_const(selected))
        item->setSelected(true);
    const QList<QGraphicsItem *> before = scene->selectedItems();
    QVERIFY(!before.isEmpty());

    const QString pdf = m_home->filePath(QStringLiteral("twenty.pdf"));
    writePdfReport(window.get(), pdf);
    if (QTest::currentTestFailed())
        return;
    const QList<QGraphicsItem *> after = scene->selectedItems();
    QCOMPARE(QSet<QGraphicsItem *>(after.cbegin(), after.cend()), QSet<QGraphicsItem *>(before.cbegin(), before.cend()));

    const QString text = run(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (int r = 0; r < cells->rowCount(); ++r) {
        QStringList values;
        for (int c = 0; c < cells->columnCount(); ++c)
            if (c != 1 && cells->item(r, c) && !cells->item(r, c)->text().isEmpty())
                values << QRegularExpression::escape(cells->item(r, c)->text().section(QLatin1Char('*'), 0, 0));
        const QRegularExpression row(QStringLiteral("(^|\\s)") + values.join(QStringLiteral("\\s+"))
                                     + QStringLiteral("(\\s|$)"), QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(row), qPrintable(values.join(QLatin1Char(' ')) + QStringLiteral(" not whole in:\n") + text));
    }

    // The picture: one image, on page 2, of the scene's own size.
    const QStringList images = run(pdfimages, {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 3);
    const QStringList fields = images[2].simplified().split(QLatin1Char(' '));
    QCOMPARE(fields[0], QStringLiteral("2"));
    QCOMPARE(fields[3], QStringLiteral("800"));
    QCOMPARE(fields[4], QStringLiteral("600"));

    // The printed page against the two renderings, where they differ (the selection's frames and
    // every handgrip): the page must look like the scene without them.
    QVERIFY(run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QStringLiteral("2"),
                           QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-png"), pdf,
                           m_home->filePath(QStringLiteral("page"))})
                .isEmpty());
    const QStringList pages = QDir(m_home->path()).entryList({QStringLiteral("page*.png")});
    QCOMPARE(pages.size(), 1);
    const QImage page = QImage(m_home->filePath(pages[0])).convertToFormat(QImage::Format_RGB32);
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 235)
                drawn |= QRect(x, y, 1, 1);
    QVERIFY(drawn.width() > 400);
    const QImage printed = page.copy(drawn).scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    auto distance = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
    };
    qint64 marks = 0, likeClean = 0, likeMarked = 0;
    for (int y = 2; y < 598; ++y)
        for (int x = 2; x < 798; ++x) {
            if (distance(clean.pixel(x, y), marked.pixel(x, y)) < 90)
                continue;
            ++marks;
            const QRgb seen = printed.pixel(x, y);
            if (distance(seen, clean.pixel(x, y)) < distance(seen, marked.pixel(x, y)))
                ++likeClean;
            else
                ++likeMarked;
        }
    QVERIFY2(marks > 200, qPrintable(QString::number(marks)));
    QVERIFY2(likeMarked * 10 < marks, qPrintable(QStringLiteral("%1 of %2 mark pixels printed").arg(likeMarked).arg(marks)));
}

// The report's picture is what the items draw and no more: a long line once reported a rectangle
// far wider than what it draws, and the handgrips an item hides (at the ends of a cross-hair line,
// at the corners of a box) widened the picture with blank paper on their sides. Each item is drawn
// to a corner or across the picture, so that anything counted beyond what it draws shows as white
// along an edge of the printed picture.
void tst_MainWindowReports::reportPictureHoldsWhatIsDrawn_data()
{
    QTest::addColumn<QString>("tool");
    // Dragged from the first point to the last, or clicked point by point and ended with a right
    // click (a chain).
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<bool>("chain");
    // The picture's size where nothing is drawn past the underlay (a pen on its last pixel may
    // cover one more); in the corner, labels and pens drawn past the underlay widen it by what
    // they draw, which the edge check weighs.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("widened");
    const QSize underlay(800, 600);
    // Drawn to the top left corner, where the labels stand inside the picture.
    const QList<QPointF> corner{{100, 100}, {0, 0}};
    const QList<QPointF> chain{{100, 100}, {0, 60}, {80, 0}};
    QTest::newRow("long diagonal") << "LineItem" << QList<QPointF>{{20, 20}, {780, 580}} << false << underlay << false;
    QTest::newRow("long horizontal") << "LineItem" << QList<QPointF>{{20, 300}, {780, 300}} << false << underlay << false;
    // A click places a cross of 176 px: near the right edge its bar really runs past it.
    QTest::newRow("cross past the edge") << "CrossItem" << QList<QPointF>{{760, 300}} << false << QSize() << true;
    // The cross-hair lines run across the whole picture, their handgrips hidden at its edges.
    QTest::newRow("horizontal cross-hair") << "CrossHItem" << QList<QPointF>{{400, 300}} << false << underlay << false;
    QTest::newRow("vertical cross-hair") << "CrossVItem" << QList<QPointF>{{400, 300}} << false << underlay << false;
    QTest::newRow("line to the corner") << "LineItem" << corner << false << QSize() << false;
    QTest::newRow("point in the corner") << "PointItem" << QList<QPointF>{{0, 0}} << false << QSize() << false;
    QTest::newRow("cross from the corner") << "CrossItem" << QList<QPointF>{{88, 88}} << false << QSize() << false;
    QTest::newRow("rectangle") << "RectangleItem" << corner << false << QSize() << false;
    QTest::newRow("ellipse") << "EllipseItem" << corner << false << QSize() << false;
    QTest::newRow("circle") << "CircleItem" << corner << false << QSize() << false;
    QTest::newRow("polygon") << "PolygonItem" << chain << true << QSize() << false;
    QTest::newRow("polyline") << "PolylineItem" << chain << true << QSize() << false;
    QTest::newRow("curve") << "CurveItem" << chain << true << QSize() << false;
    QTest::newRow("arrow") << "ArrowItem" << corner << false << QSize() << false;
    QTest::newRow("double arrow") << "Arrow2Item" << corner << false << QSize() << false;
    QTest::newRow("ruler") << "RulerItem" << corner << false << QSize() << false;
}

void tst_MainWindowReports::reportPictureHoldsWhatIsDrawn()
{
    QFETCH(QString, tool);
    QFETCH(QList<QPointF>, points);
    QFETCH(bool, chain);
    QFETCH(QSize, size);
    QFETCH(bool, widened);
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    if (pdfimages.isEmpty())
        QSKIP("poppler-utils is not installed (scripts/setup.sh installs it)");
    auto window = logIn(QStringLiteral("Pat"));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    drawTwentyItems(window.get());
    auto countItems = [&window] {
        int n = 0;
        for (QGraphicsItem *item : window->scene()->items())
            n += qobject_cast<AbstractBaseItem *>(item->toGraphicsObject()) != nullptr;
        return n;
    };
    const int before = countItems();
    emit window->processBar()->setSelect(tool, 0);
    GraphicsView *view = window->mainView();
    if (chain) {
        for (const QPointF &p : std::as_const(points))
            drag(view, p, p);
        const QPoint last = view->mapFromScene(points.last());
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, last);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, last);
    } else {
        drag(view, points.first(), points.last());
    }
    emit window->processBar()->setSelect(QStringLiteral("Select"), 0);
    QCOMPARE(countItems(), before + 1);

    const QString pdf = m_home->filePath(QStringLiteral("picture.pdf"));
    writePdfReport(window.get(), pdf);
    if (QTest::currentTestFailed())
        return;

    const QStringList images = run(pdfimages, {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 3);
    const QStringList fields = images[2].simplified().split(QLatin1Char(' '));
    const QSize listed(fields[3].toInt(), fields[4].toInt());
    const QString sizeText = QStringLiteral("%1 x %2").arg(listed.width()).arg(listed.height());
    if (size.isValid()) {
        const QSize past = listed - size;
        QVERIFY2(past.width() >= 0 && past.width() <= 1 && past.height() >= 0 && past.height() <= 1, qPrintable(sizeText));
    }
    if (widened) {
        QVERIFY2(listed.width() > 800, qPrintable(sizeText));
        QCOMPARE(listed.height(), 600);
    }

    // Every edge of the printed picture touches something drawn: the underlay, or the item and
    // its label where they run past it. Blank paper along an edge is room counted for nothing.
    QVERIFY(run(pdfimages, {QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                            QStringLiteral("2"), pdf, m_home->filePath(QStringLiteral("picture"))})
                .isEmpty());
    const QImage picture = QImage(m_home->filePath(QStringLiteral("picture-000.png"))).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), listed);
    // A label keeps the 4 px margin of its text box; anti-aliasing may leave one more pixel pale.
    constexpr int margin = 6;
    auto blankFrom = [&picture](bool column, int at, int step) {
        const int length = column ? picture.height() : picture.width();
        for (int k = 0; k < margin; ++k, at += step)
            for (int i = 0; i < length; ++i) {
                const QRgb c = column ? picture.pixel(at, i) : picture.pixel(i, at);
                if (qRed(c) < 240 || qGreen(c) < 240 || qBlue(c) < 240)
                    return false;
            }
        return true;
    };
    const int w = picture.width(), h = picture.height();
    QVERIFY2(!blankFrom(true, 0, 1), qPrintable(QStringLiteral("blank left edge, ") + sizeText));
    QVERIFY2(!blankFrom(true, w - 1, -1), qPrintable(QStringLiteral("blank right edge, ") + sizeText));
    QVERIFY2(!blankFrom(false, 0, 1), qPrintable(QStringLiteral("blank top edge, ") + sizeText));
    QVERIFY2(!blankFrom(false, h - 1, -1), qPrintable(QStringLiteral("blank bottom edge, ") + sizeText));
}

void tst_MainWindowReports::oneCsvEditorAtATime()
{
    auto window = logIn(QStringLiteral("Pat"));
    tableview *table = resultsTable();
    QVERIFY(table);
    auto *read = table->findChild<QPushButton *>(QStringLiteral("pushButtonREAD"));
    QVERIFY(read);
    QVERIFY(!read->isHidden());
    table->setCSVchar(QStringLiteral(","));
    QMetaObject::invokeMethod(read, "pressed");
    QPointer<CsvReader> first = window->csvEditor();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->delimiter(), QLatin1Char(','));
    QMetaObject::invokeMethod(read, "pressed");
    QCOMPARE(window->csvEditor(), first.data());
    QCOMPARE(window->findChildren<CsvReader *>().size(), 1);

    // Quit: the editor goes once its own slot has returned, and the next press makes a new one.
    first->findChild<QAction *>(QStringLiteral("action_Quit"))->trigger();
    QCOMPARE(window->csvEditor(), nullptr);
    QVERIFY(first);
    QTRY_VERIFY(first.isNull());
    table->setCSVchar(QStringLiteral(";"));
    QMetaObject::invokeMethod(read, "pressed");
    QVERIFY(window->csvEditor());
    QCOMPARE(window->csvEditor()->delimiter(), QLatin1Char(';'));
}

QTEST_MAIN(tst_MainWindowReports)
#include "tst_mainwindowreports.moc"
