/*
 * Builds the tools panel and turns the operator's choices into signals for the scene, calls to the
 * host, or image processings. Item menus carry class names that leave through setSelect or
 * setMesure; processing entries carry a text key into processingMap or the row number of a
 * built-in operation. A chosen processing goes through opOpenCVSupport(), waits in
 * commonSettings() for Run if it has settings, and is executed by commonOperate(). cancelImage is
 * the picture that opCancel() puts back. Modes and detection limits live in the host, so m_host is
 * set before any menu is built.
 */
#include "toolbarprocess.h"

#include "calibshortcutfiles.h"
#include "widgora/ctkpopupwidget.h"
#include "gammaandlevels.h"
#include "histogram/imagehistogram.h"
#include "linestylefiles.h"
#include "processhost.h"
#include "widgora/qtpiemenu.h"
#include "widgora/spinslider.h"
#include "widgora/textfit.h"
#include "widgetdashstyle.h"
#include "widgetlinewidth.h"
#include "widgora/widgetpopup.h"

#include "framework/abstractbaseitem.h"
#include "tools/boxshapeitem.h"
#include "framework/commonparams.h"
#include "config/colorchooser.h"
#include "cvprocessing.h"
#include "framework/itemfactory.h"
#include "pixelext/pixelext.h"
#include "processingfactory.h"
#include "scene/mesurescene.h"
#include "views/graphicsview.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QSpinBox>
#include <QVariant>

#include <utility>

namespace {

// The handler sits in a function's static variable, so it exists from the first call on, whatever
// the order in which source files are initialised. While it is empty, askFont() opens the Qt
// dialog.
ToolBarProcess::AskFontHandler& askFontHandler()
{
    static ToolBarProcess::AskFontHandler handler;
    return handler;
}

QFont askFont(const QFont& current, QWidget* parent, bool* ok)
{
    if (askFontHandler())
        return askFontHandler()(current, parent, ok);
    return QFontDialog::getFont(ok, current, parent);
}

const QString selectText()
{
    // The word stays untranslated because it is compared with the mode carried by the actions and
    // passed to the scene as a mode name; the menus show tr("Select") instead.
    return QStringLiteral("Select");
}

// The entries show a translated text and carry the mode's name: "Select" or the item's class.
QString modeOf(const QAction* action)
{
    const QString mode = action->data().toString();
    // An action without data falls back to its visible text, which is then taken as the mode.
    return mode.isEmpty() ? action->text() : mode;
}

} // namespace

// The panel's pictures live in the static application library: registered on first use.
static void registerProcessResources()
{
    // Needs a function outside any namespace, since Q_INIT_RESOURCE declares an external symbol.
    // That is why this one is static and not in the unnamed namespace above.
    Q_INIT_RESOURCE(process);
}

void ToolBarProcess::setAskFontHandler(AskFontHandler handler)
{
    askFontHandler() = std::move(handler);
}

