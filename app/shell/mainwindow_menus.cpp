// The main window's actions and menus: the fixed actions, the menu bar, the help, language and
// calibration menus, and what enables their entries.

#include "mainwindow.h"

#include "calibration.h"
#include "fileutils.h"
#include "programfolders.h"
#include "startup.h"
#include "config/functorsdialog.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarmultifocus.h"
#include "dockpages/toolbarwshade.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "video/videopluginloader.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

// One fixed action: its key names it in the shortcut groups and in the action map.
struct FixedAction
{
    // Looked up by exact spelling in createMenus() and UpdateUI(), and not translated, so renaming
    // a key means changing those lookups too.
    const char *key;
    // Holds the source text only. QT_TRANSLATE_NOOP marks it for the translation tools, and
    // createActions() passes it through tr(), because no translator can be relied on while static
    // tables are initialised.
    const char *text;
    const char *tip;
    // Resource path of the icon, or null for an action that shows text alone.
    const char *icon;
};

// Creation order; the five recent-document actions come after "SaveDoc".
const FixedAction fixedActionsBeforeRecent[] = {
    {"Exit", QT_TRANSLATE_NOOP("MainWindow", "Exit"), QT_TRANSLATE_NOOP("MainWindow", "Exit the application"), ":/exit.png"},
    {"About", QT_TRANSLATE_NOOP("MainWindow", "About"), QT_TRANSLATE_NOOP("MainWindow", "About"), ":/info.png"},
    {"ReadDoc", QT_TRANSLATE_NOOP("MainWindow", "Read Doc"), QT_TRANSLATE_NOOP("MainWindow", "Read Doc"), ":/fileopen.png"},
    {"GUIReadDoc", QT_TRANSLATE_NOOP("MainWindow", "GUI Read Doc"), QT_TRANSLATE_NOOP("MainWindow", "GUI Read Doc"), ":/fileopen.png"},
    {"GUIReadDXF", QT_TRANSLATE_NOOP("MainWindow", "GUI Read DXF"), QT_TRANSLATE_NOOP("MainWindow", "GUI Read DXF"), ":/fileopen.png"},
    {"GUIImportDoc", QT_TRANSLATE_NOOP("MainWindow", "GUI Import Doc"), QT_TRANSLATE_NOOP("MainWindow", "GUI Import Doc"), ":/fileopen.png"},
    {"ImportDoc", QT_TRANSLATE_NOOP("MainWindow", "Import Doc"), QT_TRANSLATE_NOOP("MainWindow", "Import Doc"), ":/fileopen.png"},
    {"SaveDoc", QT_TRANSLATE_NOOP("MainWindow", "Save Doc"), QT_TRANSLATE_NOOP("MainWindow", "Save Doc"), ":/doc.png"},
};

