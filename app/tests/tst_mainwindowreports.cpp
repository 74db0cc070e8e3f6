#include "calibration.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "results/tableview.h"
#include "shell/csvreader.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"

#include <QAction>
#include <QComboBox>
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
class tst_MainWindowReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pdfProposesTheDocumentName_data();
    void pdfProposesTheDocumentName();
    void printAfterPdfAndPreviewReplaced();
    void pdfWrittenFromThePreviewsRequest();
    void pdfIntoMissingFolderWarns();
    void oneCsvEditorAtATime();

private:
    std::unique_ptr<MainWindow> makeWindow();

    std::unique_ptr<QTemporaryDir> m_home;
    QList<OperatorQuestion> m_questions;
};

void tst_MainWindowReports::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("OPTRIX_HOME", m_home->path().toUtf8());
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/.config")).toUtf8());
    m_questions.clear();
    setAskOperatorHandler([this](const OperatorQuestion &q) {
        m_questions << q;
        return QMessageBox::Ok;
    });
}

void tst_MainWindowReports::cleanup()
{
    MainWindow::setLoginScript({});
    setAskOperatorHandler({});
}

std::unique_ptr<MainWindow> tst_MainWindowReports::makeWindow()
{
    MainWindow::setLoginScript([](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Pat"));
        dialog->slotAcceptLogin();
    });
    auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
    m_questions.clear();
    return window;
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
    auto window = makeWindow();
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
    auto window = makeWindow();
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
    auto window = makeWindow();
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
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), printer.outputFileName(), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *expected : {"Optrix", "for untitled", "Company :", "Items"})
        QVERIFY2(text.contains(QLatin1String(expected)), qPrintable(text));
}

void tst_MainWindowReports::pdfIntoMissingFolderWarns()
{
    auto window = makeWindow();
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

void tst_MainWindowReports::oneCsvEditorAtATime()
{
    auto window = makeWindow();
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