// The order matters in several places: the host comes first, the form before its buttons are used,
// the filter before the menus that ask shown(), and the menus before the buttons and pop-ups that
// hold them.
ToolBarProcess::ToolBarProcess(QWidget* parent, int tabIndex, QWidget* mainView, MesureScene* scene,
                               ProcessHost* host)
    : DockToolBar(tr("Tools"), parent)
    , DockPage(tabIndex, mainView, scene)
{
    m_host = givenOrOwn(host, m_ownHost);

    // A static initialiser runs once for the whole program, so a second panel does not register
    // the pictures again. The comma expression only turns the void call into a value.
    static const bool resourcesReady = (registerProcessResources(), true);
    Q_UNUSED(resourcesReady);

    // 1. Form, style.
    setupUi(this);
    setMovable(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } "));

    // 2. Pickers.
    m_lineWidthPicker = new WidgetLineWidth(this, QStringLiteral("wA"));
    m_dashStylePicker = new WidgetDashStyle(this, QStringLiteral("wB"));

    // 3. The grey table, with the runs that carry it.
    m_run = std::make_unique<ProcessingRun>(scene, m_host);

    // 5. The image server's address; shown only by the saving modes.
    labelIP->setText(tr("Wifi address: %1").arg(m_host->serverAddressText()));
    // The form's labels were placed for a smaller font; a longer address or translation grows them.
    growToText(this);

    // 6. The filter is on when the functor map has entries.
    m_functorMap = m_host->functorMap();
    // An empty map means no filter at all, and not that everything is hidden. Once the map has a
    // single entry, each name missing from it disappears from the menus.
    m_filtering = !m_functorMap.isEmpty();

    // 7.-9. Item menus. The tools and measures menus share one "Select" action.
    auto* select = new QAction(QIcon(QStringLiteral(":/cursor.png")), tr("Select"), this);
    // The data holds the untranslated word, so modeOf() gives the same mode in every language.
    select->setData(selectText());
    m_toolsMenu = buildItemMenu(toolsAvailableNoTr(), select, true);
    m_toolsMenu->setStatusTip(tr("Tools"));
    m_mesuresMenu = buildItemMenu(mesuresAvailableNoTr(), select, false);
    m_mesuresMenu->setStatusTip(tr("Mesures"));
    auto* selectNotes = new QAction(QIcon(QStringLiteral(":/cursor.png")), tr("Select"), this);
    selectNotes->setData(selectText());
    m_annotationsMenu = buildItemMenu(annotationsAvailableNoTr(), selectNotes, true);

    // 11. Layers.
    if (m_host->usePopUp() == 1) {
        m_layersMenu = new QMenu;
        // These texts are not translated because layersSupport() finds the command by comparing
        // them. Changing one here without the table there leaves an entry that sends no command.
        m_layersMenu->addAction(new QAction(QIcon(QStringLiteral(":/uparrow1.png")), QStringLiteral("LayerUp"), this));
        m_layersMenu->addAction(
            new QAction(QIcon(QStringLiteral(":/uparrow2.png")), QStringLiteral("LayerUpUp"), this));
        m_layersMenu->addAction(
            new QAction(QIcon(QStringLiteral(":/downarrow1.png")), QStringLiteral("LayerDown"), this));
        m_layersMenu->addAction(
            new QAction(QIcon(QStringLiteral(":/downarrow2.png")), QStringLiteral("LayerDownDown"), this));
        toolButtonLAYERS->setMenu(m_layersMenu);
        toolButtonLAYERS->setPopupMode(QToolButton::InstantPopup);
        toolButtonLAYERS->setToolTip(tr("Layers"));
        connect(m_layersMenu, &QMenu::triggered, this, &ToolBarProcess::layersSupport);
    } else {
        // The pie menu calls one slot for each direction, and these slots send the same command
        // numbers as layersSupport() does for the drop-down menu.
        m_layersPieMenu = new QtPieMenu(QStringLiteral("Layers"), this, "Layers Menu", 15, 75);
        m_layersPieMenu->setOuterRadius(64);
        m_layersPieMenu->insertItem(QIcon(QStringLiteral(":/uparrow1.png")), this, SLOT(PieMenuSupportUp()), -1);
        m_layersPieMenu->insertItem(QIcon(QStringLiteral(":/uparrow2.png")), this, SLOT(PieMenuSupportUpUp()), -1);
        m_layersPieMenu->insertItem(QIcon(QStringLiteral(":/downarrow1.png")), this, SLOT(PieMenuSupportDown()),
                                    -1);
        m_layersPieMenu->insertItem(QIcon(QStringLiteral(":/downarrow2.png")), this,
                                    SLOT(PieMenuSupportDownDown()), -1);
        connect(toolButtonLAYERS, &QToolButton::clicked, this, &ToolBarProcess::PieMenuSupport);
        toolButtonLAYERS->setToolTip(tr("Layers"));
        toolButtonLAYERS->setCheckable(true);
    }

    // 12. Fonts.
    m_fontMenu = new QMenu;
    auto* centroidFont = new QAction(QIcon(QStringLiteral(":/kfontview.png")), tr("FontCentroid"), this);
    // The data tells fontSupport() which font is meant: true for the centroid font, false for the
    // markers font. The visible text can therefore be translated freely.
    centroidFont->setData(true);
    m_fontMenu->addAction(centroidFont);
    auto* markersFont = new QAction(QIcon(QStringLiteral(":/fonts.png")), tr("FontMarkers"), this);
    markersFont->setData(false);
    m_fontMenu->addAction(markersFont);
    toolButtonFONT->setMenu(m_fontMenu);
    toolButtonFONT->setPopupMode(QToolButton::InstantPopup);

    // 13. Colour.
    toolButtonLAYERS->setStatusTip(tr("Layers"));
    colorChooser->setColor(m_host->defaultColor());
    colorChooser->repaint();
    colorChooser->setStatusTip(tr("ColorPicker"));

    // 14. Tool tips and the edition mode's icon.
    toolButtonLOCKER->setToolTip(tr("Lock/Unlock"));
    toolButtonFULLSCALE->setToolTip(tr("FullScale"));
    toolButtonFIT->setToolTip(tr("FitIn"));
    toolButtonEXCEL->setToolTip(tr("TableView"));
    toolButtonGRID->setToolTip(tr("Grid"));
    toolButtonDELETE->setToolTip(tr("Delete"));
    toolButtonADDMODE->setToolTip(tr("Toggle Edition Mode"));
    toolButtonVIDEOLOCK->setToolTip(tr("Lock/Unlock Video Zoom/Focus"));
    // Shows the mode the host already has. opEditionMode() changes this icon later, so both places
    // must use the same picture for the same mode.
    toolButtonADDMODE->setIcon(QIcon(m_host->toolEditionMode() == AbstractBaseItem::FinishedToolStays
                                         ? QStringLiteral(":/addMULTI.png")
                                         : QStringLiteral(":/addONE.png")));
    toolButtonCROP->setToolTip(tr("Crop"));
    toolButtonVALID->setToolTip(tr("Valid"));
    toolButtonCANCEL->setToolTip(tr("Cancel"));

    // 15. Processings: the library's filters, then the outside library's, unfiltered. The
    // built-in operations join with their commands.
    // Each entry carries its key: two keys may share a translation.
    const QMap<QString, QString>* processingNames = getProcessing_NamesRef();
    const auto addLibraries = [this, processingNames](QMenu* menu, const QString& icon, ProcessingMenu library,
                                                      QStringList (*outside)(bool), bool preview) {
        // An entry is offered only if it belongs to this menu, has a shown name and passes the
        // filter. A kind without a make function still gets its entry, but with no processing
        // behind it.
        for (const ProcessingKind& kind : processingKinds()) {
            const QString key = QString::fromLatin1(kind.key);
            const QString name = processingNames ? processingNames->value(key) : QString();
            if (kind.menu != library || name.isEmpty() || !shown(key))
                continue;
            addProcessing(menu, icon, name, key, kind.make ? kind.make() : nullptr, preview);
        }
        // Names from the outside library serve as label and key at once and are not checked
        // against the functor map.
        for (const QString& name : outside(true))
            addProcessing(menu, icon, name, name, processingXtCreate(name, this, nullptr), preview);
    };
    m_processingsMenu = new QMenu;
    addLibraries(m_processingsMenu, QStringLiteral(":/tools.png"), ProcessingMenu::ImageProcs, imageProcXtAvailable,
                 true);
    const auto processes = builtInProcesses();
    for (size_t row = 0; row < processes.size(); ++row) {
        const BuiltInProcess& process = processes[row];
        const bool show = shown(QString::fromLatin1(process.name));
        // FirstOfGroup draws its separator even when its own entry is filtered out, because later
        // entries of the group may still follow. Apart draws one only together with its entry.
        // QMenu by default merges separators that end up side by side.
        if (process.place == BuiltInPlace::FirstOfGroup || (process.place == BuiltInPlace::Apart && show))
            m_processingsMenu->addSeparator();
        if (!show)
            continue;
        auto* action = new QAction(QIcon(QString::fromLatin1(process.picture)), tr(process.name), this);
        // A number, where the processings carry a text: a processing may have a built-in's name.
        action->setData(int(row));
        m_processingsMenu->addAction(action);
    }

    // 16. Detections, likewise; their results are items, not previews.
    m_detectionsMenu = new QMenu;
    addLibraries(m_detectionsMenu, QStringLiteral(":/point.svg"), ProcessingMenu::Detections, detectionXtAvailable,
                 false);

    // 17. Connections.
    connect(m_lineWidthPicker, &WidgetLineWidth::lineWidthChanged, this, &ToolBarProcess::DolineWidthChanged);
    connect(m_dashStylePicker, &WidgetDashStyle::lineDashStyleChanged, this,
            &ToolBarProcess::DolineDashStyleChanged);
    connect(colorChooser, &ColorChooser::sendColor, this, &ToolBarProcess::firstColorChanged);
    connect(m_annotationsMenu, &QMenu::triggered, this, &ToolBarProcess::annotationSupport);
    connect(m_toolsMenu, &QMenu::triggered, this, &ToolBarProcess::maintoolSupport);
    connect(m_mesuresMenu, &QMenu::triggered, this, &ToolBarProcess::mesuresSupport);
    connect(m_fontMenu, &QMenu::triggered, this, &ToolBarProcess::fontSupport);
    // Both menus use the same slot, since a processing and a detection are found through the same
    // map and differ only in what their run returns.
    connect(m_processingsMenu, &QMenu::triggered, this, &ToolBarProcess::opOpenCVSupport);
    connect(m_detectionsMenu, &QMenu::triggered, this, &ToolBarProcess::opOpenCVSupport);
    connect(toolButtonVALID, &QToolButton::pressed, this, &ToolBarProcess::opApply);
    connect(toolButtonCANCEL, &QToolButton::pressed, this, &ToolBarProcess::opCancel);
    connect(toolButtonRUN, &QToolButton::pressed, this, &ToolBarProcess::opRun);
    connect(toolButtonLOCKER, &QToolButton::pressed, this, &ToolBarProcess::opLockUnlock);
    connect(toolButtonGRID, &QToolButton::pressed, this, &ToolBarProcess::opGrid);
    connect(toolButtonDELETE, &QToolButton::pressed, this, &ToolBarProcess::opDelete);
    connect(toolButtonEXCEL, &QToolButton::pressed, this, &ToolBarProcess::opExcel);
    // The panel accepts any widget as main view. If it is not a GraphicsView, these two buttons
    // stay unconnected.
    if (auto* view = qobject_cast<GraphicsView*>(mainView)) {
        connect(toolButtonFULLSCALE, &QToolButton::pressed, view, &GraphicsView::resetScale);
        connect(toolButtonFIT, &QToolButton::pressed, view, &GraphicsView::fitScale);
    }

    // 18.
    toolButtonAUTOCIRCLE->setMenu(m_detectionsMenu);
    toolButtonAUTOCIRCLE->setPopupMode(QToolButton::InstantPopup);
    toolButtonAUTOCIRCLE->setToolTip(tr("Detection"));
    toolButtonTRESHOLD->setMenu(m_processingsMenu);
    toolButtonTRESHOLD->setPopupMode(QToolButton::InstantPopup);
    toolButtonTRESHOLD->setToolTip(tr("Processing"));

    // 19. Item menus: drop-down menus, or pop-ups that open on hover.
    if (m_host->usePopUp() == 1) {
        toolButtonTOOLS->setMenu(m_toolsMenu);
        toolButtonTOOLS->setPopupMode(QToolButton::InstantPopup);
        toolButtonTOOLS->setStatusTip(tr("Tools"));
        toolButtonNOTES->setMenu(m_annotationsMenu);
        toolButtonNOTES->setPopupMode(QToolButton::InstantPopup);
        toolButtonNOTES->setStatusTip(tr("Annotations"));
        toolButtonMESURES->setMenu(m_mesuresMenu);
        toolButtonMESURES->setPopupMode(QToolButton::InstantPopup);
        toolButtonMESURES->setStatusTip(tr("Mesures"));
    } else {
        // Each menu is laid inside a pop-up widget of its button. The connections made above still
        // hold, because they belong to the menu and not to the way it is shown.
        m_annotationsPopup = menuPopup(toolButtonNOTES, m_annotationsMenu, 0);
        m_toolsPopup = menuPopup(toolButtonTOOLS, m_toolsMenu, 0);
        m_mesuresPopup = menuPopup(toolButtonMESURES, m_mesuresMenu, 0);
    }

    // 20. Pickers pop-up.
    m_pickersPopup = new ctkPopupWidget(toolButtonWIDGETS);
    m_pickersLayout = new QGridLayout(m_pickersPopup);
    // Adding the pickers to this layout makes the pop-up their parent. That also moves the colour
    // chooser out of the form and into the pop-up.
    m_pickersLayout->addWidget(m_lineWidthPicker, 0, 0);
    m_pickersLayout->addWidget(m_dashStylePicker, 0, 1);
    m_pickersLayout->addWidget(colorChooser, 0, 2);
    m_pickersPopup->setOrientation(Qt::Horizontal);
    m_pickersPopup->adjustSize();
    m_pickersPopup->setEffectDuration(200);
    m_pickersPopup->setAutoShow(true);
    m_pickersPopup->setAutoHide(true);

    // 22. Window commands.
    toolButtonALTERNATEVIEW->setToolTip(tr("Alternate View"));
    toolButtonTOGGLESTATE->setToolTip(tr("Bars"));
    toolButtonCROSSHAIR->setToolTip(tr("CrossHair"));
    toolButtonKEYBOARD->setToolTip(tr("Keyboard"));
    connect(toolButtonALTERNATEVIEW, &QToolButton::pressed, this, [this] { m_host->alternateView(); });
    connect(toolButtonTOGGLESTATE, &QToolButton::pressed, this, [this] { m_host->statusBarOnOff(); });
    connect(toolButtonCROSSHAIR, &QToolButton::pressed, this, &ToolBarProcess::opCrossHair);
    connect(toolButtonKEYBOARD, &QToolButton::pressed, this, &ToolBarProcess::opKeyboard);
    connect(toolButtonADDMODE, &QToolButton::pressed, this, &ToolBarProcess::opEditionMode);
    connect(toolButtonVIDEOLOCK, &QToolButton::pressed, this, &ToolBarProcess::opVideoLock);

    // 23.
    toolButtonRUN->setEnabled(false);
    toolButtonVALID->setEnabled(false);
    toolButtonCANCEL->setEnabled(false);
    labelIP->hide();

    connect(toolButtonCROP, &QToolButton::pressed, this, &ToolBarProcess::opCrop);
    // 10. Calibration shortcuts.
    for (int shortcut : {1, 2}) {
        QToolButton* button = shortcut == 2 ? toolButtonCALIB_2 : toolButtonCALIB_1;
        const QString name = CalibShortcutFiles::readName(shortcut);
        buildCalibrationMenu(shortcut, name);
        // MenuButtonPopup keeps two functions on one button: a press on the button applies the
        // calibration slot, and the arrow beside it opens the menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // A stored shortcut name is shown if there is one; otherwise the tip is "Calibration 1" or
        // "Calibration 2".
        button->setStatusTip(!name.isEmpty() ? name
                             : shortcut == 2 ? tr("Calibration 2")
                                             : tr("Calibration 1"));
    }
    connect(toolButtonCALIB_1, &QToolButton::pressed, this, &ToolBarProcess::opCALIB_1);
    connect(toolButtonCALIB_2, &QToolButton::pressed, this, &ToolBarProcess::opCALIB_2);
    buildSavingMenu();
    label_8->hide();
}

