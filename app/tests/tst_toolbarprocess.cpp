/*
 * Tests the process tool panel, first as the bare generated form and then as a live ToolBarProcess
 * working on a scene and a fake host. Before each test init() makes a new data folder, host and
 * scene; makePanel() then hands the last two to the panel as plain pointers, so they must outlive
 * it. Most tests set the host first, build the panel, trigger a slot, click or context menu, and
 * compare the signals, the host's settings and the button pictures. Dialogs are replaced by
 * handlers that cleanup() removes again.
 */
#include "framework/abstractbaseitem.h"
#include "framework/commonparams.h"
#include "config/colorchooser.h"
#include "dockpages/linestylefiles.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/widgetdashstyle.h"
#include "dockpages/widgetlinewidth.h"
#include "homefixture.h"
#include "framework/itemfactory.h"
#include "menuentries.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "widgora/spinslider.h"
#include "widgora/widgetpopup.h"
#include "widgora/ctkpopupwidget.h"
#include "widgora/qtpiemenu.h"
#include "testfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The host with a camera that may be switched on, and a count of the window commands.
class FakeProcessHost : public ProcessHost
{
public:
    // Read by opVideoLock() through cameraActive(); off by default, so a test has to switch it on
    // before the lock icon can change.
    bool camera = false;
    int tables = 0;
    // Each streamHTTP() call adds its kind, so both the number and the order of publications can
    // be compared.
    QList<int> published;
    bool cameraActive() const override { return camera; }
    void tableView() override { ++tables; }
    void streamHTTP(int kind) override { published << kind; }
};

// QIcon has no comparison operator, so icons are compared as pixels. A fixed size and format keep
// two renderings of the same picture equal.
QImage picture(const QIcon& icon)
{
    return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A fresh picture of a resource, to compare a button's icon with.
QImage pictureOf(const QString& path)
{
    return picture(QIcon(path));
}

} // namespace

class tst_ToolBarProcess : public QObject, private HomeFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form_data();
    void form();
    void formCreationOrder();
    void keepsAnObjectName();
    void menus_data();
    void menus();
    void selectActions();
    void popUpChoice_data();
    void popUpChoice();
    void choices_data();
    void choices();
    void editionModeTwice();
    void lockTwice();
    void fontNeedsASingleItem();
    void fontChoice_data();
    void fontChoice();
    void colourSwatch();
    void keyboardCrossHairVideoLock();
    void lineStyleFilesHoldTheNumber();
    void lineStyleRead_data();
    void lineStyleRead();
    void sliderSetsFormLimit();
    void formLimitsSurvive();
    void openingNeverRewritesSettings();
    void resetClearsGrey();
    void popupHoldsElevenWidgets();
    void processNames();
    void savingModes_data();
    void savingModes();

private:
    std::unique_ptr<ToolBarProcess> makePanel();

    FakeProcessHost m_host;
    std::unique_ptr<MesureScene> m_scene;
};

void tst_ToolBarProcess::initTestCase()
{
    // Runs once, before any data function, so menus_data() can already ask for the tool and
    // annotation names.
    InitToolsNames();
    createGlobalCalibration();
}

void tst_ToolBarProcess::init()
{
    newDataRoot();
    // The picker files trait.txt and dash.txt live in this folder; lineStyleFilesHoldTheNumber()
    // removes it on purpose to see a write fail.
    QDir(m_home->path()).mkpath(QStringLiteral("Settings"));
    // Assigning a fresh host clears settings, camera flag and counters in place, so &m_host stays
    // the same address for every panel.
    m_host = FakeProcessHost();
    m_scene = std::make_unique<MesureScene>();
}

void tst_ToolBarProcess::cleanup()
{
    // The handlers are static and their lambdas refer to local variables of a test, so one left
    // installed would use dead variables in the next test.
    ToolBarProcess::setAskFontHandler({});
    ColorChooser::setAskColorHandler({});
    // Panels are locals of the test functions and already gone here, so none still points at the
    // scene.
    m_scene.reset();
}

std::unique_ptr<ToolBarProcess> tst_ToolBarProcess::makePanel()
{
    return std::make_unique<ToolBarProcess>(nullptr, 0, nullptr, m_scene.get(), &m_host);
}

void tst_ToolBarProcess::form_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("icon");
    // Each row holds button name without its prefix, container, grid row, grid column and picture.
    // Numbers are kept as text so that one array type fits; an empty picture marks the two
    // calibration buttons, which carry text.
    const char* const rows[][5] = {
        {"FULLSCALE", "gridLayoutWidget", "0", "0", ":/fullscale.png"},
        {"FIT", "gridLayoutWidget", "0", "1", ":/fitin.png"},
        {"EXCEL", "gridLayoutWidget", "0", "2", ":/cal.png"},
        {"GRID", "gridLayoutWidget", "0", "3", ":/grid.png"},
        {"ALTERNATEVIEW", "gridLayoutWidget", "1", "0", ":/vcard.png"},
        {"TOGGLESTATE", "gridLayoutWidget", "1", "1", ":/videodisplay.png"},
        {"KEYBOARD", "gridLayoutWidget", "1", "2", ":/keyboard.png"},
        {"CROSSHAIR", "gridLayoutWidget", "1", "3", ":/cross.png"},
        {"TOOLS", "gridLayoutWidget_3", "0", "0", ":/tools.png"},
        {"MESURES", "gridLayoutWidget_3", "0", "1", ":/mesures.png"},
        {"NOTES", "gridLayoutWidget_3", "0", "2", ":/bold.png"},
        {"DELETE", "gridLayoutWidget_3", "0", "3", ":/cancel.png"},
        {"VIDEOLOCK", "gridLayoutWidget_4", "0", "0", ":/videolock.png"},
        {"ADDMODE", "gridLayoutWidget_4", "0", "1", ":/addONE.png"},
        {"WIDGETS", "gridLayoutWidget_5", "0", "0", ":/settings.png"},
        {"FONT", "gridLayoutWidget_5", "0", "1", ":/kfontview.png"},
        {"LAYERS", "gridLayoutWidget_5", "0", "2", ":/uparrow1.png"},
        {"LOCKER", "gridLayoutWidget_5", "0", "3", ":/lock_open2.png"},
        {"AUTOCIRCLE", "gridLayoutWidget_2", "0", "0", ":/colormodel.png"},
        {"TRESHOLD", "gridLayoutWidget_2", "0", "1", ":/Image_processing.png"},
        {"CROP", "gridLayoutWidget_2", "0", "2", ":/crop.png"},
        {"RUN", "gridLayoutWidget_2", "1", "0", ":/utilities_2.png"},
        {"CANCEL", "gridLayoutWidget_2", "1", "1", ":/cancel.png"},
        {"VALID", "gridLayoutWidget_2", "1", "2", ":/valid.png"},
        {"SAVINGS", "gridLayoutWidget_6", "0", "0", ":/snapshot.png"},
        {"SAVE", "gridLayoutWidget_6", "0", "1", ":/Camera.png"},
        {"CALIB_1", "gridLayoutWidget_7", "0", "0", ""},
        {"CALIB_2", "gridLayoutWidget_7", "0", "1", ""},
    };
    for (const auto& r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]) << QByteArray(r[2]).toInt()
                            << QByteArray(r[3]).toInt() << QString::fromLatin1(r[4]);
}