// The order here is the order of creation only; where an entry appears in a menu is decided by
// createMenus().
const FixedAction fixedActionsAfterRecent[] = {
    {"SaveImage", QT_TRANSLATE_NOOP("MainWindow", "Instant Image"), QT_TRANSLATE_NOOP("MainWindow", "Instant Image"), ":/image_save.png"},
    {"SaveExImage", QT_TRANSLATE_NOOP("MainWindow", "Save Image"), QT_TRANSLATE_NOOP("MainWindow", "Save Image"), ":/image_save.png"},
    {"SaveDXF", QT_TRANSLATE_NOOP("MainWindow", "Save DXF"), QT_TRANSLATE_NOOP("MainWindow", "Save DXF"), ":/image.png"},
    {"SaveExPDF", QT_TRANSLATE_NOOP("MainWindow", "Save PDF"), QT_TRANSLATE_NOOP("MainWindow", "Save PDF"), ":/pdf.png"},
    {"CSV", QT_TRANSLATE_NOOP("MainWindow", "Export CSV"), QT_TRANSLATE_NOOP("MainWindow", "Export CSV"), ":/spreadsheet.png"},
    {"XLS", QT_TRANSLATE_NOOP("MainWindow", "Export XLS"), QT_TRANSLATE_NOOP("MainWindow", "Export XLS"), ":/spreadsheet.png"},
    {"PrintExDoc", QT_TRANSLATE_NOOP("MainWindow", "Print Doc"), QT_TRANSLATE_NOOP("MainWindow", "Print Doc"), ":/fileprint.png"},
    {"DialogCalibration", QT_TRANSLATE_NOOP("MainWindow", "dialogCalibration"), QT_TRANSLATE_NOOP("MainWindow", "dialogCalibration"), ":/calibration.png"},
    {"TableView", QT_TRANSLATE_NOOP("MainWindow", "table View"), QT_TRANSLATE_NOOP("MainWindow", "table View"), ":/spreadsheet.png"},
    {"AlternateView", QT_TRANSLATE_NOOP("MainWindow", "alternate View"), QT_TRANSLATE_NOOP("MainWindow", "alternate View"), ":/vcard.png"},
    {"MM-Fullscreen", QT_TRANSLATE_NOOP("MainWindow", "MM-Fullscreen"), QT_TRANSLATE_NOOP("MainWindow", "2nd Monitor Fullscreen"), ":/visible.png"},
    {"V-Workshop", QT_TRANSLATE_NOOP("MainWindow", "V-Workshop"), QT_TRANSLATE_NOOP("MainWindow", "Virtual Workshop"), ":/vworkshop.png"},
    {"FullScale", QT_TRANSLATE_NOOP("MainWindow", "FullScale"), QT_TRANSLATE_NOOP("MainWindow", "FullScale"), ":/fullscale.png"},
    {"FitScale", QT_TRANSLATE_NOOP("MainWindow", "FitScale"), QT_TRANSLATE_NOOP("MainWindow", "FitScale"), ":/fitscale.png"},
    {"ZoomPlus", QT_TRANSLATE_NOOP("MainWindow", "Zoom+"), QT_TRANSLATE_NOOP("MainWindow", "Zoom+"), ":/zoomplus.png"},
    {"ZoomMinus", QT_TRANSLATE_NOOP("MainWindow", "Zoom-"), QT_TRANSLATE_NOOP("MainWindow", "Zoom-"), ":/zoomminus.png"},
    {"ToolBarSH", QT_TRANSLATE_NOOP("MainWindow", "ToolBar Show/Hide"), QT_TRANSLATE_NOOP("MainWindow", "ToolBar Show/Hide"), ":/visible.png"},
    {"ToolBarFloat", QT_TRANSLATE_NOOP("MainWindow", "ToolBar Float/Fixed"), QT_TRANSLATE_NOOP("MainWindow", "ToolBar Float/Fixed"), ":/attach.png"},
    {"Config", QT_TRANSLATE_NOOP("MainWindow", "Config"), QT_TRANSLATE_NOOP("MainWindow", "Configuration"), ":/settings.png"},
    {"Shortcuts", QT_TRANSLATE_NOOP("MainWindow", "Shortcuts"), QT_TRANSLATE_NOOP("MainWindow", "Shortcuts"), ":/shortcuts.png"},
    {"Functors", QT_TRANSLATE_NOOP("MainWindow", "Functors"), QT_TRANSLATE_NOOP("MainWindow", "Functors"), ":/info.png"},
    {"ToolBars", QT_TRANSLATE_NOOP("MainWindow", "ToolBars"), QT_TRANSLATE_NOOP("MainWindow", "ToolBars"), ":/info.png"},
    {"Components", QT_TRANSLATE_NOOP("MainWindow", "Video_Interfaces"), QT_TRANSLATE_NOOP("MainWindow", "Video_Interfaces"), ":/info.png"},
    {"Email", QT_TRANSLATE_NOOP("MainWindow", "eMail"), QT_TRANSLATE_NOOP("MainWindow", "eMail"), ":/bug.png"},
    {"ResetSelection", QT_TRANSLATE_NOOP("MainWindow", "Reset Selection"), QT_TRANSLATE_NOOP("MainWindow", "Reset Selection"), nullptr},
    {"Duplicate", QT_TRANSLATE_NOOP("MainWindow", "Duplicate"), QT_TRANSLATE_NOOP("MainWindow", "Duplicate"), nullptr},
    {"Template", QT_TRANSLATE_NOOP("MainWindow", "Create Template"), QT_TRANSLATE_NOOP("MainWindow", "Create Template"), nullptr},
    {"TemplateArea", QT_TRANSLATE_NOOP("MainWindow", "Create ShapeArea Template"), QT_TRANSLATE_NOOP("MainWindow", "Create ShapeArea Template"), nullptr},
    {"AsDXF", QT_TRANSLATE_NOOP("MainWindow", "ShapeArea-Template to DXF"), QT_TRANSLATE_NOOP("MainWindow", "ShapeArea-Template to DXF"), nullptr},
    {"Undelete", QT_TRANSLATE_NOOP("MainWindow", "Undelete Delete"), QT_TRANSLATE_NOOP("MainWindow", "Undelete Delete"), nullptr},
    {"ClearTools", QT_TRANSLATE_NOOP("MainWindow", "Clear Tools"), QT_TRANSLATE_NOOP("MainWindow", "Clear Tools"), nullptr},
    {"ClearConstructors", QT_TRANSLATE_NOOP("MainWindow", "Clear Constructors"), QT_TRANSLATE_NOOP("MainWindow", "Clear Constructors"), nullptr},
    {"ClearNotes", QT_TRANSLATE_NOOP("MainWindow", "Clear Notes"), QT_TRANSLATE_NOOP("MainWindow", "Clear Notes"), nullptr},
    {"SelectAll", QT_TRANSLATE_NOOP("MainWindow", "Select All"), QT_TRANSLATE_NOOP("MainWindow", "Select All"), nullptr},
    {"SelectTools", QT_TRANSLATE_NOOP("MainWindow", "Select Tools"), QT_TRANSLATE_NOOP("MainWindow", "Select Tools"), nullptr},
    {"SelectPoints", QT_TRANSLATE_NOOP("MainWindow", "Select Points"), QT_TRANSLATE_NOOP("MainWindow", "Select Points"), nullptr},
    {"SelectGenPoints", QT_TRANSLATE_NOOP("MainWindow", "Select GenPoints"), QT_TRANSLATE_NOOP("MainWindow", "Select GeneratedPoints"), nullptr},
    {"SelectNotes", QT_TRANSLATE_NOOP("MainWindow", "Select Notes"), QT_TRANSLATE_NOOP("MainWindow", "Select Notes"), nullptr},
    {"SelectMesures", QT_TRANSLATE_NOOP("MainWindow", "Select Mesures"), QT_TRANSLATE_NOOP("MainWindow", "Select Mesures"), nullptr},
    {"CreateNotes", QT_TRANSLATE_NOOP("MainWindow", "Create Notes"), QT_TRANSLATE_NOOP("MainWindow", "Create Notes"), nullptr},
    {"TextHS", QT_TRANSLATE_NOOP("MainWindow", "Show/Hide Text"), QT_TRANSLATE_NOOP("MainWindow", "Show/Hide Text"), nullptr},
};