// Adds the menu entry and files the processing under its key; the panel then owns it through
// processingMap. With preview set, the images it sends while being adjusted are passed on to the
// host.
void ToolBarProcess::addProcessing(QMenu* menu, const QString& icon, const QString& name, const QString& key,
                                   cvProcessing* processing, bool preview)
{
    auto* action = new QAction(QIcon(icon), name, this);
    action->setData(key);
    menu->addAction(action);
    // A failed creation keeps its entry, which then does nothing.
    if (!processing)
        return;
    // Of two processings with one key the later is reachable.
    delete processingMap.value(key);
    // Replaces the pointer deleted just above. Without the delete the earlier object would leave
    // the map and miss the clean-up in the destructor.
    processingMap.insert(key, processing);
    if (!preview)
        return;
    // Some processings send their images from an inner object; without one the processing itself
    // is the sender.
    QObject* source = processing->getInternal();
    if (!source)
        source = processing;
    // The text form of connect looks the signal up by name at run time, which is needed here
    // because source is known only as a QObject.
    connect(source, SIGNAL(processingimage(void*, QImage*)), this, SLOT(processingPreview(void*, QImage*)));
}

// Pickers and menus are deleted by hand although some of them sit in a pop-up's layout by now. A
// QObject that is deleted leaves its parent's list of children, so the pop-ups do not delete them
// a second time.
ToolBarProcess::~ToolBarProcess()
{
    // The count reads m_histogramImage: it ends first.
    delete m_histogram;
    delete m_levelsDialog.data();
    qDeleteAll(processingMap);
    processingMap.clear();
    delete m_lineWidthPicker;
    delete m_dashStylePicker;
    delete m_layersPieMenu;
    // The pop-ups are tool windows of their buttons; the menus have no parent.
    delete m_toolsMenu;
    delete m_mesuresMenu;
    delete m_annotationsMenu;
    delete m_layersMenu;
    delete m_fontMenu;
    delete m_processingsMenu;
    delete m_detectionsMenu;
    delete m_savingMenu;
    delete m_calibMenus[0];
    delete m_calibMenus[1];
}

