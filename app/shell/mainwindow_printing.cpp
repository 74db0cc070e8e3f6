// The main window's printing and PDF output: the printer, its preview and the report it prints.

#include "mainwindow.h"

#include "framework/abstractbaseitem.h"
#include "framework/hovereventitem.h"
#include "calibration.h"
#include "fileutils.h"
#include "config/configfiles.h"
#include "results/tableview.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>

QPageSize::PageSizeId MainWindow::defaultPageSize(QLocale::Territory territory)
{
    switch (territory) {
    case QLocale::AnyTerritory:
    case QLocale::Canada:
    case QLocale::UnitedStates:
    case QLocale::UnitedStatesOutlyingIslands:
        return QPageSize::Letter;
    default:
        return QPageSize::A4;
    }
}

// ---- printing -------------------------------------------------------------------------------------

namespace {

// Qt's PDF engine reports no write error: a file is complete when it ends with its trailer.
bool pdfFileComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 64));
    return file.readAll().contains("%%EOF");
}

} // namespace

QPrinter *MainWindow::printer()
{
    if (!m_printer) {
        m_printer = new QPrinter(QPrinter::HighResolution);
        m_printer->setPageOrientation(QPageLayout::Portrait);
        m_printer->setPageSize(QPageSize(defaultPageSize(QLocale::system().territory())));
    }
    return m_printer;
}

void MainWindow::printDoc_Ex()
{
    if (!m_scene)
        return;
    // An empty file name leaves PDF output; without any printer installed Qt keeps PDF regardless.
    printer()->setOutputFileName(QString());
    printer()->setOutputFormat(QPrinter::NativeFormat);
    printPreview();
}

void MainWindow::savePDF_Ex()
{
    if (!m_scene)
        return;
    printer()->setOutputFileName(defaultFilePath(m_userSettings.docPath, getCurrentFileName(), QStringLiteral(".pdf")));
    printer()->setOutputFormat(QPrinter::PdfFormat);
    printPreview();
}

void MainWindow::printPreview()
{
    delete m_printPreviewDialog;
    m_printPreviewDialog = new QPrintPreviewDialog(printer(), this);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_printPreviewDialog->resize(screen->size().width() * 2 / 3, screen->size().height() * 2 / 3);
    m_printPreviewDialog->setWindowTitle(tr("Print/Pdf Preview"));
    connect(m_printPreviewDialog, &QPrintPreviewDialog::paintRequested, this, &MainWindow::printDocument);
    m_printPreviewDialog->setWindowModality(Qt::WindowModal);
    m_printPreviewDialog->show();
}

void MainWindow::printDocument(QPrinter *printer)
{
    tableview *table = resultsWindow();
    if (!printer || !m_scene || !table)
        return;
    // The picture at the scene's own resolution, or at 300 dpi over the whole paper when the scene
    // is larger than that. The selection (frames and handgrips) stays out of the picture and is
    // given back afterwards.
    constexpr qreal pictureDpi = 300;
    const QSizeF paper = printer->pageLayout().fullRect(QPageLayout::Point).size() * (pictureDpi / 72.0);
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    // The centroid handgrips stay out as well; the labels they carry are drawn.
    QList<QGraphicsItem *> centroids;
    for (QGraphicsItem *item : m_scene->items())
        if (auto *base = qobject_cast<AbstractBaseItem *>(item->toGraphicsObject()))
            if (QGraphicsItem *centroid = base->handgripCentroid();
                centroid && !(centroid->flags() & QGraphicsItem::ItemHasNoContents)) {
                centroid->setFlag(QGraphicsItem::ItemHasNoContents, true);
                centroids << centroid;
            }
    QImage image = m_scene->getFlattenQImage(QRectF(QPointF(0, 0), paper));
    for (QGraphicsItem *centroid : std::as_const(centroids))
        centroid->setFlag(QGraphicsItem::ItemHasNoContents, false);
    for (QGraphicsItem *item : selected)
        item->setSelected(true);
    QStringList header;
    static_cast<void>(readReportHeader(header)); // a missing header file prints none
    const QString name = getCurrentFileName();
    QTextDocument *report = table->generateReport(header, name, printer, globalCalibration, &image, 0);
    if (!report)
        return;
    printer->setDocName(name);
    // The preview paints through its own engine; only a real PDF engine writes the file.
    const bool toPdfFile = printer->outputFormat() == QPrinter::PdfFormat && printer->paintEngine()
        && printer->paintEngine()->type() == QPaintEngine::Pdf;
    const QString path = printer->outputFileName();
    report->print(printer);
    if (toPdfFile && !pdfFileComplete(path))
        askOperator({QMessageBox::Warning, tr("Print/Pdf Preview"), tr("Could not write %1").arg(QDir::toNativeSeparators(path)),
                     QMessageBox::Ok, QMessageBox::NoButton});
}
