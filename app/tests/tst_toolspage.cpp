/*
 * Drives the tools page inside the real main window, the way an operator would, and checks what
 * reaches the scene, the results table and the page's own pickers. Every test logs in to get a
 * fresh window, acts through menu actions, slots or mouse events on the main view, then compares
 * the outcome. Qt Test runs the setup and teardown around each data row as well as each plain
 * test, so a row starts with its own home folder and with canned answers for dialogs and menus.
 * Anything a window is to read at start must therefore be on disk before the login.
 */
#include "framework/abstractbaseitem.h"
#include "dockpages/linestylefiles.h"
#include "dockpages/toolbarprocess.h"
#include "dockpages/widgetdashstyle.h"
#include "dockpages/widgetlinewidth.h"
#include "framework/itemfactory.h"
#include "annotations/operatordialogs.h"
#include "menuentries.h"
#include "runfixture.h"
#include "results/tableview.h"
#include "windowfixture.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "views/graphicsview.h"
#include "testfiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

enum class Gesture {
    Drag,       // press, move, release
    Clicks,     // left clicks at the corners of a triangle, then a right click to finish
    ThreeClicks // the third left click finishes
};

// How each kind is drawn by the operator; a kind not named here is dragged.
Gesture gestureFor(const QString& className)
{
    // The keys are class names, not menu texts, so pickAndDraw translates an action's text before
    // it looks here.
    static const QHash<QString, Gesture> table{
        {QStringLiteral("CurveItem"), Gesture::Clicks},
        {QStringLiteral("PolygonItem"), Gesture::Clicks},
        {QStringLiteral("PolylineItem"), Gesture::Clicks},
        {QStringLiteral("Circle3PointsItem"), Gesture::ThreeClicks},
        {QStringLiteral("Arc3PointsItem"), Gesture::ThreeClicks},
    };
    return table.value(className, Gesture::Drag);
}

// The point collectors hand their points to the scene to be turned into a circle or an arc; until
// the scene does that, a collector stays as the active item, makes no row and keeps its mode.
bool isCollector(const QString& className)
{
    // These are the same two kinds that gestureFor lists under ThreeClicks. A new collector has to
    // be added in both places, or it is drawn with one gesture and judged by the rules of another.
    return className == QLatin1String("Circle3PointsItem") || className == QLatin1String("Arc3PointsItem");
}

} // namespace

// The tools page in the real main window: the operator picks a tool from the page's menus and
// draws it on the main view.
class tst_ToolsPage : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pickAndDraw_data();
    void pickAndDraw();
    void lineStyleRestored_data();
    void lineStyleRestored();
    void pageCommandsReachTheScene();
    void selectedItemShowsItsStyle();
    void detectionFromThePage();
};

void tst_ToolsPage::init()
{
    setUpHome();
    // The picture overlay asks for its file on release: cancelled, it keeps its default picture.
    setExecOperatorDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
    // The picture stamp offers its pictures on release: dismissed, it keeps its default picture.
    setExecOperatorMenuHandler([](QMenu&) -> QAction* { return nullptr; });
}

void tst_ToolsPage::cleanup()
{
    // Empty handlers take the canned answers away again, so they do not outlive the test that
    // installed them.
    tearDownHome();
    setExecOperatorDialogHandler({});
    setExecOperatorMenuHandler({});
}

void tst_ToolsPage::pickAndDraw_data()
{
    // Mode 3 drops the tool after one item and mode 1 keeps it; the whole menu is walked once for
    // each.
    QTest::addColumn<int>("editionMode");
    QTest::newRow("one item, then Select") << 3;
    QTest::newRow("tool stays active") << 1;
}