// The form as generated, on a plain widget: no panel code changed it yet.
void tst_ToolBarProcess::form()
{
    QFETCH(QString, button);
    QFETCH(QString, container);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, icon);
    // The temporary panel is destroyed at once; what it registered has to stay, since the form
    // below loads its icons without a panel.
    makePanel(); // registers the pictures
    QWidget page;
    Ui_Process ui;
    ui.setupUi(&page);
    QCOMPARE(page.objectName(), QStringLiteral("Process"));
    QCOMPARE(page.size(), QSize(240, 691));
    QCOMPARE(page.minimumSize(), QSize(240, 580));
    QCOMPARE(page.baseSize(), QSize(240, 580));
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));

    auto* tool = page.findChild<QToolButton*>(QStringLiteral("toolButton") + button);
    QVERIFY(tool);
    QWidget* box = page.findChild<QWidget*>(container);
    // The button must be a child of the container itself, because its place is then looked up in
    // that container's layout.
    QCOMPARE(tool->parentWidget(), box);
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    // The start values match no real cell, so a button missing from the grid fails the comparison
    // instead of passing as row 0, column 0.
    int r = -1, c = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(tool), &r, &c, &rs, &cs);
    QCOMPARE(QList<int>({r, c, rs, cs}), QList<int>({row, column, 1, 1}));
    QCOMPARE(tool->iconSize(), QSize(48, 48));
    if (icon.isEmpty()) {
        QVERIFY(tool->icon().isNull());
        // Only CALIB_1 and CALIB_2 reach this branch: text M1 or M2, bold, with the colour coming
        // from a style sheet.
        QCOMPARE(tool->text(), button == QLatin1String("CALIB_1") ? QStringLiteral("M1") : QStringLiteral("M2"));
        QCOMPARE(tool->minimumSize(), QSize(48, 48));
        QVERIFY(tool->font().bold());
        QVERIFY(!tool->autoFillBackground());
        QCOMPARE(tool->styleSheet(), button == QLatin1String("CALIB_1")
                                         ? QStringLiteral("background-color:rgb(170, 0, 255)")
                                         : QStringLiteral("background-color:rgb(0, 170, 0)\n"));
    } else {
        QCOMPARE(tool->text(), QStringLiteral("..."));
        QCOMPARE(picture(tool->icon()), pictureOf(icon));
    }
    // TRESHOLD is the one button whose menu opens on press in the bare form; the panel later
    // changes others, as popUpChoice() checks for TOOLS.
    QCOMPARE(tool->popupMode(), button == QLatin1String("TRESHOLD") ? QToolButton::InstantPopup
                                                                    : QToolButton::DelayedPopup);
}

void tst_ToolBarProcess::formCreationOrder()
{
    QWidget page;
    Ui_Process ui;
    ui.setupUi(&page);
    QStringList names;
    for (QWidget* child : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        names << child->objectName();
    // Child order is creation order, and later siblings lie above earlier ones. It matters where
    // they overlap: labelIP (y 590, x 10 to 230) crosses colorChooser (y 570 to 607, x from 190)
    // and lies on top.
    QCOMPARE(names, (QStringList{"gridLayoutWidget", "gridLayoutWidget_2", "gridLayoutWidget_3", "label_4", "label_3",
                                 "label_5", "gridLayoutWidget_4", "gridLayoutWidget_5", "colorChooser", "line",
                                 "line_2", "line_3", "line_4", "label_6", "gridLayoutWidget_6", "labelIP", "line_6",
                                 "label_8", "gridLayoutWidget_7"}));
    // Expected place of one widget; text stays null for containers and lines, and is read only for
    // labels.
    struct Placed
    {
        const char* name;
        QRect geometry;
        const char* text;
    };
    const Placed placed[] = {
        {"gridLayoutWidget", {0, 10, 243, 117}, nullptr},
        {"gridLayoutWidget_2", {20, 380, 195, 117}, nullptr},
        {"gridLayoutWidget_3", {0, 150, 243, 61}, nullptr},
        {"gridLayoutWidget_4", {60, 240, 121, 56}, nullptr},
        {"gridLayoutWidget_5", {0, 300, 243, 56}, nullptr},
        {"gridLayoutWidget_6", {60, 530, 121, 56}, nullptr},
        {"gridLayoutWidget_7", {60, 630, 121, 56}, nullptr},
        {"label_3", {10, 130, 221, 21}, "Tools & Mesures & Notes"},
        {"label_5", {10, 220, 221, 21}, "Settings & Fonts & Layers"},
        {"label_4", {10, 360, 221, 21}, "Crop & Analysis"},
        {"label_6", {10, 510, 221, 21}, "Savings..."},
        {"labelIP", {10, 590, 221, 16}, "IP"},
        {"label_8", {10, 610, 221, 21}, "Calibration Shortcuts..."},
        {"line_3", {0, 120, 241, 16}, nullptr},
        {"line", {0, 210, 241, 16}, nullptr},
        {"line_2", {0, 350, 241, 16}, nullptr},
        {"line_4", {0, 500, 241, 16}, nullptr},
        {"line_6", {0, 600, 241, 16}, nullptr},
        {"colorChooser", {190, 570, 38, 38}, "color"},
    };
    for (const Placed& p : placed) {
        QWidget* widget = page.findChild<QWidget*>(QString::fromLatin1(p.name));
        QVERIFY2(widget, p.name);
        QCOMPARE(widget->geometry(), p.geometry);
        // QLabel derives from QFrame, so the label test must come first; the other way round every
        // label would be checked as a horizontal line.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), QString::fromLatin1(p.text));
            // The colour swatch passes the label cast as well, but its alignment is not part of
            // what the form promises here.
            if (qstrcmp(p.name, "colorChooser") != 0)
                QCOMPARE(label->alignment(), Qt::AlignCenter);
        } else if (auto* frame = qobject_cast<QFrame*>(widget)) {
            QCOMPARE(frame->frameShape(), QFrame::HLine);
            QCOMPARE(frame->frameShadow(), QFrame::Sunken);
        }
    }
    QCOMPARE(ui.colorChooser->minimumSize(), QSize(38, 38));
    QCOMPARE(ui.colorChooser->maximumSize(), QSize(48, 48));
    // The lowest edge stays inside the page.
    QCOMPARE(ui.gridLayoutWidget_7->geometry().bottom() + 1, 686);
}

