/*
 * Starts the main window twice in one process on a temporary data root, first in French and then
 * in English, and compares the texts and the printed report of each start with expected ones.
 * initTestCase makes both starts through startAndLook, which leaves everything it read in the
 * members; the tests of the main window then only look at those recorded values, when no window is
 * open any more. The second start depends on the first, because the language chosen in the first
 * window's menu must reach the start-up file that the second one reads. The camera window's test
 * stands apart: it loads the plugin itself, with an empty data root of its own.
 */
#include "framework/abstractbaseitem.h"
#include "config/coresettings.h"
#include "config/numberentry.h"
#include "config/userconfig.h"
#include "dockpages/gammaandlevels.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarprocess.h"
#include "scene/globalcalibration.h"
#include "fakesettingscontext.h"
#include "framework/itemfactory.h"
#include "processingfactory.h"
#include "programfolders.h"
#include "scene/mesurescene.h"
#include "results/tableview.h"
#include "questionlog.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/oxdockwidget.h"
#include "shell/startup.h"
#include "system/systemfigures.h"
#include "videointerface.h"
#include "testfiles.h"
#include "outsidetool.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QPluginLoader>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QTest>

#include <iterator>
#include <memory>
#include <vector>

// The translations shipped in the program folder reach the windows, also when the data root is
// elsewhere (OPTRIX_HOME) and holds no translation. This program is built in a folder of its own,
// which carries the program folder's Translations as the program's does.
class tst_ShippedTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Changes OPTRIX_HOME for the rest of the run. The tests after it don't depend on the
    // variable: they read recorded members, or the start-up file by m_root's own path.
    void cameraWindowInFrench();
    // Qt finds a test's rows by its name plus _data, so two tests that share one table need a
    // forwarding slot each.
    void mainWindowInFrench_data() { shownTexts_data(); }
    void mainWindowInFrench();
    void englishAgainAtTheNextStart_data() { shownTexts_data(); }
    void englishAgainAtTheNextStart();
    void frenchOfferedAndChosenThroughTheMenu();
    void reportInTheWindowsLanguage_data();
    void reportInTheWindowsLanguage();

private:
    void shownTexts_data();
    void startAndLook(bool chooseEnglish, QHash<QString, QString> &shown, QString &report);

    // Lives as long as the test object, so the start-up file left by the first start is still
    // there for the second and for the check at the end.
    QTemporaryDir m_root;
    // The question recorder set up in initTestCase fills this list, so the recorder must be taken
    // away before the object goes.
    QList<OperatorQuestion> m_questions;
    QList<QMessageBox::StandardButton> m_answers;
    // A copy taken right after the language was chosen, because m_questions goes on collecting
    // when the window closes.
    QList<OperatorQuestion> m_restartQuestions;
    QStringList m_languageMenu;
    // The keys are the places written in shownTexts and repeated in shownTexts_data; both must be
    // changed together.
    QHash<QString, QString> m_firstStart;
    QHash<QString, QString> m_nextStart;
    // The report page as pdftotext reads it, at each start.
    QString m_firstReport;
    QString m_nextReport;
};

