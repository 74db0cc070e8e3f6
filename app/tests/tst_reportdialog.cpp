/*
 * Drives the report dialog through its real widgets and the settings file behind them. A test puts
 * reportcfg.cfg in place or leaves it absent, builds a reportDialog, reads or edits the fields
 * found by object name, presses a button and checks the window, the operator questions and the
 * file. The file has to be written before the dialog is constructed, because the fields are
 * expected to be filled at once. Questions to the operator land in m_asked instead of blocking the
 * run.
 */
#include "config/configfiles.h"
#include "results/reportdialog.h"
#include "questionlog.h"
#include "testfiles.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// 69 bytes. Key order and the newline after the last line count, because the file is compared byte
// for byte.
const QByteArray fiveLines("COMPANY=ACME\nADDRESS1=1 Road\nADDRESS2=Town\nSTATE=France\nCOMMENT=note\n");

} // namespace

class tst_ReportDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void form();
    void edgeCases_data();
    void edgeCases();
    void failedWriteKeepsDialogOpen();

private:
    QString m_path;
    QList<OperatorQuestion> m_asked;
};

void tst_ReportDialog::init()
{
    // Runs before each test and each data row, so a file saved by one row cannot become the
    // starting state of the next.
    m_path = ConfigFiles::settingsFolder() + QStringLiteral("/reportcfg.cfg");
    QFile::remove(m_path);
    recordQuestions(m_asked);
}

void tst_ReportDialog::cleanup()
{
    setAskOperatorHandler({});
}

void tst_ReportDialog::form()
{
    writeFile(m_path, fiveLines);
    reportDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("reportDialog"));
    QCOMPARE(dialog.size(), QSize(401, 300));
    QVERIFY(dialog.windowFlags() & Qt::CustomizeWindowHint);
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)));
    QStringList texts;
    // Same order as the keys in the file, so the two lists can be compared whole.
    for (const char* name : {"lineEditCOMPANY", "lineEditADDRESS1", "lineEditADDRESS2", "lineEditSTATE", "lineEditCOMMENT"})
        texts << dialog.findChild<QLineEdit*>(name)->text();
    QCOMPARE(texts, QStringList({"ACME", "1 Road", "Town", "France", "note"}));
    QCOMPARE(dialog.findChild<QLabel*>("label")->text(), QStringLiteral("Address"));
    QCOMPARE(dialog.findChild<QLabel*>("label_3")->text(), QStringLiteral("Address"));
    // The first address label stands in the row of the first address field, the second in the second's.
    auto rowOf = [&dialog](const char* name) {
        QWidget* widget = dialog.findChild<QWidget*>(name);
        auto* grid = qobject_cast<QGridLayout*>(widget->parentWidget()->layout());
        // getItemPosition leaves these values alone for an index outside the grid, so a widget
        // that is not in it gives row -1.
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        return row;
    };
    QCOMPARE(rowOf("label"), rowOf("lineEditADDRESS1"));
    QCOMPARE(rowOf("label_3"), rowOf("lineEditADDRESS2"));
    // Rows count from 0: this is the third row.
    QCOMPARE(rowOf("label_3"), 2);
}

void tst_ReportDialog::edgeCases_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("typed");     // appended to the state field
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("after");  // null: no file
    QTest::newRow("first use, APPLY") << QByteArray() << QString() << "pushButtonAPPLY"
                                      << QByteArray("COMPANY=\nADDRESS1=\nADDRESS2=\nSTATE=\nCOMMENT=\n");
    QTest::newRow("first use, CANCEL") << QByteArray() << "x" << "pushButtonCANCEL" << QByteArray();
    // A missing key reads as an empty field and is written back in its usual place, between
    // ADDRESS2 and COMMENT.
    QTest::newRow("no STATE, APPLY") << QByteArray("COMPANY=ACME\nADDRESS1=a\nADDRESS2=b\nCOMMENT=c\n") << QString()
                                     << "pushButtonAPPLY"
                                     << QByteArray("COMPANY=ACME\nADDRESS1=a\nADDRESS2=b\nSTATE=\nCOMMENT=c\n");
    QTest::newRow("edited, CANCEL") << fiveLines << "-Nord" << "pushButtonCANCEL" << fiveLines;
    QTest::newRow("unchanged, APPLY") << fiveLines << QString() << "pushButtonAPPLY" << fiveLines;
    QTest::newRow("edited, APPLY") << fiveLines << "-Nord" << "pushButtonAPPLY"
                                   << QByteArray("COMPANY=ACME\nADDRESS1=1 Road\nADDRESS2=Town\nSTATE=France-Nord\nCOMMENT=note\n");
}

void tst_ReportDialog::edgeCases()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        writeFile(m_path, before);
    reportDialog dialog;
    dialog.show();
    auto* state = dialog.findChild<QLineEdit*>("lineEditSTATE");
    state->setText(state->text() + typed);
    // Only a press is sent, without a release, so the dialog has to act on the press itself.
    QTest::mousePress(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(button == "pushButtonAPPLY" ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY(m_asked.isEmpty());
    if (after.isNull()) {
        QVERIFY(!QFile::exists(m_path));
        return;
    }
    const QString expected = m_path + QStringLiteral(".expected");
    writeFile(expected, after);
    QProcess cmp;
    cmp.start("cmp", {expected, m_path});
    QVERIFY(cmp.waitForFinished());
    // cmp exits with 0 only for identical files; otherwise its output, naming the first
    // difference, becomes the failure message.
    QVERIFY2(cmp.exitCode() == 0, cmp.readAllStandardOutput().constData());
    QFile::remove(expected);
}

void tst_ReportDialog::failedWriteKeepsDialogOpen()
{
    writeFile(m_path, fiveLines);
    reportDialog dialog;
    dialog.show();
    // The new content would take 265 bytes: 56 for the first four lines and 209 for the comment
    // line.
    dialog.findChild<QLineEdit*>("lineEditCOMMENT")->setText(QString(200, QLatin1Char('x')));
    // Root passes every permission check: a file size limit makes the write fail.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process; when it is ignored, the write past the limit
    // returns an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Only the soft limit is lowered, so the saved one can be restored without privileges.
    tiny.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QTest::mousePress(dialog.findChild<QPushButton*>("pushButtonAPPLY"), Qt::LeftButton);
    // Restored before the checks below, because a failing check returns at once and would leave
    // the limit on for later writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(m_asked.first().icon, QMessageBox::Warning);
    // The old content is itself longer than the 64 byte limit, so finding it whole shows that the
    // failed save did not cut it.
    QCOMPARE(readAll(m_path), fiveLines);
}

QTEST_MAIN(tst_ReportDialog)
#include "tst_reportdialog.moc"