// Menu entries of the calibration menu that are commands, not files.
enum CalibrationCommand { CalibrationRescan = 1, CalibrationDelete = 2 };

// Two addresses, as the mail program expects them, separated by ';'.
const char supportMail[] = "mailto:support@corvane.example;service@corvane.example";

} // namespace

// Builds every action of the two tables and files it in m_shortcutActions under its key, then
// makes the language actions. It has to run before createMenus(), which takes its entries from
// that map, from m_recentFileActions, from m_languageList and from the members set here.
void MainWindow::createActions()
{
    auto make = [this](const FixedAction &fixed) {
        auto *action = new QAction(tr(fixed.text), this);
        action->setStatusTip(tr(fixed.tip));
        // The selection actions have a null icon, and QString::fromLatin1 on null would only lead
        // to an empty icon path.
        if (fixed.icon)
            action->setIcon(QIcon(QString::fromLatin1(fixed.icon)));
        m_shortcutActions.insert(QString::fromLatin1(fixed.key), action);
        return action;
    };
    for (const FixedAction &fixed : fixedActionsBeforeRecent)
        make(fixed);
    // The loop variable is a reference to the pointer, so the new action lands in the member array
    // and not in a copy. Each one stays invisible until it has a document to show, and needs no
    // key because it is reached through the array.
    for (QAction *&recent : m_recentFileActions) {
        recent = new QAction(this);
        recent->setVisible(false);
    }
    for (const FixedAction &fixed : fixedActionsAfterRecent)
        make(fixed);
    m_exitAct = m_shortcutActions.value(QStringLiteral("Exit"));
    m_toolBarShowAct = m_shortcutActions.value(QStringLiteral("ToolBarSH"));
    m_toolBarFloatAct = m_shortcutActions.value(QStringLiteral("ToolBarFloat"));
    // Both DXF actions start disabled, so something else has to enable them before they can be
    // used.
    m_shortcutActions.value(QStringLiteral("SaveDXF"))->setEnabled(false);
    m_shortcutActions.value(QStringLiteral("AsDXF"))->setEnabled(false);

    // English is made by hand and kept out of m_languageList. It needs no translation file, and
    // the loop below skips any "en" it finds so the language is not offered twice.
    m_englishAct = new QAction(QStringLiteral("English"), this);
    m_englishAct->setIcon(QIcon(QStringLiteral(":/en.png")));
    m_englishAct->setData(QStringLiteral("en"));
    // The shipped languages first, then those an operator added to the data root's folder.
    m_languageList.clear();
    // Languages taken from folders already finished. The first folder that has a language wins, so
    // an added folder can bring new languages but not a second entry for a shipped one.
    QStringList earlierFolders;
    for (const QString &folder : translationFolders()) {
        QStringList kept;
        QString lastKept;
        for (const QString &code : translationLanguages(folder)) {
            const QLocale locale(code);
            // Languages are reduced to two letters: "de" becomes the locale name "de_DE" and then
            // "de", while "pt_BR" gives "pt".
            const QString two = locale.name().left(2);
            // A repeat inside one folder is caught through lastKept, which remembers only the
            // latest code kept. With "pt_BR" followed by "pt_PT", the first is kept as "pt" and
            // the second is skipped. This works for neighbours, so it relies on equal languages
            // standing next to each other in the list.
            if (two == lastKept || two == QLatin1String("en") || earlierFolders.contains(two))
                continue;
            lastKept = two;
            kept << two;
            auto *action = new QAction(locale.nativeLanguageName(), this);
            // The flag is looked for beside the translation, in the same folder and under the
            // two-letter code. Without such a picture the entry shows its name alone.
            const QString flag = folder + QLatin1Char('/') + two + QStringLiteral(".png");
            if (QFileInfo::exists(flag))
                action->setIcon(QIcon(flag));
            // languageSupport() reads this code and stores it in the settings; the visible text is
            // the language's own name and is not used as an identifier.
            action->setData(two);
            m_languageList.append(action);
        }
        // Added only once the folder is done, so while a folder is being read its codes are
        // compared with those of earlier folders and not with its own.
        earlierFolders << kept;
    }
    m_shortcutActions.value(QStringLiteral("Email"))->setEnabled(false);
}