void tst_ToolBarProcess::keepsAnObjectName()
{
    QWidget page;
    page.setObjectName(QStringLiteral("mine"));
    Ui_Process ui;
    // setupUi() names the page "Process" only if it has no name yet; form() covers the unnamed
    // case.
    ui.setupUi(&page);
    QCOMPARE(page.objectName(), QStringLiteral("mine"));
}

void tst_ToolBarProcess::menus_data()
{
    QTest::addColumn<QMap<QString, int>>("functors");
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<QStringList>("annotations");
    // Expected lists are built from the same name lists as the menus, keeping only names the item
    // factory knows, so a new tool needs no change here. "Select" always leads.
    QStringList everyTool{QStringLiteral("Select")};
    for (const QString& name : toolsAvailable())
        if (XBaseItemToolKnown(name))
            everyTool << name;
    QStringList everyNote{QStringLiteral("Select")};
    for (const QString& name : annotationsAvailable())
        if (XBaseItemToolKnown(name))
            everyNote << name;
    // An empty map means no filter. As soon as the map has one entry, only names with the value 1
    // are shown: 0, 2 and absence all hide a tool.
    QTest::newRow("empty map shows all") << QMap<QString, int>() << everyTool << everyNote;
    QTest::newRow("LineItem 1 alone") << QMap<QString, int>{{"LineItem", 1}} << QStringList{"Select", "LineItem"}
                                      << QStringList{"Select"};
    QTest::newRow("LineItem 0") << QMap<QString, int>{{"LineItem", 0}} << QStringList{"Select"}
                                << QStringList{"Select"};
    QTest::newRow("LineItem 2") << QMap<QString, int>{{"LineItem", 2}} << QStringList{"Select"}
                                << QStringList{"Select"};
    // The key is no drawing tool, yet it makes the map non-empty, so every tool disappears and
    // only "Select" is left.
    QTest::newRow("a processing key alone") << QMap<QString, int>{{"Threshold", 1}} << QStringList{"Select"}
                                            << QStringList{"Select"};
    // The map is written with PointItem first, but the menu must show LineItem first.
    QTest::newRow("two shown, order kept")
        << QMap<QString, int>{{"PointItem", 1}, {"LineItem", 1}, {"CircleItem", 0}}
        << QStringList{"Select", "LineItem", "PointItem"} << QStringList{"Select"};
}

void tst_ToolBarProcess::menus()
{
    using FunctorMap = QMap<QString, int>;
    // The alias is needed because QFETCH is a macro, and the comma in QMap<QString, int> would
    // split its argument in two.
    QFETCH(FunctorMap, functors);
    QFETCH(QStringList, tools);
    QFETCH(QStringList, annotations);
    // Set before the panel is built, since the menus are read right after construction with no
    // refresh in between.
    m_host.setFunctorMap(functors);
    auto panel = makePanel();
    QCOMPARE(texts(panel->toolsMenu()), tools);
    QCOMPARE(texts(panel->annotationsMenu()), annotations);
    // The measures menu offers only what the measure factory builds.
    for (const QString& name : texts(panel->mesuresMenu()).mid(1))
        QVERIFY(XBaseItemMesureKnown(name));
    QCOMPARE(texts(panel->mesuresMenu()).first(), QStringLiteral("Select"));
}

void tst_ToolBarProcess::selectActions()
{
    auto panel = makePanel();
    QVERIFY(texts(panel->toolsMenu()).size() > 1);
    QCOMPARE(texts(panel->toolsMenu()).at(1), QStringLiteral("LineItem"));
    // Tools and measures share one and the same Select action, compared here by pointer, while
    // annotations have their own. A handler that tells actions apart by pointer depends on this.
    QAction* toolsSelect = panel->toolsMenu()->actions().first();
    QCOMPARE(panel->mesuresMenu()->actions().first(), toolsSelect);
    QVERIFY(panel->annotationsMenu()->actions().first() != toolsSelect);
    QCOMPARE(panel->annotationsMenu()->actions().first()->text(), QStringLiteral("Select"));
    QCOMPARE(picture(panel->toolsMenu()->actions().at(1)->icon()), picture(QIcon(getIconFor("LineItem"))));
}

void tst_ToolBarProcess::popUpChoice_data()
{
    QTest::addColumn<int>("usePopUp");
    QTest::newRow("drop-down menus") << 1;
    QTest::newRow("pop-ups and pie") << 0;
    // Only the exact value 1 chooses drop-down menus; 2 must behave like 0.
    QTest::newRow("any other value") << 2;
}