// What the operator reads at a few places of the main window, by place.
static QHash<QString, QString> shownTexts(MainWindow &window)
{
    QHash<QString, QString> shown;
    const QList<QAction *> menus = window.menuBar()->actions();
    const char *const menuNames[] = {"File", "Video Device", "Video Command", "Calibration", "Selection", "Display", "Utils"};
    // Menus get their names by position, and the loop stops at the shorter list. A missing last
    // menu is therefore left out, and its row later fails against an empty string.
    for (qsizetype i = 0; i < menus.size() && i < qsizetype(std::size(menuNames)); ++i)
        shown.insert(QStringLiteral("menu ") + QLatin1String(menuNames[i]), menus[i]->text());
    shown.insert(QStringLiteral("File > Save Doc"), window.shortcutAction(QStringLiteral("SaveDoc"))->text());
    shown.insert(QStringLiteral("Display > FitScale"), window.shortcutAction(QStringLiteral("FitScale"))->text());
    if (QMenu *language = qobject_cast<QMenu *>(window.englishAction()->associatedObjects().value(0)))
        shown.insert(QStringLiteral("Utils > Language"), language->title());

    shown.insert(QStringLiteral("dock page 0"), window.cameraDock()->pageTitle(0));
    shown.insert(QStringLiteral("dock page 1"), window.cameraDock()->pageTitle(1));
    ToolBarProcess *tools = window.processBar();
    // Object names are the same in every language, so they find the widget at both starts.
    // findChild gives null for an unknown name and the result is used directly, so the names must
    // match the window's.
    shown.insert(QStringLiteral("Tools page label"), tools->findChild<QLabel *>(QStringLiteral("label_3"))->text());
    shown.insert(QStringLiteral("Tools page Delete"), tools->findChild<QToolButton *>(QStringLiteral("toolButtonDELETE"))->toolTip());
    // The names the tools menu lists come from the items library, the processings' from the
    // processing library: each proves its own translation loaded.
    shown.insert(QStringLiteral("Tools page tool 6"), toolsAvailable().value(5));
    const QToolButton *processing = tools->findChild<QToolButton *>(QStringLiteral("toolButtonTRESHOLD"));
    QStringList processings;
    for (const QAction *action : processing->menu()->actions())
        processings << action->text();
    shown.insert(QStringLiteral("Tools page processings"), processings.join(QLatin1Char('|')));
    // Each of these menus must hold at least one action, since value(0) of an empty list is null.
    shown.insert(QStringLiteral("Tools page TOOL first"), tools->toolsMenu()->actions().value(0)->text());
    shown.insert(QStringLiteral("Tools page MES first"), tools->mesuresMenu()->actions().value(0)->text());
    shown.insert(QStringLiteral("Tools page B first"), tools->annotationsMenu()->actions().value(0)->text());

    ToolBarCalib *calib = window.calibBar();
    auto *units = calib->findChild<QComboBox *>(QStringLiteral("comboBoxUnit"));
    shown.insert(QStringLiteral("Calib page unit 1"), units->itemText(1));
    QStringList modes;
    for (const QAction *action : calib->calibrationMenu()->actions())
        modes << action->text();
    shown.insert(QStringLiteral("Calib page modes"), modes.join(QLatin1Char('|')));
    // A unit's name is stored in calibration files: it stays the same in every language.
    const int unitBefore = units->currentIndex();
    // Choosing another unit makes the calibration store its name, which is then read back. The
    // former unit is restored afterwards, because the report printed later is expected to name
    // Millimeter.
    units->setCurrentIndex(2);
    shown.insert(QStringLiteral("Calib page stored unit"), globalCalibration->calibrationUnitName);
    units->setCurrentIndex(unitBefore);

    // levels is given the address of luts, so luts is declared first and destroyed last.
    IPPLUTS luts;
    GammaAndLevels levels(&window, nullptr, 0, 2, 0, &luts);
    shown.insert(QStringLiteral("levels channel 0"), levels.ChannelComboBox->itemText(0));

    const QTableWidget *table = resultsTable()->tableWidget();
    for (int column : {0, 6, 7, 8})
        shown.insert(QStringLiteral("results column %1").arg(column), table->horizontalHeaderItem(column)->text());
    // The read-only ratios beside the calibration's boxes, in the boxes' notation.
    shown.insert(QStringLiteral("Calib page Unit VAL"), calib->findChild<QLineEdit *>(QStringLiteral("lineEditUnitValue"))->text());
    // The two ratios are each other's reciprocal, 1 / 0.2537 being about 3.94, and the French rows
    // expect them with a comma.
    shown.insert(QStringLiteral("Calib page UnitPX"), calib->findChild<QLineEdit *>(QStringLiteral("lineEditUnitPX"))->text());

    // The status bar after the tools menu's "Select", and after a detection that left discs out
    // for their area: the hint names the Config field as the Config dialog shows it.
    auto *status = window.findChild<QLabel *>(QStringLiteral("statusMessageLabel"));
    // The status text is read straight after the trigger, before the detection below replaces it.
    tools->toolsMenu()->actions().value(0)->trigger();
    shown.insert(QStringLiteral("status after Select"), status->text());
    // Three black discs on white: two of radius 20, about 1257 pixels each, and one of radius 5,
    // about 79. The row expects 2 kept and 1 under the minimum, so the minimum area in force has
    // to lie between those sizes.
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The block ends the painter before the picture is handed on; a QImage should not be used
        // elsewhere while a painter is still active on it.
        QPainter p(&picture);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The centres are at x 40 and 120, which leaves 40 white pixels between the discs, so they
        // count as two regions.
        for (int i = 0; i < 2; ++i)
            p.drawEllipse(QPointF(40 + i * 80, 50), 20, 20);
        p.drawEllipse(QPointF(40, 150), 5, 5);
    }
    window.scene()->setUnderlayImage(&picture, QPointF(0, 0));
    // The detection by its class name, whatever name the menu shows it by.
    for (QAction *action : tools->detectionsMenu()->actions())
        if (getProcessing_NamesInvRef()->value(action->text()) == QLatin1String("ShapeArea")) {
            // If no entry maps to ShapeArea, nothing runs and the label still holds the text after
            // Select, which makes the detection's row fail.
            action->trigger();
            break;
        }
    shown.insert(QStringLiteral("status after a detection"), status->text());
    // Built for one label and never shown. The status hint must use the same words as this label:
    // #area in English, Aire min. in French.
    coreSettings config(&window, &window.userSettings(), 3, SystemFigures::read());
    shown.insert(QStringLiteral("Config minimum area"), config.findChild<QLabel *>(QStringLiteral("labelMINAREA"))->text());

    // Qt's own texts: the system's translation of Qt.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    shown.insert(QStringLiteral("Qt Cancel"), buttons.button(QDialogButtonBox::Cancel)->text());
    return shown;
}