// Assembles the menu bar from the actions made by createActions(). The submenus that are filled by
// their own update methods must exist first, because those methods return without doing anything
// when their menu pointer is null.
void MainWindow::createMenus()
{
    // A key that is not in the map yields a null action, so each name used below must match a
    // table entry exactly.
    auto act = [this](const char *key) { return m_shortcutActions.value(QString::fromLatin1(key)); };

    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_fileMenu->addAction(act("About"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("ReadDoc"));
    m_fileMenu->addAction(act("ImportDoc"));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("GUIReadDoc"));
    m_fileMenu->addAction(act("GUIImportDoc"));
    m_fileMenu->addAction(act("GUIReadDXF"));
    m_fileMenu->addSeparator();
    for (const char *key : {"SaveDoc", "SaveExImage", "SaveImage", "SaveExPDF", "PrintExDoc"})
        m_fileMenu->addAction(act(key));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(act("CSV"));
    m_fileMenu->addAction(act("XLS"));
    m_fileMenu->addSeparator();
    for (const char *key : {"TableView", "AlternateView", "MM-Fullscreen", "V-Workshop"})
        m_fileMenu->addAction(act(key));
    m_fileMenu->addSeparator();
    // The recent documents are added while still invisible. This fixes their place in the menu,
    // and making one visible later is enough to have it appear here.
    for (QAction *recent : m_recentFileActions)
        m_fileMenu->addAction(recent);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAct);

    m_videoDeviceMenu = menuBar()->addMenu(tr("Video Device"));
    fillVideoDeviceMenu();
    // Opened before the plug-ins have come: they come now, and the menu lists them.
    connect(m_videoDeviceMenu, &QMenu::aboutToShow, this, &MainWindow::ensureCameraPlugins);

    m_videoCommandMenu = menuBar()->addMenu(tr("Video Command"));
    // The same placeholder that createMenuBars() puts back when a device offers no commands.
    m_videoCommandMenu->addAction(tr("none"));

    m_calibrationMenu = menuBar()->addMenu(tr("Calibration"));
    // The menu member has to be assigned before this call, which fills it for the first time.
    calibMenuUpdate();

    m_selectionMenu = menuBar()->addMenu(tr("Selection"));
    m_selectionMenu->addAction(act("ResetSelection"));
    m_selectionMenu->addAction(act("SelectAll"));
    m_selectSubMenu = new QMenu(m_selectionMenu);
    m_selectSubMenu->setTitle(tr("Select"));
    for (const char *key : {"SelectTools", "SelectPoints", "SelectGenPoints", "SelectNotes", "SelectMesures"})
        m_selectSubMenu->addAction(act(key));
    m_selectSubMenu->addSeparator();
    for (const char *key : {"ClearTools", "ClearConstructors", "ClearNotes"})
        m_selectSubMenu->addAction(act(key));
    m_selectionMenu->addMenu(m_selectSubMenu);
    m_selectionMenu->addSeparator();
    m_selectionMenu->addAction(act("Duplicate"));
    m_selectionMenu->addSeparator();
    for (const char *key : {"Template", "TemplateArea", "AsDXF"})
        m_selectionMenu->addAction(act(key));
    m_selectionMenu->addSeparator();
    m_selectionMenu->addAction(act("Undelete"));
    m_selectionMenu->addSeparator();
    m_selectionMenu->addAction(act("TextHS"));
    m_selectionMenu->addAction(act("CreateNotes"));
    m_alignNotesMenu = new QMenu(m_selectionMenu);
    m_alignNotesMenu->setTitle(tr("Align Notes"));
    // The position in this list is the value stored with the entry, so "Reset" carries 0, "Left"
    // 1, "Right" 2, "Center" 3 and "ParentCenter" 4. doAnnotationMenu() casts that number to
    // typGroupAlignment, so reordering the list changes what the entries do.
    const char *const alignments[] = {QT_TR_NOOP("Reset"), QT_TR_NOOP("Left"), QT_TR_NOOP("Right"),
                                      QT_TR_NOOP("Center"), QT_TR_NOOP("ParentCenter")};
    // The bound is the length of the list above and has to change along with it.
    for (int i = 0; i < 5; ++i)
        m_alignNotesMenu->addAction(tr(alignments[i]))->setData(i);
    m_alignNotesMenu->addSeparator();
    // This entry is given no data on purpose of the lookup: doAnnotationMenu() then finds no
    // number and resets the centroid text.
    m_alignNotesMenu->addAction(QStringLiteral("Reset Centroid Text"));
    m_selectionMenu->addMenu(m_alignNotesMenu);

    m_displayMenu = menuBar()->addMenu(tr("Display"));
    for (const char *key : {"FullScale", "FitScale"})
        m_displayMenu->addAction(act(key));
    m_displayMenu->addSeparator();
    for (const char *key : {"ZoomPlus", "ZoomMinus"})
        m_displayMenu->addAction(act(key));
    m_displayMenu->addSeparator();
    m_displayMenu->addAction(m_toolBarShowAct);
    m_displayMenu->addAction(m_toolBarFloatAct);
    m_displayMenu->addSeparator();
    // These are the same action objects as in the File menu, not copies, so disabling "V-Workshop"
    // in UpdateUI() greys it in both places.
    for (const char *key : {"AlternateView", "MM-Fullscreen", "V-Workshop"})
        m_displayMenu->addAction(act(key));
    m_displayMenu->addSeparator();

    m_utilsMenu = menuBar()->addMenu(tr("Utils"));
    m_utilsMenu->addAction(act("Config"));
    // Made here and not from the tables, so it is absent from m_shortcutActions and is reached
    // through its member or its object name.
    m_adminPasswordAct = new QAction(tr("Administrator Password..."), this);
    m_adminPasswordAct->setObjectName(QStringLiteral("adminPasswordAction"));
    m_adminPasswordAct->setStatusTip(tr("Change the administrator password"));
    m_adminPasswordAct->setVisible(false); // until the login is settled
    connect(m_adminPasswordAct, &QAction::triggered, this, &MainWindow::changeAdminPassword);
    m_utilsMenu->addAction(m_adminPasswordAct);
    for (const char *key : {"Shortcuts", "Functors", "ToolBars", "Components"})
        m_utilsMenu->addAction(act(key));
    m_utilsMenu->addSeparator();
    m_helpMenu = new QMenu(m_utilsMenu);
    m_helpMenu->setTitle(tr("Help"));
    m_utilsMenu->addMenu(m_helpMenu);
    // Needs m_helpMenu to be set, as it is just above; it can be called again later to reread the
    // help folder.
    helpPdfMenuUpdate();
    m_utilsMenu->addSeparator();
    m_languageMenu = new QMenu(m_utilsMenu);
    m_languageMenu->setTitle(tr("Language"));
    // English comes first, followed by the found languages in the order createActions() collected
    // them.
    m_languageMenu->addAction(m_englishAct);
    m_languageMenu->addActions(m_languageList);
    m_utilsMenu->addMenu(m_languageMenu);

}