void tst_ToolBarProcess::popUpChoice()
{
    QFETCH(int, usePopUp);
    m_host.setUsePopUp(usePopUp);
    auto panel = makePanel();
    const bool menus = usePopUp == 1;
    // Each line compares "is missing" with menus: with 1 the pie menu and pop-ups must not exist,
    // with any other value they must.
    QCOMPARE(panel->layersPieMenu() == nullptr, menus);
    QCOMPARE(panel->toolsPopup() == nullptr, menus);
    QCOMPARE(panel->annotationsPopup() == nullptr, menus);
    QCOMPARE(panel->mesuresPopup() == nullptr, menus);
    QCOMPARE(panel->toolButtonLAYERS->isCheckable(), !menus);
    // In pop-up mode the button has no menu of its own, although toolsMenu() still exists and sits
    // inside the pop-up, as checked below.
    QCOMPARE(panel->toolButtonTOOLS->menu(), menus ? panel->toolsMenu() : nullptr);
    QCOMPARE(panel->toolButtonNOTES->menu(), menus ? panel->annotationsMenu() : nullptr);
    QCOMPARE(panel->toolButtonMESURES->menu(), menus ? panel->mesuresMenu() : nullptr);
    if (menus) {
        QCOMPARE(texts(panel->layersMenu()), (QStringList{"LayerUp", "LayerUpUp", "LayerDown", "LayerDownDown"}));
        QCOMPARE(panel->toolButtonTOOLS->popupMode(), QToolButton::InstantPopup);
    } else {
        // Exactly one of layersMenu() and layersPieMenu() exists, so callers have to test for null
        // before using either.
        QCOMPARE(panel->layersMenu(), nullptr);
        QCOMPARE(panel->layersPieMenu()->objectName(), QStringLiteral("Layers Menu"));
        QCOMPARE(panel->layersPieMenu()->outerRadius(), 64u);
        QCOMPARE(panel->layersPieMenu()->count(), 4);
        QCOMPARE(panel->toolsPopup()->effectDuration(), 0);
        QCOMPARE(panel->toolsPopup()->orientation(), Qt::Horizontal);
        QVERIFY(panel->toolsPopup()->autoShow() && panel->toolsPopup()->autoHide());
        QCOMPARE(panel->toolsPopup()->layout()->itemAt(0)->widget(), panel->toolsMenu());
    }
    // From here on the checks hold for both modes: the pickers pop-up is built regardless of
    // usePopUp.
    QCOMPARE(panel->pickersPopup()->effectDuration(), 200);
    auto* grid = qobject_cast<QGridLayout*>(panel->pickersPopup()->layout());
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), panel->lineWidthPicker());
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), panel->dashStylePicker());
    // The panel moves the swatch out of its place on the form into this grid, next to the width
    // and dash pickers.
    QCOMPARE(grid->itemAtPosition(0, 2)->widget(), panel->colorChooser);
    QVERIFY(!panel->toolButtonRUN->isEnabled());
    QVERIFY(!panel->toolButtonVALID->isEnabled());
    QVERIFY(!panel->toolButtonCANCEL->isEnabled());
    // The address label stays hidden until something is published; savingModes() shows when it
    // appears.
    QVERIFY(panel->labelIP->isHidden());
}

void tst_ToolBarProcess::choices_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("mesure");
    QTest::addColumn<int>("layer");
    QTest::addColumn<QString>("toolsIcon");
    QTest::addColumn<QString>("notesIcon");
    // A null string means that the signal must not be emitted at all; for the layer column -1 says
    // the same.
    const QString none;
    const QString line = getIconFor(QStringLiteral("LineItem")).isNull() ? none : QStringLiteral("LineItem");
    QTest::newRow("tool") << QByteArray("maintoolSupport") << "LineItem" << "LineItem" << none << -1 << "LineItem"
                          << ":/bold.png";
    QTest::newRow("tools Select") << QByteArray("maintoolSupport") << "Select" << "Select" << none << -1
                                  << ":/tools.png" << ":/bold.png";
    QTest::newRow("annotation") << QByteArray("annotationSupport") << "CircleItem" << "CircleItem" << none << -1
                                << ":/tools.png" << "CircleItem";
    QTest::newRow("measure") << QByteArray("mesuresSupport") << "Distance" << none << "Distance" << -1
                             << ":/tools.png" << ":/bold.png";
    // Select from the measures menu emits nothing, unlike Select from the tools menu, which sends
    // setSelect("Select", 0).
    QTest::newRow("measures Select") << QByteArray("mesuresSupport") << "Select" << none << none << -1
                                     << ":/tools.png" << ":/bold.png";
    // The layer codes are LayerUpUp 0, LayerUp 1, LayerDown 2 and LayerDownDown 3, which is not
    // the menu's order: there LayerUp comes first.
    QTest::newRow("LayerUp") << QByteArray("layersSupport") << "LayerUp" << none << none << 1 << ":/tools.png"
                             << ":/bold.png";
    QTest::newRow("LayerUpUp") << QByteArray("layersSupport") << "LayerUpUp" << none << none << 0 << ":/tools.png"
                               << ":/bold.png";
    QTest::newRow("LayerDown") << QByteArray("layersSupport") << "LayerDown" << none << none << 2 << ":/tools.png"
                               << ":/bold.png";
    QTest::newRow("LayerDownDown") << QByteArray("layersSupport") << "LayerDownDown" << none << none << 3
                                   << ":/tools.png" << ":/bold.png";
    // The text is matched with its case, so "Layerup" is no command; it still shows up in the
    // host's status.
    QTest::newRow("other layer text") << QByteArray("layersSupport") << "Layerup" << none << none << -1
                                      << ":/tools.png" << ":/bold.png";
}