void tst_ToolsPage::pickAndDraw()
{
    QFETCH(int, editionMode);
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    // Set before the first action is triggered, because the mode expected after each drawing
    // depends on it.
    window->userSettings().ModeToolEdition = editionMode;
    ToolBarProcess* page = window->processBar();
    MesureScene* scene = window->scene();
    GraphicsView* view = window->mainView();
    auto* status = window->findChild<QLabel*>(QStringLiteral("statusMessageLabel"));

    // Keeps the menu an action came from, since a measuring tool must add one row to the results
    // table and an annotation none.
    struct Entry
    {
        QAction* action;
        bool annotation;
    };
    QList<Entry> entries;
    // The first action of each menu is left out, here and for the annotations below; drawing
    // starts with the second.
    for (QAction* action : page->toolsMenu()->actions().mid(1))
        entries.append({action, false});
    for (QAction* action : page->annotationsMenu()->actions().mid(1))
        entries.append({action, true});
    // With empty menus the loop below would check nothing and the test would still pass.
    QVERIFY(!entries.isEmpty());

    const QRectF area = scene->sceneRect();
    int step = 0;
    for (const Entry& entry : entries) {
        const QString name = entry.action->text();
        // Items and rows pile up as the loop goes on, so each tool is judged by the difference
        // from these counts.
        const int itemsBefore = int(scene->itemsLayer()->childItems().size());
        const int rowsBefore = resultsTable()->tableWidget()->rowCount();
        entry.action->trigger();
        QCOMPARE(scene->mode(), name);
        QCOMPARE(status->text(), name);

        // Drawn in a free part of the picture.
        const QString className = getTools_NamesInvRef()->value(name, name);
        // Lays the drawings out five to a row, 90 apart. Step 7 gives column 2 and row 1, an
        // offset of (240, 150) from the scene's top left corner. Each gesture spans 40 by 25, so
        // neighbouring ones do not overlap.
        const QPointF from = area.topLeft() + QPointF(60 + 90 * (step % 5), 60 + 90 * (step / 5));
        ++step;
        QWidget* port = view->viewport();
        const Gesture gesture = gestureFor(className);
        switch (gesture) {
        case Gesture::Drag: {
            const QPoint a = view->mapFromScene(from);
            const QPoint b = view->mapFromScene(from + QPointF(40, 25));
            QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
            for (int i = 1; i <= 4; ++i) {
                // Multiplying before dividing makes the fourth move land exactly on b, where the
                // release follows.
                const QPoint at = a + (b - a) * i / 4;
                // Built by hand so that the event reports the left button as held: a move has no
                // button of its own, and the held one is what marks it as part of a drag.
                QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(port, &move);
            }
            QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, b);
            break;
        }
        case Gesture::Clicks:
        case Gesture::ThreeClicks: {
            QPoint last;
            for (const QPointF& corner : {QPointF(0, 25), QPointF(20, 0), QPointF(40, 25)}) {
                last = view->mapFromScene(from + corner);
                QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, last);
            }
            // The right click falls on the last corner, so it adds no new position. The
            // three-click kinds are already complete by then and must not get it.
            if (gesture == Gesture::Clicks)
                QTest::mouseClick(port, Qt::RightButton, Qt::NoModifier, last);
            break;
        }
        }
        // Carries out pending deleteLater calls now, so that an object already given up is not
        // counted as an item below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const int items = int(scene->itemsLayer()->childItems().size()) - itemsBefore;
        const int rows = resultsTable()->tableWidget()->rowCount() - rowsBefore;
        const QString made = QStringLiteral("%1 made %2 items and %3 rows").arg(name).arg(items).arg(rows);
        QVERIFY2(items == 1, qPrintable(made));
        const bool collector = isCollector(className);
        QVERIFY2(rows == (entry.annotation ? 0 : 1), qPrintable(made));
        // A point collector hands its clicks over to the item it makes and goes, back in "Select".
        if (collector) {
            // Qt returns children in stacking order, so the last one is the topmost, taken here as
            // the item just made. Its type must differ from the collector's, which shows that the
            // collector itself is not what remained.
            auto* left = qobject_cast<AbstractBaseItem*>(
                scene->itemsLayer()->childItems().constLast()->toGraphicsObject());
            QVERIFY(left);
            QVERIFY2(left->getType() != className, qPrintable(made));
        }
        // The picture overlay, the stamp and the magnifier are finished by their release and always go
        // back to "Select".
        const bool finishedByRelease = className == QLatin1String("PixmapItem")
                                       || className == QLatin1String("SmileyItem")
                                       || className == QLatin1String("VideoItem");
        // In mode 1 a plain dragged tool keeps its own name as the scene's mode, while a
        // PixmapItem is back in "Select" even then.
        const bool backToSelect = editionMode == 3 || collector || finishedByRelease;
        QCOMPARE(scene->mode(), backToSelect ? QStringLiteral("Select") : name);
        // Puts a tool that stayed active away, so the next entry does not start with the previous
        // one still in use.
        if (editionMode == 1)
            page->setSelect();
    }
}