namespace {

// The saving modes in menu order; the row is the mode's number.
const char* const savingModeTexts[] = {
    QT_TRANSLATE_NOOP("ToolBarProcess", "Save Doc"),   QT_TRANSLATE_NOOP("ToolBarProcess", "Instant Doc"),
    QT_TRANSLATE_NOOP("ToolBarProcess", "Save Image"), QT_TRANSLATE_NOOP("ToolBarProcess", "Instant Image"),
    QT_TRANSLATE_NOOP("ToolBarProcess", "HTTP Image"), QT_TRANSLATE_NOOP("ToolBarProcess", "HTTP DocImage"),
};

} // namespace

void ToolBarProcess::buildSavingMenu()
{
    m_savingMenu = new QMenu;
    // The bound 6 is the length of savingModeTexts and is tested again in savingSupport() and
    // below. A seventh mode needs all of these places and a case in savingSupportMode().
    for (int mode = 0; mode < 6; ++mode) {
        // The separator splits the four modes that save, 0 to 3, from the two that stream over
        // HTTP, 4 and 5.
        if (mode == 4)
            m_savingMenu->addSeparator();
        QAction* action = m_savingMenu->addAction(tr(savingModeTexts[mode]));
        // addAction() makes the menu the parent of the action. It is moved to the panel, which
        // also owns the actions of the other menus.
        action->setParent(this);
        action->setData(mode);
    }
    connect(m_savingMenu, &QMenu::triggered, this, &ToolBarProcess::savingSupport);
    toolButtonSAVINGS->setMenu(m_savingMenu);
    toolButtonSAVINGS->setPopupMode(QToolButton::InstantPopup);
    toolButtonSAVINGS->setToolTip(tr("Savings Modes"));
    connect(toolButtonSAVE, &QToolButton::pressed, this, &ToolBarProcess::savingSupportMode);
    const int mode = m_host->saveMode();
    // The range test protects the table: a number the host holds from elsewhere may lie outside 0
    // to 5, and then the button simply has no tip.
    if (mode >= 0 && mode < 6)
        toolButtonSAVE->setToolTip(tr(savingModeTexts[mode]));
}

// Choosing an entry only stores the mode and renames the button's tip. Saving happens when the
// save button is pressed, in savingSupportMode().
void ToolBarProcess::savingSupport(QAction* action)
{
    bool isMode = false;
    const int mode = action->data().toInt(&isMode);
    // toInt() reports failure through isMode, so an action without a number is not mistaken for
    // mode 0.
    if (!isMode || mode < 0 || mode >= 6)
        return;
    m_host->setSaveMode(mode);
    toolButtonSAVE->setToolTip(tr(savingModeTexts[mode]));
}

void ToolBarProcess::savingSupportMode()
{
    switch (m_host->saveMode()) {
    case 0:
        m_host->saveDoc();
        break;
    case 1:
        m_host->instantSaveDoc();
        break;
    case 2:
        m_host->saveImage();
        break;
    case 3:
        m_host->instantSaveImage();
        break;
    case 4:
    case 5:
        // Both HTTP modes share one call, and the number passed on tells them apart. The address
        // label appears from now on, because the operator needs it to reach the image server.
        m_host->streamHTTP(m_host->saveMode());
        labelIP->setVisible(true);
        break;
    default:
        break;
    }
}

bool ToolBarProcess::shown(const QString& key) const
{
    if (!m_filtering)
        return true;
    const auto it = m_functorMap.constFind(key);
    // With a filter, the name must be present and carry exactly 1. A name that is missing or has
    // another value is hidden.
    return it != m_functorMap.constEnd() && it.value() == 1;
}