void tst_ToolBarProcess::choices()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, mesure);
    QFETCH(int, layer);
    QFETCH(QString, toolsIcon);
    QFETCH(QString, notesIcon);
    auto panel = makePanel();
    // Start from a tool so that a change of the icons shows.
    QAction start(QStringLiteral("PointItem"));
    // Called by name through the meta-object, so these functions must stay slots and keep a
    // QAction* parameter; a renamed one fails at run time, not when compiling.
    QMetaObject::invokeMethod(panel.get(), "maintoolSupport", Q_ARG(QAction*, &start));
    QMetaObject::invokeMethod(panel.get(), "annotationSupport", Q_ARG(QAction*, &start));
    // Runs before the spies are created, so nothing emitted while preparing the panel is counted
    // below.
    QMetaObject::invokeMethod(panel.get(), "setSelect");
    // setSelect is overloaded, and qOverload picks the signal with a name and a number.
    QSignalSpy selects(panel.get(), qOverload<QString, int>(&ToolBarProcess::setSelect));
    QSignalSpy mesures(panel.get(), &ToolBarProcess::setMesure);
    QSignalSpy layers(panel.get(), &ToolBarProcess::setLayerCommand);
    QAction action(text);
    QVERIFY(QMetaObject::invokeMethod(panel.get(), slot.constData(), Q_ARG(QAction*, &action)));
    QCOMPARE(selects.count(), selected.isEmpty() ? 0 : 1);
    if (!selected.isEmpty())
        QCOMPARE(selects.first(), (QList<QVariant>{selected, 0}));
    QCOMPARE(mesures.count(), mesure.isEmpty() ? 0 : 1);
    if (!mesure.isEmpty())
        QCOMPARE(mesures.first(), (QList<QVariant>{mesure, 0}));
    QCOMPARE(layers.count(), layer < 0 ? 0 : 1);
    if (layer >= 0)
        QCOMPARE(layers.first().at(0).toInt(), layer);
    // The status is the plain action text in every row, even where no signal is sent.
    QCOMPARE(m_host.status(), text);
    // Expected icons are given either as a resource path, starting with a colon, or as an item
    // name to be looked up with getIconFor().
    auto iconOf = [](const QString& name) {
        return name.startsWith(QLatin1Char(':')) ? pictureOf(name) : picture(QIcon(getIconFor(name)));
    };
    QCOMPARE(picture(panel->toolButtonTOOLS->icon()), iconOf(toolsIcon));
    QCOMPARE(picture(panel->toolButtonNOTES->icon()), iconOf(notesIcon));
}

void tst_ToolBarProcess::editionModeTwice()
{
    auto panel = makePanel();
    // A new host starts in mode 3, and each call switches between 3 and 1. Only the way back to 3
    // also selects the pointer, hence no setSelect after the first call and one after the second.
    QCOMPARE(m_host.toolEditionMode(), 3);
    QSignalSpy selects(panel.get(), qOverload<QString, int>(&ToolBarProcess::setSelect));
    panel->opEditionMode();
    QCOMPARE(m_host.toolEditionMode(), 1);
    QCOMPARE(selects.count(), 0);
    QCOMPARE(picture(panel->toolButtonADDMODE->icon()), pictureOf(":/addMULTI.png"));
    panel->opEditionMode();
    QCOMPARE(m_host.toolEditionMode(), 3);
    QCOMPARE(selects.count(), 1);
    QCOMPARE(selects.first(), (QList<QVariant>{"Select", 0}));
    QCOMPARE(picture(panel->toolButtonADDMODE->icon()), pictureOf(":/addONE.png"));
    // A panel made in mode 1 shows it.
    m_host.setToolEditionMode(1);
    // The first panel still exists and shares the host; the new one must take its icon from the
    // host's mode, not start with the default.
    auto second = makePanel();
    QCOMPARE(picture(second->toolButtonADDMODE->icon()), pictureOf(":/addMULTI.png"));
}

void tst_ToolBarProcess::lockTwice()
{
    auto panel = makePanel();
    // Kept to prove that two clicks lead back to exactly the starting icon.
    const QImage first = picture(panel->toolButtonLOCKER->icon());
    QSignalSpy locks(panel.get(), &ToolBarProcess::setLockedState);
    QTest::mouseClick(panel->toolButtonLOCKER, Qt::LeftButton);
    QCOMPARE(picture(panel->toolButtonLOCKER->icon()), pictureOf(":/lock2.png"));
    QTest::mouseClick(panel->toolButtonLOCKER, Qt::LeftButton);
    QCOMPARE(locks.count(), 2);
    QCOMPARE(locks.at(0).at(0).toBool(), true);
    QCOMPARE(locks.at(1).at(0).toBool(), false);
    QCOMPARE(picture(panel->toolButtonLOCKER->icon()), first);
    // The scene's report of a selected item sets the flag and the icon without a signal.
    panel->setLockStateTool(true);
    // Still 2: a signal here would send the lock state straight back to the item whose selection
    // was just reported.
    QCOMPARE(locks.count(), 2);
    QVERIFY(panel->lockStateTool());
}

void tst_ToolBarProcess::fontNeedsASingleItem()
{
    auto panel = makePanel();
    int asked = 0;
    // Takes the place of the font dialog, which would block the test. The handler gets the font to
    // start from and reports through ok whether the choice was confirmed.
    ToolBarProcess::setAskFontHandler([&](const QFont& font, QWidget*, bool* ok) {
        ++asked;
        *ok = true;
        return font;
    });
    int sent = 0;
    connect(panel.get(), &ToolBarProcess::setToFontCentroid, this, [&](QFont&) { ++sent; });
    // The scene has no current item, so the slot must stop before asking; the handler would have
    // confirmed, so both counters staying at 0 shows the early return.
    QMetaObject::invokeMethod(panel.get(), "fontSupport", Q_ARG(QAction*, panel->fontMenu()->actions().first()));
    QCOMPARE(asked, 0);
    QCOMPARE(sent, 0);
}

void tst_ToolBarProcess::fontChoice_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("centroid") << 0 << true;
    QTest::newRow("markers") << 1 << true;
    QTest::newRow("centroid cancelled") << 0 << false;
    QTest::newRow("markers cancelled") << 1 << false;
}