// Replaces the whole content of the video command menu with the given list. An empty list leaves
// the "none" placeholder, so the menu is never blank after this call. Before the menu exists the
// call does nothing.
void MainWindow::createMenuBars(QStringList commands)
{
    if (!m_videoCommandMenu)
        return;
    m_videoCommandMenu->clear();
    if (commands.isEmpty()) {
        m_videoCommandMenu->addAction(tr("none"));
        return;
    }
    for (const QString &command : commands) {
        // This word is a marker in the list and not a command: {"A", "SEPARATOR", "B"} gives two
        // entries with a line between them.
        if (command == QLatin1String("SEPARATOR"))
            m_videoCommandMenu->addSeparator();
        else {
            auto *action = new QAction(command, this);
            // The command is kept as data too, so it can be read back without depending on the
            // displayed text.
            action->setData(command);
            m_videoCommandMenu->addAction(action);
        }
    }
}

void MainWindow::doAnnotationMenu(QAction *action)
{
    if (!action || !m_scene)
        return;
    // By the entry's data, not its text: a translation of "Reset" must still reset.
    bool isNumber = false;
    const int value = action->data().toInt(&isNumber);
    // Two entries end here: "Reset", whose data is 0, and "Reset Centroid Text", which has no data
    // and so fails the conversion. Testing isNumber keeps the second case explicit, although
    // toInt() would return 0 for it as well.
    if (!isNumber || value == 0) {
        m_scene->setCentroidTextAlignment(GroupAlignTextsUnder);
        return;
    }
    // Values from 1 upwards reach this call; "Right", for example, arrives as
    // typGroupAlignment(2). The alignment is applied to text items by their type name.
    m_scene->setAlignment(QStringLiteral("eTextItem"), typGroupAlignment(value));
}