// Builds a menu without a parent, which the destructor deletes; the actions belong to the panel.
// The tools flag decides which of the two item libraries is asked whether it knows the class.
QMenu* ToolBarProcess::buildItemMenu(const QStringList& classNames, QAction* selectAction, bool tools)
{
    auto* menu = new QMenu;
    menu->addAction(selectAction);
    const QMap<QString, QString>* names = getTools_NamesRef();
    for (const QString& className : classNames) {
        // value() gives an empty name for an unknown class without adding it to the table, and the
        // class is then skipped.
        const QString name = names ? names->value(className) : QString();
        // Only what the item library can build is offered.
        if (name.isEmpty() || !(tools ? XBaseItemToolKnown(className) : XBaseItemMesureKnown(className)))
            continue;
        if (!shown(className))
            continue;
        // Shown by name, chosen by class: two classes may share a translation.
        auto* action = new QAction(QIcon(iconPathFor(className)), name, this);
        action->setData(className);
        menu->addAction(action);
    }
    return menu;
}

ctkPopupWidget* ToolBarProcess::menuPopup(QToolButton* button, QMenu* menu, int duration)
{
    auto* popup = new ctkPopupWidget(button);
    auto* grid = new QGridLayout(popup);
    // The layout makes the pop-up the parent of the menu, which is why the size is adjusted only
    // afterwards.
    grid->addWidget(menu, 0, 0);
    popup->setOrientation(Qt::Horizontal);
    popup->adjustSize();
    popup->setEffectDuration(duration);
    popup->setAutoShow(true);
    popup->setAutoHide(true);
    // A choice closes the pop-up, as it closes a menu.
    connect(menu, &QMenu::triggered, popup, &ctkBasePopupWidget::hidePopup);
    return popup;
}

// ---- page and video ----------------------------------------------------------------------------

void ToolBarProcess::updateUI()
{
    // Resets the three buttons to the idle state; the image, the crop frame and the chosen
    // processing are left alone.
    toolButtonRUN->setEnabled(false);
    toolButtonVALID->setEnabled(false);
    toolButtonCANCEL->setEnabled(false);
}

void ToolBarProcess::tabSelectionChanged(int index)
{
    enterOrLeave(index);
}

void ToolBarProcess::onSelectedFromTab()
{
    if (!scene())
        return;
    // Remembers the picture as it is on entering the page. opCancel() returns to this one, so
    // changes made on other pages are not undone.
    cancelImage = scene()->getUnderlayImage();
    adjustSourceImage = cancelImage;
}

void ToolBarProcess::onUnSelectedFromTab()
{
    if (!scene())
        return;
    cancelImage = scene()->getUnderlayImage();
    adjustSourceImage = cancelImage;
    // An unconfirmed crop ends with the page: its frame is removed and the image stays uncropped.
    // The scene then goes back to Select, so that no tool of this panel remains active.
    dropCropFrame();
    scene()->setMode(selectText());
    setSelect();
}

void ToolBarProcess::videoStarted(void*, cameraInfos*)
{
    // Cropping and processing work on a still picture, so both are blocked until the video stops.
    // Detections stay available.
    toolButtonCROP->setEnabled(false);
    toolButtonTRESHOLD->setEnabled(false);
}

void ToolBarProcess::videoStopped(void*)
{
    toolButtonCROP->setEnabled(true);
    toolButtonTRESHOLD->setEnabled(true);
}

// ---- tools, measures, annotations ----------------------------------------------------------------

void ToolBarProcess::maintoolSupport(QAction* action)
{
    const QString text = modeOf(action);
    // The signal carries the class name, while the status line shows its translated name. The icon
    // follows the tool and returns to the general tools picture for Select.
    emit setSelect(text, 0);
    toolButtonTOOLS->setIcon(text == selectText() ? QIcon(QStringLiteral(":/tools.png")) : QIcon(getIconFor(text)));
    m_host->showStatus(MesureScene::shownName(text));
}

void ToolBarProcess::annotationSupport(QAction* action)
{
    const QString text = modeOf(action);
    emit setSelect(text, 0);
    toolButtonNOTES->setIcon(text == selectText() ? QIcon(QStringLiteral(":/bold.png")) : QIcon(getIconFor(text)));
    m_host->showStatus(MesureScene::shownName(text));
}

void ToolBarProcess::mesuresSupport(QAction* action)
{
    const QString text = modeOf(action);
    // Select is no measure, so it sends no setMesure; only the status line changes.
    if (text != selectText())
        emit setMesure(text, 0);
    m_host->showStatus(MesureScene::shownName(text));
}

void ToolBarProcess::setSelect()
{
    // This overload without arguments sends the signal of the same name, and also resets the tool
    // and note icons, which the signal alone would leave on the last tool.
    emit setSelect(selectText(), 0);
    toolButtonTOOLS->setIcon(QIcon(QStringLiteral(":/tools.png")));
    toolButtonNOTES->setIcon(QIcon(QStringLiteral(":/bold.png")));
    m_host->showStatus(MesureScene::shownName(selectText()));
}

// ---- layers --------------------------------------------------------------------------------------

void ToolBarProcess::layersSupport(QAction* action)
{
    const QString text = action->text();
    static const char* const texts[] = {"LayerUp", "LayerUpUp", "LayerDown", "LayerDownDown"};
    // Read together with the texts by position: LayerUp sends 1, LayerUpUp 0, LayerDown 2 and
    // LayerDownDown 3. The four pie menu slots repeat these numbers.
    static const int commands[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i) {
        if (text == QLatin1String(texts[i])) {
            emit setLayerCommand(commands[i]);
            break;
        }
    }
    m_host->showStatus(text);
}

void ToolBarProcess::PieMenuSupport()
{
    if (m_layersPieMenu)
        m_layersPieMenu->popup(QCursor::pos());
    // The button is checkable, so a click leaves it pressed in. It is released here as well as in
    // the four slots, because the menu may be closed without a choice.
    toolButtonLAYERS->setChecked(false);
}

void ToolBarProcess::PieMenuSupportUp()
{
    emit setLayerCommand(1);
    toolButtonLAYERS->setChecked(false);
}

void ToolBarProcess::PieMenuSupportUpUp()
{
    emit setLayerCommand(0);
    toolButtonLAYERS->setChecked(false);
}

void ToolBarProcess::PieMenuSupportDown()
{
    emit setLayerCommand(2);
    toolButtonLAYERS->setChecked(false);
}

void ToolBarProcess::PieMenuSupportDownDown()
{
    emit setLayerCommand(3);
    toolButtonLAYERS->setChecked(false);
}

// ---- fonts, colour, line style -------------------------------------------------------------------