// Two starts as main() makes them: translators chosen by the start-up file, then the window. The
// first start finds the language fr; through its language menu the operator then chooses English
// and closes, which the next start reads.
void tst_ShippedTranslations::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Set before anything looks up a path, so that startAndLook reads the start-up file of this
    // root and not one from the account running the test.
    qputenv("OPTRIX_HOME", m_root.path().toUtf8());
    qputenv("HOME", m_root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_root.path() + QStringLiteral("/.config")).toUtf8());
    // m_answers goes in by address, so startAndLook can change the answers later without setting
    // up the recorder again.
    recordQuestions(m_questions, &m_answers);
    // Stands in for the operator at the login of both windows; it stays set until cleanupTestCase.
    MainWindow::setLoginScript([](LoginDialog *dialog) {
        dialog->identifierBox->setEditText(QStringLiteral("Tester"));
        dialog->passwordEdit->setText(QString());
        dialog->slotAcceptLogin();
    });
    QVERIFY(QDir().mkpath(m_root.path() + QStringLiteral("/Settings")));
    writeFile(m_root.path() + QStringLiteral("/Settings/maincfg.cfg"), "LANGUAGE=fr\nSTYLE=standard\n");

    // Checked before the starts, so that a missing tool is named here and not met as a wrong
    // report text in row after row.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "pdftotext is missing (scripts/setup.sh installs it)");
    startAndLook(true, m_firstStart, m_firstReport);
    // A failed QVERIFY inside startAndLook returns from that function only. Without this check the
    // second start would go on although the language may not have been switched.
    QVERIFY(!QTest::currentTestFailed());
    // No language is passed in: this start must find English in the file the first one left.
    startAndLook(false, m_nextStart, m_nextReport);
}

void tst_ShippedTranslations::cleanupTestCase()
{
    // Both handlers outlive a single window, and the question recorder works on members of this
    // object, so they are cleared before it is destroyed.
    MainWindow::setLoginScript({});
    setAskOperatorHandler({});
}

// The report page the window prints, as pdftotext reads it from the PDF.
static QString reportText(MainWindow &window, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(path);
    // What the print preview asks the window for.
    if (!QMetaObject::invokeMethod(&window, "printDocument", Q_ARG(QPrinter *, &printer)))
        return QStringLiteral("printDocument not called");
    const ToolRun reader = runTool(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {path, QStringLiteral("-")}, 30000);
    // A failure comes back as the text itself, so its reason shows in the message of the row that
    // fails.
    return reader.ok ? QString::fromUtf8(reader.output) : reader.why;
}