void tst_ToolsPage::lineStyleRestored_data()
{
    QTest::addColumn<QByteArray>("width");
    QTest::addColumn<QByteArray>("dash");
    QTest::addColumn<int>("expectedWidth");
    QTest::addColumn<int>("expectedDash");
    // Zero, text that is no number and an empty file all fall back to 1. The accepted values
    // differ between the two files: 4 is kept as a dash style but becomes 1 as a width.
    QTest::newRow("0") << QByteArray("0") << QByteArray("0") << 1 << 1;
    QTest::newRow("4") << QByteArray("4") << QByteArray("4") << 1 << 4;
    QTest::newRow("x") << QByteArray("x") << QByteArray("x") << 1 << 1;
    QTest::newRow("nothing") << QByteArray("") << QByteArray("") << 1 << 1;
    QTest::newRow("8 and 2") << QByteArray("8") << QByteArray("2") << 8 << 2;
}

void tst_ToolsPage::lineStyleRestored()
{
    QFETCH(QByteArray, width);
    QFETCH(QByteArray, dash);
    QFETCH(int, expectedWidth);
    QFETCH(int, expectedDash);
    // The folder has to exist first, as opening a file for writing does not create its directory.
    // Both files are in place before the login below builds the window.
    QDir(m_home->path()).mkpath(QStringLiteral("Settings"));
    for (const auto& [name, bytes] : {std::pair{"trait.txt", width}, std::pair{"dash.txt", dash}}) {
        writeFile(m_home->path() + QStringLiteral("/Settings/") + QString::fromLatin1(name), bytes);
    }
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    QCOMPARE(window->scene()->lineWidth(), expectedWidth);
    QCOMPARE(window->scene()->dashStyle(), expectedDash);
    // The width picker is checked by position in the offered list, whereas dash styles count from
    // 1 and rows from 0, so style 4 is row 3.
    QCOMPARE(window->processBar()->lineWidthPicker()->selectedRow(),
             int(LineStyleFiles::offeredWidths().indexOf(expectedWidth)));
    QCOMPARE(window->processBar()->dashStylePicker()->selectedRow(), expectedDash - 1);
    // The files now hold what is in use.
    QCOMPARE(LineStyleFiles::readWidth(), expectedWidth);
    QCOMPARE(LineStyleFiles::readDashStyle(), expectedDash);
}

void tst_ToolsPage::pageCommandsReachTheScene()
{
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    MesureScene* scene = window->scene();
    page->DolineDashStyleChanged(3);
    QCOMPARE(scene->dashStyle(), 3);
    page->DolineWidthChanged(5);
    QCOMPARE(scene->lineWidth(), 5);
    // Called by name through the meta-object, which works whatever the slot's access. The name is
    // only looked up at run time: after a rename this still compiles, and the colour comparison
    // fails instead.
    QMetaObject::invokeMethod(page, "firstColorChanged", Q_ARG(QColor, QColor(0, 0, 255)));
    QCOMPARE(scene->firstColor(), QColor(0, 0, 255));
    QCOMPARE(window->userSettings().DefColor, QColor(0, 0, 255));
    // Leaving the page takes the scene back to "Select".
    scene->setMode(QStringLiteral("LineItem"));
    page->tabSelectionChanged(1);
    QCOMPARE(scene->mode(), QStringLiteral("Select"));
    // The table button shows and hides the results table.
    QTest::mouseClick(page->toolButtonEXCEL, Qt::LeftButton);
    QVERIFY(resultsTable()->isVisible());
    QTest::mouseClick(page->toolButtonEXCEL, Qt::LeftButton);
    QVERIFY(!resultsTable()->isVisible());
}