void ToolBarProcess::fontSupport(QAction* action)
{
    // The dialog starts from the font of the current item. With no scene or no item there is
    // nothing to start from, and no dialog opens.
    AbstractBaseItem* item = scene() ? scene()->currentItem() : nullptr;
    if (!item)
        return;
    bool ok = false;
    if (action->data().toBool()) {
        QFont font = askFont(item->font(), this, &ok);
        // A cancelled dialog leaves ok false, and the item keeps its font.
        if (ok)
            emit setToFontCentroid(font);
    } else {
        QFont font = askFont(item->font2(), this, &ok);
        if (ok)
            emit setToFontMarkers(font);
    }
}

void ToolBarProcess::firstColorChanged(QColor colour)
{
    // Stored as the default first, so the host already has the new colour when receivers of the
    // signal ask for it.
    m_host->setDefaultColor(colour);
    emit setFirstColor(colour);
}

void ToolBarProcess::DolineWidthChanged(int width)
{
    // A width that is not on offer becomes 1 before it is written or sent, so neither the file nor
    // the scene gets a value the picker could not show. Dash styles follow the same rule.
    if (!LineStyleFiles::offeredWidths().contains(width))
        width = 1;
    // A file that cannot be written leaves the choice for this session only.
    static_cast<void>(LineStyleFiles::writeWidth(width));
    emit setLineWidth(width);
}

void ToolBarProcess::DolineDashStyleChanged(int style)
{
    if (!LineStyleFiles::offeredDashStyles().contains(style))
        style = 1;
    static_cast<void>(LineStyleFiles::writeDashStyle(style));
    emit setDashStyle(style);
}

// ---- lock and commands ---------------------------------------------------------------------------

void ToolBarProcess::opLockUnlock()
{
    // Turns the lock over and tells the scene. The icon is set through setLockStateTool(), which
    // sends no signal and so can also be used just to show a state.
    m_lockFlag = !m_lockFlag;
    emit setLockedState(m_lockFlag);
    setLockStateTool(m_lockFlag);
}

void ToolBarProcess::setLockStateTool(bool locked)
{
    m_lockFlag = locked;
    toolButtonLOCKER->setIcon(QIcon(locked ? QStringLiteral(":/lock2.png") : QStringLiteral(":/lock_open2.png")));
}

void ToolBarProcess::opDelete()
{
    emit setDeleteCommand(true);
}

void ToolBarProcess::opGrid()
{
    emit setGridCommand(true);
}

void ToolBarProcess::opExcel()
{
    m_host->tableView();
}

void ToolBarProcess::opCrossHair()
{
    // The host keeps the flag as a number, so any value other than 0 counts as on and is switched
    // to 0.
    const int on = m_host->crossHair() ? 0 : 1;
    m_host->setCrossHair(on);
    if (scene()) {
        QColor colour = m_host->defaultColor();
        scene()->SetCrossHair(on != 0, colour);
    }
}

void ToolBarProcess::opKeyboard()
{
    const int mode = m_host->keyboardMode() ? 0 : 1;
    m_host->setKeyboardMode(mode);
    // The icon is picked from the new mode, and the signal goes out last, when host and button
    // already agree.
    toolButtonKEYBOARD->setIcon(QIcon(mode ? QStringLiteral(":/keyboard2.png") : QStringLiteral(":/keyboard.png")));
    emit keyboardModeToggled();
}

void ToolBarProcess::opEditionMode()
{
    const int mode = m_host->toolEditionMode() == AbstractBaseItem::FinishedToolStays
        ? AbstractBaseItem::FinishedBackToSelect
        : AbstractBaseItem::FinishedToolStays;
    m_host->setToolEditionMode(mode);
    if (mode == AbstractBaseItem::FinishedToolStays) {
        toolButtonADDMODE->setIcon(QIcon(QStringLiteral(":/addMULTI.png")));
        return;
    }
    toolButtonADDMODE->setIcon(QIcon(QStringLiteral(":/addONE.png")));
    // Switching to the mode that returns to Select also leaves the present tool at once. The other
    // direction returned above and keeps the tool.
    setSelect();
}

void ToolBarProcess::opEditionForceMode()
{
    // Sets the single-use mode whatever the mode was, where opEditionMode() would toggle it.
    m_host->setToolEditionMode(AbstractBaseItem::FinishedBackToSelect);
    toolButtonADDMODE->setIcon(QIcon(QStringLiteral(":/addONE.png")));
    setSelect();
}

void ToolBarProcess::opVideoLock()
{
    // Without an active camera there is no zoom or focus to lock, so neither the state nor the
    // icon changes.
    if (!m_host->cameraActive())
        return;
    const bool locked = m_host->toggleVideoLock();
    toolButtonVIDEOLOCK->setIcon(
        QIcon(locked ? QStringLiteral(":/videounlock.png") : QStringLiteral(":/videolock.png")));
}

// ---- slider pop-up -------------------------------------------------------------------------------

SpinSlider* ToolBarProcess::popSlider(int number) const
{
    // Numbers count from 1 as the slot names do: 1 gives the first slider, 9 the last, and 0 or 10
    // gives null.
    return number >= 1 && number <= 9 ? m_popSliders[number - 1] : nullptr;
}