// Keeps the order of a program start: start-up file, translators, number notation, then the
// window, whose texts are looked up while it is built. Texts and report are read before the
// language menu is touched, so they belong to the language the window started in.
void tst_ShippedTranslations::startAndLook(bool chooseEnglish, QHash<QString, QString> &shown, QString &report)
{
    QString language = QStringLiteral("en");
    QString style;
    QString user;
    readStartupFile(ProgramFolders::path(QStringLiteral("Settings/maincfg.cfg")), language, style, user);
    // The vector owns the translators and is declared before the window, so they outlive it. A
    // destroyed QTranslator is removed from the application, so none of the French ones is left
    // when the second start begins.
    std::vector<std::unique_ptr<QTranslator>> translators = installTranslators(language);
    NumberEntry::use(language);
    MainWindow window(language, user);
    window.show();
    shown = shownTexts(window);
    // A file for each start, so that a second print that fails can't be mistaken for the first
    // page.
    report = reportText(window, m_root.filePath(chooseEnglish ? QStringLiteral("first.pdf") : QStringLiteral("next.pdf")));
    if (chooseEnglish) {
        // The menu is reached through the action it holds: the first object associated with
        // englishAction must be the language menu, otherwise the cast gives null.
        auto *menu = qobject_cast<QMenu *>(window.englishAction()->associatedObjects().value(0));
        QVERIFY(menu);
        for (const QAction *action : menu->actions())
            m_languageMenu << action->text() + QLatin1Char('=') + action->data().toString();
        // The operator picks English in the open menu with the keyboard.
        m_questions.clear();
        menu->popup(window.geometry().center());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Return triggers the menu's active entry, so the menu has to be open and the entry active
        // before the key is sent.
        menu->setActiveAction(window.englishAction());
        QTest::keyClick(menu, Qt::Key_Return);
        // Waits up to 10 seconds with events running, so a question that comes after the key press
        // has returned still counts. The list was emptied before, so exactly one question may be
        // in it.
        QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, 10000);
        m_restartQuestions = m_questions;
    }
    // The detection's items are not kept.
    m_answers = {QMessageBox::Discard};
    window.closeApp();
    // Emptied so that Discard can't answer a question of the next start.
    m_answers.clear();
}

// Each test runs the whole table and fetches the column of its own language. A place that was
// never recorded reads as an empty string and fails. The processings have no row, since
// frenchOfferedAndChosenThroughTheMenu searches their joined names.
void tst_ShippedTranslations::shownTexts_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("french");
    // Equal texts in both columns are a check too: Centimeter must stay untranslated where the
    // calibration stores it.
    const struct
    {
        const char *place;
        const char *english;
        const char *french;
    } rows[] = {
        {"menu File", "File", "Fichier"},
        {"menu Video Device", "Video Device", "Périphérique vidéo"},
        {"menu Calibration", "Calibration", "Étalonnage"},
        {"menu Selection", "Selection", "Sélection"},
        {"menu Display", "Display", "Affichage"},
        {"menu Utils", "Utils", "Utilitaires"},
        {"Utils > Language", "Language", "Langue"},
        {"File > Save Doc", "Save Doc", "Enregistrer le document"},
        {"Display > FitScale", "FitScale", "Ajuster à la fenêtre"},
        {"dock page 0", "Tools", "Outils"},
        {"dock page 1", "Calib", "Étalonnage"},
        {"Tools page label", "Tools & Mesures & Notes", "Outils & mesures & notes"},
        {"Tools page Delete", "Delete", "Supprimer"},
        {"Tools page tool 6", "CirclePItem", "Cercle (diamètre)"},
        {"results column 0", "Name", "Nom"},
        {"results column 6", "Area", "Aire"},
        {"results column 7", "Perim", "Périm"},
        {"results column 8", "Radius1", "Rayon1"},
        {"Qt Cancel", "Cancel", "Annuler"},
        {"Tools page TOOL first", "Select", "Sélectionner"},
        {"Tools page MES first", "Select", "Sélectionner"},
        {"Tools page B first", "Select", "Sélectionner"},
        {"Calib page unit 1", "Millimeter", "Millimètre"},
        {"Calib page modes", "AUTO|MANUAL", "AUTO|MANUEL"},
        {"Calib page stored unit", "Centimeter", "Centimeter"},
        {"levels channel 0", "Luminosity", "Luminosité"},
        {"Calib page Unit VAL", "0.2537", "0,2537"},
        {"Calib page UnitPX", "3.94", "3,94"},
        {"status after Select", "Select", "Sélectionner"},
        {"status after a detection", "3 regions: 2 kept, 1 under the minimum area (Config: #area)",
         "3 régions : 2 conservées, 1 sous l'aire minimale (Config : Aire min.)"},
        {"Config minimum area", "#area", "Aire min."},
    };
    // The literals are UTF-8, where a letter such as É takes two bytes; read as Latin-1 it would
    // become two characters and match nothing.
    for (const auto &row : rows)
        QTest::newRow(row.place) << QString::fromUtf8(row.place) << QString::fromUtf8(row.english)
                                 << QString::fromUtf8(row.french);
}