// An item selected alone shows its pen and lock on the page; the pickers do not send them back.
void tst_ToolsPage::selectedItemShowsItsStyle()
{
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    MesureScene* scene = window->scene();
    // The style is chosen before drawing, because the new item is expected to take its pen from
    // it.
    page->lineWidthPicker()->setCurrentLineWidth(5);
    page->dashStylePicker()->setCurrentDashStyle(2);
    QMetaObject::invokeMethod(page, "firstColorChanged", Q_ARG(QColor, QColor(0, 0, 255)));
    page->toolsMenu()->actions().at(1)->trigger();
    GraphicsView* view = window->mainView();
    const QPoint a = view->mapFromScene(QPointF(100, 100));
    const QPoint b = view->mapFromScene(QPointF(200, 150));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, a);
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(view->viewport()->mapToGlobal(b)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, b);
    QCOMPARE(scene->itemsLayer()->childItems().size(), 1);
    auto* item = qobject_cast<AbstractBaseItem*>(scene->itemsLayer()->childItems().first()->toGraphicsObject());
    QVERIFY(item);
    QCOMPARE(item->pen().width(), 5);

    // Moves the controls away from the item's style, so the checks at the end can pass only if
    // selecting the item brings its values back.
    page->lineWidthPicker()->setCurrentLineWidth(1);
    page->dashStylePicker()->setCurrentDashStyle(1);
    page->colorChooser->setColor(Qt::green);
    // The item must be unselected here: selecting one that is already selected changes nothing and
    // would not notify the page.
    scene->clearSelection();
    // The spies start after the pickers were changed by hand, so they count only what the
    // selection itself causes.
    QSignalSpy widths(page, &ToolBarProcess::setLineWidth);
    QSignalSpy dashes(page, &ToolBarProcess::setDashStyle);
    item->setSelected(true);
    // Width 5 sits in row 3 of the picker, and dash style 2 in row 1.
    QCOMPARE(page->lineWidthPicker()->selectedRow(), 3);
    QCOMPARE(page->dashStylePicker()->selectedRow(), 1);
    QCOMPARE(page->colorChooser->color(), QColor(0, 0, 255));
    QCOMPARE(page->lockStateTool(), item->locked());
    QCOMPARE(widths.count(), 0);
    QCOMPARE(dashes.count(), 0);
}

void tst_ToolsPage::detectionFromThePage()
{
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    MesureScene* scene = window->scene();
    ToolBarProcess* page = window->processBar();
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(225, 225, 220));
    // Two dark discs of radius 40 and 30 on a light ground, far enough apart not to touch.
    paintDiscs(picture, QColor(30, 30, 30), {{QPointF(90, 100), 40}, {QPointF(220, 140), 30}});
    scene->setUnderlayImage(&picture, QPointF(0, 0));
    QVERIFY(page->toolButtonAUTOCIRCLE->isVisible());
    QVERIFY(page->toolButtonTRESHOLD->isVisible());
    QAction* circle = entry(page->detectionsMenu(), QStringLiteral("Circle"));
    QVERIFY(circle);
    const int rowsBefore = resultsTable()->tableWidget()->rowCount();
    circle->trigger();

    const QList<AbstractBaseItem*> made = items(scene);
    QCOMPARE(made.size(), 2);
    QList<double> radii;
    for (AbstractBaseItem* item : made) {
        QCOMPARE(item->getType(), QStringLiteral("CirclePItem"));
        // Value 7 is compared with the painted radii below.
        radii << item->accessmesureP(7);
    }
    // Sorting makes the check independent of the order in which the circles were found: the
    // smaller must lie between 27 and 33, the larger between 37 and 43.
    std::sort(radii.begin(), radii.end());
    QVERIFY2(qAbs(radii.at(0) - 30) < 3 && qAbs(radii.at(1) - 40) < 3, qPrintable(QStringLiteral("%1 %2").arg(radii.at(0)).arg(radii.at(1))));
    QCOMPARE(resultsTable()->tableWidget()->rowCount() - rowsBefore, 2);
    QCOMPARE(scene->mode(), QStringLiteral("Select"));
}

QTEST_MAIN(tst_ToolsPage)
#include "tst_toolspage.moc"