void ToolBarProcess::buildSliderPopup()
{
    m_sliderPopup = new WidgetPopup(this);
    struct Setup
    {
        const char* unit;
        int minimum;
        int maximum;
        int step;
    };
    // The row order is the slider number and is shared with the values in fillSliderPopup() and
    // the defaults in ButtonChanged(). Form limits are in percent, so 101 to 111 stands for 1.01
    // to 1.11.
    const Setup setups[9] = {
        {QT_TR_NOOP("Area"), 6, 9999, 10},        {QT_TR_NOOP("Objects"), 2, 4096, 1},
        {QT_TR_NOOP("%maxForm"), 101, 111, 1},    {QT_TR_NOOP("%minForm"), 90, 99, 1},
        {QT_TR_NOOP("maxRadius"), 4, 1024, 1},    {QT_TR_NOOP("minRadius"), 2, 512, 1},
        {QT_TR_NOOP("meanSPColors"), 2, 40, 1},   {QT_TR_NOOP("meanSRColors"), 4, 80, 1},
        {QT_TR_NOOP("meanLVColors"), 1, 6, 1},
    };
    for (int i = 0; i < 9; ++i) {
        auto* slider = new SpinSlider(this);
        slider->setSliderMultiplier(1);
        slider->setStep(setups[i].step);
        slider->setMinimum(setups[i].minimum);
        slider->setMaximum(setups[i].maximum);
        slider->setUnitText(tr(setups[i].unit));
        slider->hide();
        m_popSliders[i] = slider;
    }
    for (auto& separator : m_popLines) {
        separator = new QFrame(this);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
        separator->hide();
    }
    m_grayCheck = new QCheckBox(tr("asGray"), this);
    m_grayCheck->hide();
    m_resetButton = new QToolButton(this);
    m_resetButton->setText(tr("Reset"));
    m_resetButton->hide();

    // Connected only after the ranges are set. A slider moved by its new minimum would otherwise
    // write that minimum into the host's detection limits.
    connect(m_popSliders[0], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSliderChanged);
    connect(m_popSliders[1], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider2Changed);
    connect(m_popSliders[2], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider3Changed);
    connect(m_popSliders[3], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider4Changed);
    connect(m_popSliders[4], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider5Changed);
    connect(m_popSliders[5], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider6Changed);
    connect(m_popSliders[6], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider7Changed);
    connect(m_popSliders[7], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider8Changed);
    connect(m_popSliders[8], &SpinSlider::_valueChanged, this, &ToolBarProcess::PopSlider9Changed);
    connect(m_grayCheck, &QCheckBox::stateChanged, this, &ToolBarProcess::CheckChanged);
    connect(m_resetButton, &QToolButton::clicked, this, &ToolBarProcess::ButtonChanged);

    // Sliders 7 to 9 and the fourth line are made but not offered.
    m_sliderPopup->setWidgets({m_popSliders[0], m_popSliders[1], m_popLines[0], m_popSliders[2], m_popSliders[3],
                               m_popLines[1], m_popSliders[4], m_popSliders[5], m_popLines[2], m_grayCheck,
                               m_resetButton},
                              true);
}

void ToolBarProcess::fillSliderPopup()
{
    const ProcessHost::DetectionLimits v = m_host->detectionLimits();
    // The form limits show as whole percents, truncated.
    auto percent = [](double limit) { return int(limit * 100.0); };
    // All nine values are taken before the first slider moves. A slider that reports its change
    // writes to the host, and reading the limits one by one would mix old and new ones. A form
    // limit of 1.057 shows as 105.
    const int values[9] = {v.minArea,     v.maxObjects,   percent(v.maxFormLimit),
                           percent(v.minFormLimit), v.maxRadius, v.minRadius,
                           v.meanSPColors, v.meanSRColors, v.meanLVColors};
    for (int i = 0; i < 9; ++i)
        m_popSliders[i]->spinBox->setValue(values[i]);
    m_grayCheck->setChecked(m_grayFlag);
}

void ToolBarProcess::contextMenuEvent(QContextMenuEvent* event)
{
    // The pop-up is built at the first right click and kept. Its values are read again each time,
    // since the limits may have changed elsewhere meanwhile.
    if (!m_sliderPopup)
        buildSliderPopup();
    fillSliderPopup();
    m_sliderPopup->show(event->globalPos());
    m_popSliders[0]->show();
}

namespace {

// One limit changed from the pop-up's sliders; answers the limits as the host now has them.
template <typename Field, typename Value>
ProcessHost::DetectionLimits changeLimit(ProcessHost* host, Field ProcessHost::DetectionLimits::*field, Value value)
{
    // Reads the whole set, changes the one field and writes the set back, so the other limits keep
    // the host's present values and not those the sliders showed earlier.
    ProcessHost::DetectionLimits v = host->detectionLimits();
    v.*field = value;
    host->setDetectionLimits(v);
    return v;
}

using Limits = ProcessHost::DetectionLimits;

} // namespace

void ToolBarProcess::PopSliderChanged(int value)
{
    changeLimit(m_host, &Limits::minArea, value);
}

void ToolBarProcess::PopSlider2Changed(int value)
{
    changeLimit(m_host, &Limits::maxObjects, value);
}

void ToolBarProcess::PopSlider3Changed(int value)
{
    // The slider counts percent and the limit is a factor: 105 becomes 1.05. Dividing by 100.0
    // matters, as whole-number division would give 1.
    const Limits v = changeLimit(m_host, &Limits::maxFormLimit, value / 100.0);
    // Form and radius limits are also stored in the common parameters. The slots for the other
    // limits write to the host alone.
    setCommonParams(QStringLiteral("MAXFORMLIMIT"), QVariant(v.maxFormLimit));
}

void ToolBarProcess::PopSlider4Changed(int value)
{
    const Limits v = changeLimit(m_host, &Limits::minFormLimit, value / 100.0);
    setCommonParams(QStringLiteral("MINFORMLIMIT"), QVariant(v.minFormLimit));
}

void ToolBarProcess::PopSlider5Changed(int value)
{
    changeLimit(m_host, &Limits::maxRadius, value);
    setCommonParams(QStringLiteral("MAXRADIUS"), QVariant(value));
}

void ToolBarProcess::PopSlider6Changed(int value)
{
    changeLimit(m_host, &Limits::minRadius, value);
    setCommonParams(QStringLiteral("MINRADIUS"), QVariant(value));
}

void ToolBarProcess::PopSlider7Changed(int value)
{
    changeLimit(m_host, &Limits::meanSPColors, value);
}

void ToolBarProcess::PopSlider8Changed(int value)
{
    changeLimit(m_host, &Limits::meanSRColors, value);
}

void ToolBarProcess::PopSlider9Changed(int value)
{
    changeLimit(m_host, &Limits::meanLVColors, value);
}

void ToolBarProcess::CheckChanged(int state)
{
    // Kept in the panel and not in the host; commonOperate() hands it to each run.
    m_grayFlag = state == Qt::Checked;
}

void ToolBarProcess::ButtonChanged()
{
    // Resets the host first and then the sliders. The common parameters are not touched by this
    // call; they follow through the slots of sliders 3 to 6 when their values change.
    m_host->setDetectionLimits(ProcessHost::DetectionLimits());
    m_grayFlag = false;
    // In slider order. A slider that moves writes its number back to the host, so these must agree
    // with the defaults of DetectionLimits.
    const int defaults[9] = {400, 128, 105, 95, 100, 10, 20, 40, 1};
    for (int i = 0; i < 9; ++i)
        if (m_popSliders[i])
            m_popSliders[i]->spinBox->setValue(defaults[i]);
    if (m_grayCheck)
        m_grayCheck->setChecked(false);
}

// ---- processings and detections ------------------------------------------------------------------

void ToolBarProcess::processingPreview(void* sender, QImage* image)
{
    m_host->processingStreamImage(sender, image);
}