// Switches the menu as a whole. Like its siblings below, it ignores the second argument and does
// nothing if the menu has not been created.
void MainWindow::opUIMenuFile(bool enabled, long)
{
    if (m_fileMenu)
        m_fileMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuSelect(bool enabled, long)
{
    if (m_selectionMenu)
        m_selectionMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuDisplay(bool enabled, long)
{
    if (m_displayMenu)
        m_displayMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuUtils(bool enabled, long)
{
    if (m_utilsMenu)
        m_utilsMenu->setEnabled(enabled);
}

void MainWindow::opUIMenuCalib(bool enabled, long)
{
    if (m_calibrationMenu)
        m_calibrationMenu->setEnabled(enabled);
}

// Recomputes what is enabled from two conditions, a running video and a visible shading bar; the
// argument plays no part. It can be called repeatedly, since each run sets every entry it handles
// afresh. It expects createActions() to have run, because the looked-up actions are used without a
// null test.
void MainWindow::UpdateUI(int)
{
    if (!m_scene)
        return;
    const bool running = m_scene->videoRunning();
    // What counts is whether the bar can be seen, so a bar that exists but is hidden does not
    // block the documents.
    const bool segmenting = m_wShadeBar && m_wShadeBar->isVisible();
    auto act = [this](const char *key) { return m_shortcutActions.value(QString::fromLatin1(key)); };
    act("ReadDoc")->setEnabled(true);
    act("GUIReadDoc")->setEnabled(!running);
    act("V-Workshop")->setEnabled(!running);
    // The program's exit action is unavailable while the video runs.
    m_exitAct->setEnabled(!running);
    // Must come after the general settings above, because it overrides them. With the video
    // stopped and the bar visible, "GUIReadDoc" is first enabled and then disabled here; "ReadDoc"
    // is blocked by the bar alone and stays usable during a running video.
    if (segmenting) {
        act("ReadDoc")->setEnabled(false);
        act("GUIReadDoc")->setEnabled(false);
    }
    // Recent documents need both conditions to be clear, a stricter rule than the one for
    // "ReadDoc".
    for (QAction *recent : m_recentFileActions)
        recent->setEnabled(!segmenting && !running);
    if (m_multiFocusBar)
        m_multiFocusBar->setEnabled(!running);
}

void MainWindow::UpdateUI()
{
    UpdateUI(0);
}

// Hands the URL to the desktop's own program and reports a refusal to the operator. A local file
// is named in the message by its plain path, other URLs in full.
void MainWindow::openWithDesktop(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return;
    askOperator({QMessageBox::Warning, tr("Warning"),
                 tr("No program opens %1").arg(url.isLocalFile() ? url.toLocalFile() : url.toString()),
                 QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindow::helpPdfMenuUpdate()
{
    if (!m_helpMenu)
        return;
    m_helpMenu->clear();
    // The entry's text is the file name itself, untranslated, because helpPdfMenuApp() reads it
    // back to find the document.
    for (const QString &name : helpDocuments(helpFolder()))
        m_helpMenu->addAction(new QAction(name, this));
}

void MainWindow::helpPdfMenuApp(QAction *action)
{
    if (!action)
        return;
    // The choice is remembered in a member, so callPDFhelp() can later open the same document
    // again without a menu action.
    m_currentHelpDocument = action->text();
    callPDFhelp();
}

void MainWindow::callPDFhelp()
{
    // Only a name inside the help folder is opened.
    const QString name = QFileInfo(m_currentHelpDocument).fileName();
    // Empty before any document has been chosen, and also for a name ending in a slash, which has
    // no last component; opening would otherwise address the folder itself.
    if (name.isEmpty())
        return;
    openWithDesktop(QUrl::fromLocalFile(helpFolder() + QLatin1Char('/') + name));
}

void MainWindow::emailToSupport()
{
    openWithDesktop(QUrl(QString::fromLatin1(supportMail)));
}

void MainWindow::FunctorsApp()
{
    askOperator({QMessageBox::Warning, tr("Functors"), tr("NATIVE NAMES are used"), QMessageBox::Ok,
                 QMessageBox::NoButton});
    functorsdialog dialog(this, m_config);
    // exec() blocks until the dialog closes. The value 1 equals QDialog::Accepted, so the restart
    // notice is left out after a cancel.
    const int result = dialog.exec();
    if (result == 1)
        askOperator({QMessageBox::Warning, tr("Functors"), tr("You need to restart application to apply changes"),
                     QMessageBox::Ok, QMessageBox::NoButton});
}

void MainWindow::languageSupport(QAction *action)
{
    if (!action)
        return;
    const QString code = action->data().toString();
    // Choosing the language already stored changes nothing and shows no message.
    if (code == m_userSettings.langExt)
        return;
    // Only the setting changes here; the texts on screen stay as they are, which is why the
    // message asks for a restart.
    m_userSettings.langExt = code;
    askOperator({QMessageBox::Warning, action->text(), tr("You need to restart application to apply changes"),
                 QMessageBox::Ok, QMessageBox::NoButton});
}

// ---- calibration menu -------------------------------------------------------------------------------

void MainWindow::calibMenuUpdate()
{
    // Rebuilds the menu from the calibration folder as it is now. Files copied in or removed
    // meanwhile show up after the next call.
    if (!m_calibrationMenu)
        return;
    m_calibrationMenu->clear();
    const QStringList names = listFileNames(ProgramFolders::path(QStringLiteral("Calibrations")));
    // Added before the check for files, so that even an empty folder leaves a way to look again
    // once files have arrived.
    m_calibrationMenu->addAction(tr("Rescan"))->setData(int(CalibrationRescan));
    if (names.isEmpty())
        return;
    // Delete is offered only in modes above 2: mode 2 sees the rescan entry and the files, mode 3
    // also sees this command. calibrationAction() repeats the same limit and has to be kept in
    // step.
    if (applicationMode() > 2) {
        m_calibrationMenu->addSeparator();
        m_calibrationMenu->addAction(tr("Delete"))->setData(int(CalibrationDelete));
    }
    m_calibrationMenu->addSeparator();
    // File entries carry no data, which reads back as 0. The commands start at 1, so no file can
    // be mistaken for one.
    for (const QString &name : names)
        m_calibrationMenu->addAction(new QAction(name, this));
}

// Sorts out what was chosen in a fixed order: first the commands by their number, then the check
// entry by its translated text, and whatever remains is taken as a calibration file to load.
void MainWindow::calibrationAction(QAction *action)
{
    if (!action || !globalCalibration)
        return;
    // Commands are told apart by their data, so a file named "Delete" is only a file.
    const int command = action->data().toInt();
    if (command == CalibrationRescan) {
        calibMenuUpdate();
        return;
    }
    if (command == CalibrationDelete) {
        // The mode is tested again at the moment of use, because it may have changed since the
        // menu was built.
        if (applicationMode() > 2)
            deleteCurrentCalibrationFile();
        // The list is reread whatever the outcome, so it matches the folder whether the file was
        // deleted, kept or already gone.
        calibMenuUpdate();
        return;
    }
    if (action->text() == tr("Check")) {
        if (m_calibBar)
            m_calibBar->calibCheck();
        return;
    }
    // Reduced to the last component, so the path built below stays directly inside the calibration
    // folder.
    const QString name = QFileInfo(action->text()).fileName();
    if (name.isEmpty())
        return;
    QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/') + name;
    static_cast<void>(globalCalibration->loadCalibration(path)); // a refused file has been reported
    // The scene, the calibration bar and the window title each take over the calibration after the
    // load. The load result is discarded, so these updates run after a refused file too.
    m_scene->SceneSetCalibration();
    if (m_calibBar)
        m_calibBar->updateUI();
    adjustWindowTitle();
}

// Deletes the file belonging to the calibration in use, not one picked from the menu. The caller
// must have checked globalCalibration, which is used here without a test.
void MainWindow::deleteCurrentCalibrationFile()
{
    // The name comes from a loaded file: only its last component, inside the calibration folder.
    const QString name = QFileInfo(globalCalibration->operationName + QStringLiteral(".cal")).fileName();
    // An operationName of "lens10" gives "lens10.cal", and "old/lens10" gives the same. An empty
    // one leaves only the extension, meaning there is no named calibration to delete.
    if (name == QLatin1String(".cal"))
        return;
    const QString path = ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/') + name;
    // Nothing is asked or reported when the loaded calibration has no file in the folder.
    if (!QFileInfo::exists(path))
        return;
    const auto answer = askOperator({QMessageBox::Question, tr("Delete"),
                                     tr("Delete the calibration file %1 ?").arg(name),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    // Anything but an explicit Yes keeps the file, and No is the preselected button.
    if (answer != QMessageBox::Yes)
        return;
    // A read-only file cannot be removed on Windows, so the owner is given write permission first.
    // The result is not looked at, because a failure shows itself in the removal that follows.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // A QFile object is used instead of the static remove, since the object keeps the error text
    // for the message.
    QFile file(path);
    if (!file.remove())
        askOperator({QMessageBox::Warning, tr("Delete"),
                     tr("The calibration file %1 could not be deleted: %2").arg(name, file.errorString()),
                     QMessageBox::Ok, QMessageBox::NoButton});
}