void tst_ToolBarProcess::fontChoice()
{
    QFETCH(int, entry);
    QFETCH(bool, confirmed);
    auto panel = makePanel();
    // The test owns the item and lends the scene only a pointer to it.
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(QStringLiteral("PointItem"), nullptr, 1, nullptr));
    QVERIFY(item);
    QFont first(QStringLiteral("Sans"), 11);
    QFont second(QStringLiteral("Serif"), 7);
    // The item carries two fonts: setFont() gives the one offered for the centroid entry,
    // transmitFont() the one offered for the markers entry.
    item->setFont(first);
    item->transmitFont(second);
    m_scene->setCurrentItem(item.get());
    QFont shown;
    const QFont chosen(QStringLiteral("Monospace"), 19);
    QWidget* askedParent = nullptr;
    ToolBarProcess::setAskFontHandler([&](const QFont& font, QWidget* parent, bool* ok) {
        shown = font;
        askedParent = parent;
        *ok = confirmed;
        return chosen;
    });
    QList<QFont> centroid;
    QList<QFont> markers;
    // The signal passes a non-const QFont reference, so the value is copied into a list that can
    // still be read after the emission.
    connect(panel.get(), &ToolBarProcess::setToFontCentroid, this, [&](QFont& font) { centroid << font; });
    connect(panel.get(), &ToolBarProcess::setToFontMarkers, this, [&](QFont& font) { markers << font; });
    QMetaObject::invokeMethod(panel.get(), "fontSupport", Q_ARG(QAction*, panel->fontMenu()->actions().at(entry)));
    QCOMPARE(askedParent, panel.get());
    // Compares only the family, which differs between the two fonts and so tells which of them was
    // offered.
    QCOMPARE(shown.family(), entry == 0 ? first.family() : second.family());
    QCOMPARE(centroid.size(), confirmed && entry == 0 ? 1 : 0);
    QCOMPARE(markers.size(), confirmed && entry == 1 ? 1 : 0);
    // A cancelled choice leaves both lists empty, and first() must not be called on an empty list.
    if (confirmed)
        QCOMPARE((entry == 0 ? centroid : markers).first().pointSize(), 19);
    // Needed before the function ends, because the item is destroyed there while the scene lives
    // on until cleanup().
    m_scene->setCurrentItem(nullptr);
}

void tst_ToolBarProcess::colourSwatch()
{
    auto panel = makePanel();
    QCOMPARE(panel->colorChooser->color(), QColor(255, 0, 0));
    QSignalSpy colours(panel.get(), &ToolBarProcess::setFirstColor);
    QSignalSpy sent(panel->colorChooser, &ColorChooser::sendColor);
    // Setting the colour from code changes the swatch but must send nothing; only a choice made by
    // the operator does.
    panel->colorChooser->setColor(Qt::blue);
    QCOMPARE(sent.count(), 0);
    // A default QColor is invalid, which stands for a cancelled dialog. The handler holds it by
    // reference, so the later assignment turns the next click into a confirmed choice.
    QColor answer;
    QList<QColor> offered;
    ColorChooser::setAskColorHandler([&](const QColor& current, QWidget*) {
        offered << current;
        return answer;
    });
    QTest::mouseClick(panel->colorChooser, Qt::RightButton);
    QTest::mouseClick(panel->colorChooser, Qt::LeftButton); // cancelled
    QCOMPARE(colours.count(), 0);
    // Two clicks but only one offer: the right button does not ask. The offered colour is the blue
    // set from code.
    QCOMPARE(offered, QList<QColor>{QColor(Qt::blue)});
    answer = QColor(10, 200, 30);
    QTest::mouseClick(panel->colorChooser, Qt::LeftButton);
    QCOMPARE(colours.count(), 1);
    QCOMPARE(colours.first().at(0).value<QColor>(), answer);
    QCOMPARE(m_host.defaultColor(), answer);
    // The pixel at (24, 24) lies inside the pixmap, so this checks what is painted and not just
    // the stored value.
    QCOMPARE(panel->colorChooser->pixmap().toImage().pixelColor(24, 24), answer);
}

void tst_ToolBarProcess::keyboardCrossHairVideoLock()
{
    auto panel = makePanel();
    panel->opKeyboard();
    QCOMPARE(m_host.keyboardMode(), 1);
    QCOMPARE(picture(panel->toolButtonKEYBOARD->icon()), pictureOf(":/keyboard2.png"));
    panel->opKeyboard();
    QCOMPARE(m_host.keyboardMode(), 0);
    QCOMPARE(picture(panel->toolButtonKEYBOARD->icon()), pictureOf(":/keyboard.png"));

    panel->opCrossHair();
    QCOMPARE(m_host.crossHair(), 1);
    QVERIFY(m_scene->crossHairShown());
    panel->opCrossHair();
    QCOMPARE(m_host.crossHair(), 0);
    QVERIFY(!m_scene->crossHairShown());

    // Kept to show that without a running camera opVideoLock() leaves the icon as it was.
    const QImage unlocked = picture(panel->toolButtonVIDEOLOCK->icon());
    panel->opVideoLock();
    QCOMPARE(picture(panel->toolButtonVIDEOLOCK->icon()), unlocked);
    m_host.camera = true;
    panel->opVideoLock();
    // The first call with a camera shows the unlock picture and the second the lock picture again,
    // so the earlier call without a camera must not have switched the state.
    QCOMPARE(picture(panel->toolButtonVIDEOLOCK->icon()), pictureOf(":/videounlock.png"));
    panel->opVideoLock();
    QCOMPARE(picture(panel->toolButtonVIDEOLOCK->icon()), pictureOf(":/videolock.png"));

    QTest::mouseClick(panel->toolButtonEXCEL, Qt::LeftButton);
    QCOMPARE(m_host.tables, 1);
}

