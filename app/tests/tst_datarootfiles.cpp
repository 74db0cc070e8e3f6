/*
 * Puts a FIFO or a link to /dev/zero where a reader expects its file, calls the reader, and checks
 * that it falls back to its empty or default answer and that the file passed over was reported.
 * The table in readers() feeds both the data function, which makes two rows of each key, and the
 * test, which looks its entry up again by that key. A report may arrive as a warning, caught by
 * the message handler collect, or as an operator question, gathered by the handler set in
 * initTestCase; the test accepts either. The message handler is installed just around the read,
 * because it writes through a pointer to a list local to the test.
 */
#include <QTest>

#include "calibration.h"
#include "config/configfiles.h"
#include "config/loginpasswords.h"
#include "config/translationfile.h"
#include "dockpages/calibshortcutfiles.h"
#include "dockpages/linestylefiles.h"
#include "fifowatch.h"
#include "programfolders.h"
#include "scene/askoperator.h"
#include "shell/startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <sys/stat.h>

// Every file the program reads from its data root is read only when it is a regular file: a FIFO
// is never opened (its writer never comes), a link to a device is refused before its endless
// bytes, and the file passed over is named.
class tst_DataRootFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void passedOverAndNamed_data();
    void passedOverAndNamed();

private:
    QStringList m_questions;
};

namespace {

// Set just while a reader runs. When it is null, collect hands warnings on like other messages.
QStringList *said = nullptr;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A warning taken here is not passed on, so the expected ones stay out of the test's own
    // output.
    if (said && type == QtWarningMsg)
        said->append(message);
    else if (previousHandler)
        previousHandler(type, context, message);
}

struct Reader
{
    QString file; // below the data root
    // A check that fails inside returns from this function alone. The test goes on, so the message
    // handler is still put back and the pointer cleared.
    std::function<void()> read;
};

QMap<QString, Reader> readers()
{
    return {
        {"start-up settings",
         {"Settings/maincfg.cfg",
          [] {
              QString language, style, user;
              QVERIFY(!readStartupConfig(ProgramFolders::path("Settings/maincfg.cfg"), language, style, user));
          }}},
        {"user's plug-in list",
         {"Settings/anna.cfg",
          [] { QCOMPARE(readDiscardList(ProgramFolders::path("Settings/anna.cfg")), QStringList()); }}},
        {"login passwords",
         {"Settings/logins.cfg", [] { QCOMPARE(LoginPasswords::load(), QStringList()); }}},
        {"report header",
         {"Settings/reportcfg.cfg",
          [] {
              QStringList header;
              QVERIFY(!readReportHeader(header));
          }}},
        {"dash style", {"Settings/dash.txt", [] { QCOMPARE(LineStyleFiles::readDashStyle(), 1); }}},
        {"line width", {"Settings/trait.txt", [] { QCOMPARE(LineStyleFiles::readWidth(), 1); }}},
        {"favourite calibration", {"Calib1.txt", [] { QCOMPARE(CalibShortcutFiles::readName(1), QString()); }}},
        {"style sheet",
         {"OxStyle.css", [] { QCOMPARE(startupStyleSheet("custom", styleSheetPath()), startupStyleSheet("standard", QString())); }}},
        {"calibration",
         {"Calibrations/Monitor.cal",
          [] {
              Calibration calibration;
              QString path = ProgramFolders::path("Calibrations/Monitor.cal");
              QVERIFY(!calibration.readFile(path));
          }}},
        {"translation",
         {"Translations/Optrix_fr.qm",
          [] {
              TranslationFile translator;
              QVERIFY(!translator.loadFile("Optrix_fr", ProgramFolders::path("Translations")));
          }}},
    };
}

} // namespace

void tst_DataRootFiles::initTestCase()
{
    setAskOperatorHandler([this](const OperatorQuestion &q) {
        m_questions << q.text;
        return QMessageBox::Ok;
    });
}

void tst_DataRootFiles::cleanupTestCase()
{
    // The handler captures this object, so it is taken out before the object goes.
    setAskOperatorHandler({});
}

void tst_DataRootFiles::init()
{
    m_questions.clear();
}

void tst_DataRootFiles::passedOverAndNamed_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("kind");
    for (const QString &reader : readers().keys()) {
        QTest::addRow("%s, FIFO", qPrintable(reader)) << reader << "fifo";
        QTest::addRow("%s, link to /dev/zero", qPrintable(reader)) << reader << "zero";
    }
}

void tst_DataRootFiles::passedOverAndNamed()
{
    QFETCH(QString, reader);
    QFETCH(QString, kind);
    const Reader r = readers().value(reader);
    const QString path = ProgramFolders::path(r.file);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // A file left by an earlier row would make mkfifo or the link fail, since neither replaces an
    // existing name.
    QFile::remove(path);
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link("/dev/zero", path));
    // A reader that opened the FIFO would wait in its open; the watch lets it go with an empty file.
    const std::unique_ptr<FifoWatch> watch(kind == "fifo" ? new FifoWatch(path) : nullptr);
    QStringList warnings;
    said = &warnings;
    previousHandler = qInstallMessageHandler(collect);
    r.read();
    // The old handler comes back before the pointer is cleared and before the list it refers to
    // leaves scope.
    qInstallMessageHandler(previousHandler);
    said = nullptr;
    if (watch)
        QVERIFY2(!watch->opened(), "the FIFO was opened");
    const QString name = QFileInfo(path).fileName();
    const QString told = (warnings + m_questions).join('\n');
    QVERIFY2(told.contains(name) && told.contains("not a regular file"), qPrintable(told));
    QFile::remove(path);
}

QTEST_MAIN(tst_DataRootFiles)
#include "tst_datarootfiles.moc"