void tst_ShippedTranslations::mainWindowInFrench()
{
    QFETCH(QString, place);
    QFETCH(QString, french);
    QCOMPARE(m_firstStart.value(place), french);
}

// As both starts share one process, this also shows that no French name kept from the first start
// reappears in the second.
void tst_ShippedTranslations::englishAgainAtTheNextStart()
{
    QFETCH(QString, place);
    QFETCH(QString, english);
    QCOMPARE(m_nextStart.value(place), english);
}

// The language menu offers the shipped French; choosing English asks for a restart (in French,
// since the window is), and the processings' menu of both starts holds the translated names.
void tst_ShippedTranslations::frenchOfferedAndChosenThroughTheMenu()
{
    // Compares order and number as well, so another entry in the menu needs another entry here.
    QCOMPARE(m_languageMenu, (QStringList{"English=en", "français=fr"}));
    QCOMPARE(m_restartQuestions.size(), 1);
    QCOMPARE(m_restartQuestions.first().title, QStringLiteral("English"));
    QCOMPARE(m_restartQuestions.first().text, QStringLiteral("Redémarrez l'application pour appliquer les modifications"));
    QVERIFY2(m_firstStart.value(QStringLiteral("Tools page processings")).contains(QStringLiteral("Seuillage")),
             qPrintable(m_firstStart.value(QStringLiteral("Tools page processings"))));
    QVERIFY2(m_nextStart.value(QStringLiteral("Tools page processings")).contains(QStringLiteral("Threshold")),
             qPrintable(m_nextStart.value(QStringLiteral("Tools page processings"))));
    QFile startup(m_root.path() + QStringLiteral("/Settings/maincfg.cfg"));
    QVERIFY(startup.open(QIODevice::ReadOnly));
    // initTestCase wrote LANGUAGE=fr, so this line shows that the program rewrote the file. The
    // line break keeps a longer value beginning with en from matching.
    QVERIFY(startup.readAll().contains("LANGUAGE=en\n"));
}

// The report's own words (its header, the unit, the items' title) in the window's language; the
// unit as the calibration page names it.
void tst_ShippedTranslations::reportInTheWindowsLanguage_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("french");
    QTest::newRow("company") << "Company :" << "Société :";
    QTest::newRow("address") << "Address :" << "Adresse :";
    QTest::newRow("state") << "State" << "État";
    // The blank belongs to the text: a bare "for" would also be found inside longer words of the
    // French page, where the English text must be absent.
    QTest::newRow("for") << "for " << "pour ";
    QTest::newRow("from") << "from " << "depuis ";
    // The report translates the unit's name, unlike the name stored with the calibration.
    QTest::newRow("unit") << "Calibration Units Millimeter" << "Unité d'étalonnage Millimètre";
    QTest::newRow("items") << "Items" << "Éléments";
}