void ToolBarProcess::opOpenCVSupport(QAction* action)
{
    const QVariant key = action->data();
    // The type of the data decides: a number is a row of the built-in operations, a text is a key
    // of processingMap. A processing named like a built-in is thus still found as a processing.
    if (key.typeId() == QMetaType::Int) {
        runBuiltIn(key.toInt());
        return;
    }
    cvProcessing* processing = processingMap.value(key.toString());
    // An entry whose processing could not be created ends here, before any button or the current
    // processing is changed.
    if (!processing)
        return;
    toolButtonRUN->setEnabled(true);
    // The settings of the previous processing are taken off the run button first, because the new
    // one is about to use the same button.
    if (m_currentProcessing)
        m_currentProcessing->UnSettings(toolButtonRUN, nullptr);
    m_currentProcessing = processing;
    // With settings the menus and the crop are blocked until the operator presses Run or Cancel.
    // Without settings the processing runs at once.
    if (processing->hasSettings()) {
        toolButtonTRESHOLD->setEnabled(false);
        toolButtonAUTOCIRCLE->setEnabled(false);
        toolButtonCROP->setEnabled(false);
        commonSettings();
    } else {
        commonOperate();
    }
}

void ToolBarProcess::commonSettings()
{
    if (!m_currentProcessing || !scene())
        return;
    // Cancel is enabled before the settings open, so the operator can return to the earlier
    // picture while only previews have been shown.
    onSetCancel(true);
    toolButtonTRESHOLD->setEnabled(false);
    toolButtonAUTOCIRCLE->setEnabled(false);
    m_run->commonSettings(*m_currentProcessing, toolButtonRUN, cancelImage);
}

// Runs the current processing and sorts the outcome: items end the tool, a picture can be
// cancelled, and anything else leaves Run ready for another try. Messages for the operator go
// through the host.
void ToolBarProcess::commonOperate()
{
    cvProcessing* processing = m_currentProcessing;
    if (!processing)
        return;
    toolButtonRUN->setEnabled(false);
    // Here the preview in the scene is already the final picture. Running again would process it
    // twice, so Run only lets go of the processing.
    if (ProcessingRun::previewIsTheResult(*processing)) {
        m_currentProcessing.clear();
        return;
    }
    const ProcessingRun::Result result = m_run->commonOperate(processing, cancelImage, m_grayFlag);
    if (result.outcome == ProcessingRun::Outcome::Items) {
        detectionDone(result.told);
        return;
    }
    if (result.outcome == ProcessingRun::Outcome::Picture) {
        // The scene has a new picture, so Cancel must offer the way back to cancelImage. Run stays
        // disabled until a processing is chosen again.
        onSetCancel(true);
        return;
    }
    // A failed run keeps its processing: Run tries it again, after the operator changed the
    // picture or the limits.
    toolButtonRUN->setEnabled(!m_currentProcessing.isNull());
    if (result.outcome == ProcessingRun::Outcome::Failed)
        m_host->tellResult(tr("%1 failed: %2").arg(shownName(processing), result.told.value_or(QString())));
    else if (result.told)
        m_host->tellResult(*result.told);
}

QString ToolBarProcess::shownName(const cvProcessing* processing) const
{
    // Searches the map by value, as the processing does not know its key. The cast is needed only
    // because the map stores pointers to non-const objects; nothing is changed through it.
    const QString key = processingMap.key(const_cast<cvProcessing*>(processing));
    const QMap<QString, QString>* names = getProcessing_NamesRef();
    // A key without a translated name is shown as it is.
    return names ? names->value(key, key) : key;
}

void ToolBarProcess::detectionDone(const std::optional<QString>& told)
{
    // Returns to Select before the message, so the new items can be picked as soon as the operator
    // has read it.
    setSelect();
    if (told)
        m_host->tellResult(*told);
}

void ToolBarProcess::opRun()
{
    if (m_currentProcessing)
        commonOperate();
    // Opens again what opOpenCVSupport() blocked, whether the run succeeded, failed or had nothing
    // to do.
    toolButtonTRESHOLD->setEnabled(true);
    toolButtonAUTOCIRCLE->setEnabled(true);
    toolButtonCROP->setEnabled(true);
}

void ToolBarProcess::opApply()
{
    if (scene() && scene()->hasItems() && m_cropFrame) {
        // The frame's outline, not its bounding rectangle: that one holds half the pen besides.
        const auto* frame = qobject_cast<const BoxShapeItem*>(m_cropFrame.data());
        const QRectF outline = frame ? frame->outlineRect() : m_cropFrame->boundingRect();
        // The outline is mapped to scene coordinates and its upright bounding rectangle is
        // cropped. A 200x100 frame turned by 90 degrees gives a box 100 wide and 200 high. This is
        // worked out before dropCropFrame(), which takes the frame away.
        const QRectF box = m_cropFrame->mapToScene(outline).boundingRect();
        // The frame goes before the crop, so it is no longer an item of the scene when the picture
        // is cut.
        dropCropFrame();
        m_run->applyCrop(box);
    }
    toolButtonVALID->setEnabled(false);
    toolButtonTRESHOLD->setEnabled(true);
    toolButtonAUTOCIRCLE->setEnabled(true);
}

void ToolBarProcess::opCancel()
{
    // An open crop frame is what gets cancelled first: only the frame goes and the picture stays.
    // Without a frame the picture is set back to cancelImage.
    if (scene() && scene()->hasItems() && m_cropFrame) {
        dropCropFrame();
        toolButtonVALID->setEnabled(false);
    } else if (scene()) {
        scene()->setUnderlayImage(&cancelImage, QPointF(0, 0));
        scene()->resetSelection();
        scene()->setMode(selectText());
    }
    toolButtonCANCEL->setEnabled(false);
    if (scene())
        scene()->setMode(selectText());
    setSelect();
    toolButtonRUN->setEnabled(false);
    toolButtonTRESHOLD->setEnabled(true);
    toolButtonAUTOCIRCLE->setEnabled(true);
    toolButtonCROP->setEnabled(true);
    // Only the reference is dropped; the processing stays in processingMap and can be chosen
    // again.
    m_currentProcessing.clear();
}

void ToolBarProcess::onSetCancel(bool enabled)
{
    // Used with true after a picture or when settings open. Besides the button it puts the scene
    // and the panel's icons back to Select, so no drawing tool stays active over the changed
    // picture.
    toolButtonCANCEL->setEnabled(enabled);
    if (scene())
        scene()->setMode(selectText());
    setSelect();
}