// The files are compared by cmp with files holding exactly the expected bytes.
void tst_ToolBarProcess::lineStyleFilesHoldTheNumber()
{
    auto panel = makePanel();
    QSignalSpy widths(panel.get(), &ToolBarProcess::setLineWidth);
    QSignalSpy dashes(panel.get(), &ToolBarProcess::setDashStyle);
    // The points are positions inside the pickers: at y 55 the width picker must give 8, and at y
    // 40 the dash picker must give 4. Moving their rows changes what these clicks choose.
    QTest::mouseClick(panel->lineWidthPicker(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 55));
    QTest::mouseClick(panel->dashStylePicker(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QCOMPARE(widths.last().at(0).toInt(), 8);
    QCOMPARE(dashes.last().at(0).toInt(), 4);
    const QString settings = m_home->path() + QStringLiteral("/Settings/");
    QTemporaryDir expected;
    for (const auto& [name, bytes] : {std::pair{"trait.txt", "8"}, std::pair{"dash.txt", "4"}}) {
        QFile file(expected.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), {file.fileName(), settings + QString::fromLatin1(name)});
        // Fails if the cmp program cannot be started, so it must be on the search path. Exit code
        // 0 means identical bytes, so even an added line end in the settings file would show.
        QVERIFY(cmp.waitForFinished());
        QCOMPARE(cmp.exitCode(), 0);
    }
    // Values the pickers do not offer go on as 1.
    panel->DolineWidthChanged(0);
    QCOMPARE(widths.last().at(0).toInt(), 1);
    // The corrected value is also what is stored: 0 came in, and 1 is read back from the file.
    QCOMPARE(LineStyleFiles::readWidth(), 1);
    panel->DolineDashStyleChanged(0);
    QCOMPARE(dashes.last().at(0).toInt(), 1);
    // An unwritable folder still styles the scene.
    QVERIFY(QDir(settings).removeRecursively());
    // The folder is gone, so nothing can be stored; the signal must go out all the same, with the
    // 5 unchanged.
    panel->DolineWidthChanged(5);
    QCOMPARE(widths.last().at(0).toInt(), 5);
}

void tst_ToolBarProcess::lineStyleRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("dash");
    QTest::newRow("0") << QByteArray("0") << true << 1 << 1;
    // The same bytes go into both files, but the accepted values differ: 4 is a dash style and not
    // a width, so the width falls back to 1.
    QTest::newRow("4") << QByteArray("4") << true << 1 << 4;
    QTest::newRow("x") << QByteArray("x") << true << 1 << 1;
    QTest::newRow("nothing") << QByteArray() << true << 1 << 1;
    QTest::newRow("missing") << QByteArray() << false << 1 << 1;
    // The reverse case: 8 is a width but no dash style.
    QTest::newRow("8") << QByteArray("8") << true << 8 << 1;
    // White space around the number is ignored, so a file with a line end still reads as 5 for
    // both.
    QTest::newRow("5 with a line end") << QByteArray("5\r\n") << true << 5 << 5;
    QTest::newRow("6") << QByteArray("6") << true << 1 << 1;
    QTest::newRow("-3") << QByteArray("-3") << true << 1 << 1;
    // Too large even for 64 bits, so the conversion fails and the fallback 1 applies, not a
    // cut-off number.
    QTest::newRow("huge") << QByteArray("99999999999999999999") << true << 1 << 1;
}

void tst_ToolBarProcess::lineStyleRead()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(int, width);
    QFETCH(int, dash);
    // When the file should be missing nothing is written; init() has just made a new data folder,
    // so no file from an earlier row is there.
    if (present) {
        for (const char* name : {"trait.txt", "dash.txt"}) {
            writeFile(m_home->path() + QStringLiteral("/Settings/") + QString::fromLatin1(name), content);
        }
    }
    QCOMPARE(LineStyleFiles::readWidth(), width);
    QCOMPARE(LineStyleFiles::readDashStyle(), dash);
}

void tst_ToolBarProcess::sliderSetsFormLimit()
{
    auto panel = makePanel();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(100, 100));
    // The context menu event loads the sliders from the host and opens the pop-up. sendEvent()
    // returns only when that is done, so the values can be read at once.
    QCoreApplication::sendEvent(panel.get(), &menu);
    SpinSlider* slider = panel->popSlider(3);
    // The form limits are factors shown as percent: the default 1.05 appears as 105.
    QCOMPARE(slider->value(), 105);
    // A value set from code must not reach the host, so the limit stays at 1.05. The key press
    // then steps from 107 to 108, and as operator input it is stored as 1.08.
    slider->spinBox->setValue(107);
    QCOMPARE(m_host.detectionLimits().maxFormLimit, 1.05);
    QTest::keyClick(slider->spinBox, Qt::Key_Up);
    QCOMPARE(m_host.detectionLimits().maxFormLimit, 1.08);
    const QVariant published = getCommonParams(QStringLiteral("MAXFORMLIMIT"));
    // The type is checked too: form limits are published as double and the radius below as int,
    // and readers of the common parameters may rely on that.
    QCOMPARE(published.typeId(), QMetaType::Double);
    QCOMPARE(published.toDouble(), 1.08);
    // Again only the display changes, so opening the pop-up once more must bring back 108 from the
    // stored 1.08.
    slider->spinBox->setValue(101);
    QCoreApplication::sendEvent(panel.get(), &menu);
    QCOMPARE(slider->value(), 108);

    // One step down from the default radius of 100 gives 99, as a whole number with no percent
    // conversion.
    QTest::keyClick(panel->popSlider(5)->spinBox, Qt::Key_Down);
    QCOMPARE(m_host.detectionLimits().maxRadius, 99);
    QCOMPARE(getCommonParams(QStringLiteral("MAXRADIUS")).typeId(), QMetaType::Int);
    QCOMPARE(getCommonParams(QStringLiteral("MAXRADIUS")).toInt(), 99);
}

void tst_ToolBarProcess::formLimitsSurvive()
{
    auto panel = makePanel();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(100, 100));
    // Every percent value must survive the way through a factor: 107 is stored as 1.07, which has
    // no exact binary form, and must come back as 107 and not as 106.
    for (int percent = 90; percent <= 111; ++percent) {
        // 100 divides the two limits: larger values belong to the maximum on slider 3, smaller
        // ones to the minimum on slider 4.
        if (percent == 100)
            continue;
        // Fresh limits each round, so just one of the two differs from its default.
        ProcessHost::DetectionLimits limits;
        (percent > 100 ? limits.maxFormLimit : limits.minFormLimit) = percent / 100.0;
        m_host.setDetectionLimits(limits);
        QCoreApplication::sendEvent(panel.get(), &menu);
        QCOMPARE(panel->popSlider(percent > 100 ? 3 : 4)->value(), percent);
    }
}

void tst_ToolBarProcess::openingNeverRewritesSettings()
{
    ProcessHost::DetectionLimits limits;
    // Both values lie outside what the sliders can show: 5000 appears as 4096 and an area of 3 as
    // 6. Merely opening the pop-up must not write these bounded values back.
    limits.maxObjects = 5000;
    limits.minArea = 3;
    m_host.setDetectionLimits(limits);
    auto panel = makePanel();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(100, 100));
    QCoreApplication::sendEvent(panel.get(), &menu);
    // Opened twice, because a value written back by the first opening would be what the second one
    // loads.
    QCoreApplication::sendEvent(panel.get(), &menu);
    QCOMPARE(panel->popSlider(2)->value(), 4096);
    QCOMPARE(panel->popSlider(1)->value(), 6);
    QCOMPARE(m_host.detectionLimits().maxObjects, 5000);
    QCOMPARE(m_host.detectionLimits().minArea, 3);
    QVERIFY(panel->sliderPopup()->isVisible());
}