void tst_ShippedTranslations::reportInTheWindowsLanguage()
{
    QFETCH(QString, english);
    QFETCH(QString, french);
    QVERIFY2(m_firstReport.contains(french), qPrintable(m_firstReport));
    // Catches a page that holds the French word but still prints the English one somewhere else.
    QVERIFY2(!m_firstReport.contains(english), qPrintable(m_firstReport));
    QVERIFY2(m_nextReport.contains(english), qPrintable(m_nextReport));
}

void tst_ShippedTranslations::cameraWindowInFrench()
{
    QTemporaryDir root;
    qputenv("OPTRIX_HOME", root.path().toUtf8());
    qputenv("OPTRIX_CAPTURE", "simulated");
    // The two checks fix the starting point: the translation is in the program folder and not in
    // the data root. With a copy in the root, the test could pass without reading the shipped one.
    QVERIFY(QFile::exists(ProgramFolders::programPath(QStringLiteral("Translations/Camvex_fr.qm"))));
    QVERIFY(!QFile::exists(ProgramFolders::path(QStringLiteral("Translations/Camvex_fr.qm"))));

    FakeSettingsContext context;
    // Camvex is the one plugin listed, hence the one translator expected below.
    context.pluginList.plugins = {{"Camvex", {}}};
    UserConfig config(&context);
    // Comes before loader.instance(), so that the translation is there when the camera window
    // looks up its texts.
    config.loadPluginTranslators(QStringLiteral("fr"), QString());
    QCOMPARE(config.pluginTranslators().size(), 1);

    QPluginLoader loader(QStringLiteral(CAMVEX_PATH));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    // QPluginLoader gives access to the plugin's object but not to its plain functions. QLibrary
    // on the same path reaches the copy already loaded.
    QLibrary library(QStringLiteral(CAMVEX_PATH));
    // resolve returns an untyped pointer, so the signature written here must match the plugin's
    // function exactly; the compiler can't check it.
    auto setAskPort = reinterpret_cast<void (*)(bool (*)(QWidget *, QString &, int &))>(library.resolve("camvex_setAskPort"));
    QVERIFY(setAskPort);
    // Opens no dialog and returns false at once. It is set before the instance is made, so nothing
    // waits for an operator while the window is built.
    setAskPort([](QWidget *, QString &, int &) { return false; });
    auto *window = qobject_cast<VideoInterface *>(loader.instance());
    QVERIFY(window);
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("recordAction"))->text(), QStringLiteral("&Enregistrer la vidéo"));
    QCOMPARE(window->findChild<QToolBar *>()->windowTitle(), QStringLiteral("&Caméra"));
    // What the tool bar's entries tell under the pointer.
    const QToolBar *bar = window->findChild<QToolBar *>();
    QStringList tips;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator())
            continue;
        const QWidget *shown = bar->widgetForAction(action);
        // A widget placed in the bar, such as a combo box, carries its own tip. For a tool button,
        // or where the bar has no widget for the action, the action's tip is taken.
        const QString tip = shown && !qobject_cast<const QToolButton *>(shown) ? shown->toolTip() : action->toolTip();
        if (!tip.isEmpty())
            tips << tip;
    }
    for (const char *name : {"zoomInButton", "zoomOutButton"})
        tips << window->findChild<QWidget *>(QLatin1String(name))->toolTip();
    // contains on a string list compares whole entries, so a tip counts only when it is exactly
    // one of these texts.
    for (const char *english : {"pinCapture", "pinFilter", "Sony ZoomIn", "Sony ZoomOut", "Frequency HZ", "Zoom Speed"})
        QVERIFY2(!tips.contains(QString::fromUtf8(english)), qPrintable(tips.join(QLatin1Char('|'))));
    for (const char *french : {"Afficher la broche de capture", "Afficher le filtre", "Zoom avant Sony",
                                  "Zoom arrière Sony", "Fréquence Hz", "Vitesse du zoom", "Démarrer", "Arrêter"})
        QVERIFY2(tips.contains(QString::fromUtf8(french)), qPrintable(tips.join(QLatin1Char('|'))));
    // Destroying the loader doesn't delete the instance, so it is deleted here, while the library
    // holding its code is still loaded.
    delete window;
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_ShippedTranslations)
#include "tst_shippedtranslations.moc"