void tst_ToolBarProcess::resetClearsGrey()
{
    auto panel = makePanel();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(100, 100));
    QCoreApplication::sendEvent(panel.get(), &menu);
    panel->grayCheckBox()->setChecked(true);
    QVERIFY(panel->grayFlag());
    // Reopening reloads the sliders but must keep the grey choice; only the reset button clears
    // it.
    QCoreApplication::sendEvent(panel.get(), &menu);
    QVERIFY(panel->grayCheckBox()->isChecked());
    ProcessHost::DetectionLimits changed;
    changed.maxObjects = 7;
    changed.meanLVColors = 5;
    // The host now differs from what the open sliders show, so the reset has to restore both the
    // stored limits and the display.
    m_host.setDetectionLimits(changed);
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    QVERIFY(!panel->grayFlag());
    QVERIFY(!panel->grayCheckBox()->isChecked());
    QCOMPARE(m_host.detectionLimits().maxObjects, 128);
    QCOMPARE(m_host.detectionLimits().meanLVColors, 1);
    // Defaults of sliders 1 to 9 in order, so slider i is entry i - 1. The third and fourth are
    // the form limits 1.05 and 0.95 in percent.
    const QList<int> shown{400, 128, 105, 95, 100, 10, 20, 40, 1};
    for (int i = 1; i <= 9; ++i)
        QCOMPARE(panel->popSlider(i)->value(), shown.at(i - 1));
}

void tst_ToolBarProcess::popupHoldsElevenWidgets()
{
    auto panel = makePanel();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(100, 100));
    QCoreApplication::sendEvent(panel.get(), &menu);
    const QList<QWidget*> widgets = panel->sliderPopup()->widgets();
    // Sliders 7 to 9 exist but are not placed in the pop-up, as the loop below checks; they can
    // still be set and read through popSlider().
    QCOMPARE(widgets.size(), 11);
    QCOMPARE(widgets.at(0), panel->popSlider(1));
    // Slider 3 is at position 3 and not 2, so a slider's number does not give its place in the
    // pop-up.
    QCOMPARE(widgets.at(3), panel->popSlider(3));
    QCOMPARE(widgets.at(9), panel->grayCheckBox());
    QCOMPARE(widgets.at(10), panel->resetButton());
    for (int i = 7; i <= 9; ++i) {
        QVERIFY(!widgets.contains(panel->popSlider(i)));
        QVERIFY(!panel->popSlider(i)->isVisible());
    }
    QCOMPARE(panel->popSlider(3)->unitText(), QStringLiteral("%maxForm"));
    QCOMPARE(panel->popSlider(2)->spinBox->maximum(), 4096);
    QCOMPARE(panel->popSlider(1)->spinBox->singleStep(), 10);
}

void tst_ToolBarProcess::processNames()
{
    // Names and order are compared literally, spelling included, so other code that uses these
    // texts as keys keeps working only if they stay as they are.
    QCOMPARE(processAvailable(), (QStringList{"Gamma_Levels", "Tresh_Levels", "AutoSegment", "Voronoi", "Despekle",
                                              "Invert", "Blank", "PROTANOPIA", "DEUTERANOPIA", "TRITANOPIA"}));
    // The grey table is checked once a panel has been built; the panel is gone again by then, so
    // the table must not depend on its life.
    makePanel();
    QCOMPARE(grayColorTable.size(), 256);
    for (int j = 0; j < 256; ++j)
        QCOMPARE(grayColorTable.at(j), qRgb(j, j, j));
}

void tst_ToolBarProcess::savingModes_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("published");
    // Each row gives the text chosen, the mode the host must hold afterwards, and what one click
    // on SAVE publishes.
    QTest::newRow("HTTP Image") << "HTTP Image" << 4 << QList<int>{4};
    QTest::newRow("HTTP DocImage") << "HTTP DocImage" << 5 << QList<int>{5};
    // Saving documents and images publishes nothing (tst_calibshortcuts checks what it runs).
    QTest::newRow("Save Doc") << "Save Doc" << 0 << QList<int>{};
    // A text that is no menu entry must leave the mode at 3, the value the test starts from.
    QTest::newRow("unknown text") << "Other" << 3 << QList<int>{};
}

void tst_ToolBarProcess::savingModes()
{
    QFETCH(QString, chosen);
    QFETCH(int, mode);
    QFETCH(QList<int>, published);
    // Set before the panel is made, which must take its tool tip from it: mode 3 is "Instant
    // Image".
    m_host.setSaveMode(3);
    auto panel = makePanel();
    QCOMPARE(panel->toolButtonSAVE->toolTip(), QStringLiteral("Instant Image"));
    QCOMPARE(panel->toolButtonSAVINGS->menu(), panel->savingMenu());
    // The empty text in the middle is the separator, which counts as an action of the menu.
    QCOMPARE(texts(panel->savingMenu()),
             (QStringList{"Save Doc", "Instant Doc", "Save Image", "Instant Image", "", "HTTP Image", "HTTP DocImage"}));
    QStringList shown;
    for (QAction* action : panel->savingMenu()->actions())
        if (action->isVisible())
            shown << action->text();
    QCOMPARE(shown,
             (QStringList{"Save Doc", "Instant Doc", "Save Image", "Instant Image", "", "HTTP Image", "HTTP DocImage"}));

    QAction other(chosen);
    // Starts with a local action and is replaced by the real menu entry when the text matches, so
    // an unknown text is still delivered as an action.
    QAction* action = &other;
    for (QAction* entry : panel->savingMenu()->actions())
        if (entry->text() == chosen)
            action = entry;
    // Emitting the menu's signal directly runs the panel's handler without opening the menu.
    emit panel->savingMenu()->triggered(action);
    QCOMPARE(m_host.saveMode(), mode);
    // Choosing a mode must not publish yet; that happens only with the click on SAVE below.
    QCOMPARE(m_host.published, QList<int>());
    QTest::mouseClick(panel->toolButtonSAVE, Qt::LeftButton);
    QCOMPARE(m_host.published, published);
    // The panel is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the label would appear together with the panel.
    QCOMPARE(panel->labelIP->isVisibleTo(panel.get()), !published.isEmpty());
}

// Provides main() with a QApplication, which the widgets need. The generated moc file has to be
// included below it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_ToolBarProcess)
#include "tst_toolbarprocess.moc"
