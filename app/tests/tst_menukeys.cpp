/*
 * Drives the tools page of a real main window through menus in which two entries can carry the
 * same text, and checks by its effect which one ran. Each test installs a table of translations,
 * opens the window, picks the nth entry with the shared text and clicks it. What is then compared
 * is a picture, the type of the items made, a stored mode or the font family offered for editing.
 * The translator belongs to the test object and must be in place before the window is built; it
 * stays installed until cleanup(), after the test's local window has gone.
 */
#include "framework/abstractbaseitem.h"
#include "cvprocessing.h"
#include "dockpages/processingrun.h"
#include "dockpages/toolbarprocess.h"
#include "framework/itemfactory.h"
#include "menuentries.h"
#include "widgora/ctkpopupwidget.h"
#include "processingfactory.h"
#include "runfixture.h"
#include "scene/mesurescene.h"
#include "tabletranslator.h"
#include "views/graphicsview.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

using Texts = QMap<QString, QString>;

// A gradient with two dark discs: every filter here gives it a picture of its own.
QImage discs()
{
    QImage image = gradientPicture(QSize(240, 180), QPointF(0, 0), QPointF(240, 0), QColor(230, 225, 220),
                                   QColor(150, 165, 180));
    paintDiscs(image, QColor(40, 35, 30), {{QPointF(70, 80), 40}, {QPointF(170, 100), 30}});
    return image;
}

// The picture a built-in operation or a processing of that key makes of picture, run on its own.
QImage expectedPicture(const QString& key, const QImage& picture)
{
    // Invert is worked out with QImage alone and does not go through the factory. InvertRgb
    // changes the colour channels and leaves alpha as it is: a pixel of 230, 225, 220 becomes 25,
    // 30, 35.
    if (key == QLatin1String("Invert")) {
        QImage inverted = picture.convertToFormat(QImage::Format_RGB32);
        inverted.invertPixels(QImage::InvertRgb);
        return inverted;
    }
    std::unique_ptr<cvProcessing> processing(processingCreate(key, nullptr, nullptr));
    if (!processing)
        return {};
    // The shared table has to be filled before setColorTable() takes its contents for image8.
    fillGrayColorTable();
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QImage image8(image.size(), QImage::Format_Indexed8);
    image8.setColorTable(grayColorTable);
    // A newly made QImage has undefined pixels, so without this the 8-bit picture could differ
    // from run to run.
    image8.fill(0);
    QList<QColor> colours;
    QList<QPointF> sizes;
    QList<QPointF> points;
    QList<_mesuresObjet> measures;
    QMap<QString, double> values;
    // A result other than 0 counts as failure and gives a null picture, as an unknown key does
    // above; processings() rejects it before any click.
    if (processing->Operate(image, image8, colours, sizes, points, measures, values, nullptr) != 0)
        return {};
    // The result is in one of the two buffers, depending on the processing. Both end up as RGB32,
    // the format processings() also gives the window's picture, so the comparison is between like
    // formats.
    return (processing->isGrayResult() ? image8 : image).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Entries of the tools page's menus that read alike, because two keys share a translation or a
// built-in operation is given a processing's text: each, clicked in its menu of the real window,
// runs its own operation.
class tst_MenuKeys : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void processings_data();
    void processings();
    void detections_data();
    void detections();
    void tools_data();
    void tools();
    void savingModes_data();
    void savingModes();
    void fonts_data();
    void fonts();

private:
    // The window logged in with the translations installed, its tools page shown.
    std::unique_ptr<MainWindow> windowIn(const Texts& texts);

    // Installing a translator does not hand over its ownership, so it is kept here for as long as
    // the window may ask it for texts.
    std::unique_ptr<QTranslator> m_translator;
};

void tst_MenuKeys::init()
{
    setUpHome();
}

void tst_MenuKeys::cleanup()
{
    // Null when the row ended before windowIn() had made a translator.
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    tearDownHome();
}

std::unique_ptr<MainWindow> tst_MenuKeys::windowIn(const Texts& texts)
{
    // Comes before logIn(), so that texts looked up while the window is being built already come
    // from the table. Callers must check the returned pointer.
    m_translator = std::make_unique<TableTranslator>(texts);
    QCoreApplication::installTranslator(m_translator.get());
    return shown(logIn(QStringLiteral("Tester")));
}

void tst_MenuKeys::processings_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("key");
    // The column nth counts from 0 among the entries showing the text. These rows expect
    // ThresholdOSTU to stand before AutoAdjust, so a change of menu order means changing the
    // indices too.
    const Texts twoFilters{{"NAMES|ThresholdOSTU", "Filtre"}, {"NAMES|AutoAdjust", "Filtre"}};
    QTest::newRow("two filters, the first") << twoFilters << "Filtre" << 0 << "ThresholdOSTU";
    QTest::newRow("two filters, the second") << twoFilters << "Filtre" << 1 << "AutoAdjust";
    const Texts builtInAsFilter{{"NAMES|Equalize", "Égaliser"}, {"ToolBarProcess|Invert", "Égaliser"}};
    QTest::newRow("filter read as a built-in") << builtInAsFilter << "Égaliser" << 0 << "Equalize";
    QTest::newRow("built-in read as a filter") << builtInAsFilter << "Égaliser" << 1 << "Invert";
}

void tst_MenuKeys::processings()
{
    QFETCH(Texts, texts);
    QFETCH(QString, text);
    QFETCH(int, nth);
    QFETCH(QString, key);
    auto window = windowIn(texts);
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    const QImage picture = discs();
    window->scene()->setUnderlayImage(&picture, QPointF(0, 0));
    const QImage expected = expectedPicture(key, picture);
    QVERIFY(!expected.isNull());
    // An operation that left the picture as it was would let the last comparison pass even if the
    // click did nothing.
    QVERIFY(expected != picture.convertToFormat(QImage::Format_RGB32));

    QAction* action = nthEntry(page->processingsMenu(), text, nth);
    QVERIFY(action);
    QVERIFY(clickInDropDown(page->toolButtonTRESHOLD, action));
    // Compared without waiting: the operation has to be finished by the time clickInDropDown()
    // returns.
    QCOMPARE(window->scene()->getUnderlayImage().convertToFormat(QImage::Format_RGB32), expected);
}

void tst_MenuKeys::detections_data()
{
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("made");
    QTest::newRow("the first") << 0 << "CirclePItem";
    QTest::newRow("the second") << 1 << "PolygonShapeItem";
}

void tst_MenuKeys::detections()
{
    QFETCH(int, nth);
    QFETCH(QString, made);
    auto window = windowIn({{"NAMES|Circle", "Chercher"}, {"NAMES|ShapeArea", "Chercher"}});
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    const QImage picture = twoDiscs();
    window->scene()->setUnderlayImage(&picture, QPointF(0, 0));

    QAction* action = nthEntry(page->detectionsMenu(), QStringLiteral("Chercher"), nth);
    QVERIFY(action);
    QVERIFY(clickInDropDown(page->toolButtonAUTOCIRCLE, action));
    const QList<AbstractBaseItem*> found = items(window->scene());
    // One item for each disc. Checking the count first also keeps the loop below from passing on
    // an empty list.
    QCOMPARE(found.size(), 2);
    for (const AbstractBaseItem* item : found)
        QCOMPARE(item->getType(), made);
}

void tst_MenuKeys::tools_data()
{
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("drawn");
    const Texts twoTools{{"NAMES|LineItem", "Tracé"}, {"NAMES|RectangleItem", "Tracé"}};
    QTest::newRow("two tools, the first") << twoTools << 0 << "LineItem";
    QTest::newRow("two tools, the second") << twoTools << 1 << "RectangleItem";
    // A tool is itself, even where another tool is shown by its class name.
    QTest::newRow("a class name as another's text") << Texts{{"NAMES|RectangleItem", "LineItem"}} << 0 << "LineItem";
}

void tst_MenuKeys::tools()
{
    QFETCH(Texts, texts);
    QFETCH(int, nth);
    QFETCH(QString, drawn);
    auto window = windowIn(texts);
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    // A map's first value belongs to its lowest key, here LineItem or RectangleItem. Taking it is
    // enough because the values within a row's table are equal, "Tracé" twice or a single
    // "LineItem".
    const QString text = texts.first();
    QAction* action = nthEntry(page->toolsMenu(), text, nth);
    QVERIFY(action);

    // The tools menu opens in a pop-up when the pointer comes over its button.
    QToolButton* button = page->toolButtonTOOLS;
    QTest::mouseMove(button);
    // Sent directly, so that the button gets an Enter event even if moving the pointer produces
    // none.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    // Polls while events are processed, since the pop-up need not be open as soon as the event
    // returns. The entry's geometry is asked for only after that.
    QTRY_VERIFY(page->toolsPopup()->isVisible());
    QMenu* menu = page->toolsMenu();
    const QPoint at = menu->actionGeometry(action).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, {}, at);

    // Dragged on the main view.
    GraphicsView* view = window->mainView();
    QWidget* port = view->viewport();
    // mapFromScene() answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the view.
    const QPoint from = view->mapFromScene(window->scene()->sceneRect().center());
    const QPoint to = from + QPoint(40, 25);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 4; ++i) {
        // With an offset of (40, 25) the steps lie at (10, 6), (20, 13), (30, 19) and (40, 25)
        // from the start, rounded to whole pixels.
        const QPoint step = from + (to - from) * i / 4;
        // Built by hand to state that the left button is held: a move changes no button, hence
        // NoButton, while LeftButton in the buttons held makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(step), QPointF(port->mapToGlobal(step)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &move);
    }
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);

    const QList<AbstractBaseItem*> made = items(window->scene());
    // Returns from the test on a mismatch, so first() below is not called on an empty list.
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->getType(), drawn);
}

void tst_MenuKeys::savingModes_data()
{
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("mode");
    QTest::newRow("the first") << 0 << 0;
    QTest::newRow("the second") << 1 << 2;
}

void tst_MenuKeys::savingModes()
{
    QFETCH(int, nth);
    QFETCH(int, mode);
    auto window = windowIn({{"ToolBarProcess|Save Doc", "Enregistrer"}, {"ToolBarProcess|Save Image", "Enregistrer"}});
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    // Neither row expects 3, so a click that stores nothing fails for both 0 and 2.
    window->userSettings().SaveMode = 3;
    QAction* action = nthEntry(page->savingMenu(), QStringLiteral("Enregistrer"), nth);
    QVERIFY(action);
    QVERIFY(clickInDropDown(page->toolButtonSAVINGS, action));
    QCOMPARE(window->userSettings().SaveMode, mode);
}

void tst_MenuKeys::fonts_data()
{
    QTest::addColumn<int>("nth");
    QTest::addColumn<QString>("asked");
    QTest::newRow("the centroid's") << 0 << "Sans";
    QTest::newRow("the markers'") << 1 << "Serif";
}

void tst_MenuKeys::fonts()
{
    QFETCH(int, nth);
    auto window = windowIn({{"ToolBarProcess|FontCentroid", "Police"}, {"ToolBarProcess|FontMarkers", "Police"}});
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    AbstractBaseItem* item = XBaseItemToolCreate(QStringLiteral("PointItem"), nullptr, 1, nullptr);
    QVERIFY(item);
    window->scene()->addPrimitive(item);
    // The two fonts differ in family, which is what the handler below records to tell the entries
    // apart.
    item->setFont(QFont(QStringLiteral("Sans"), 11));
    item->transmitFont(QFont(QStringLiteral("Serif"), 7));
    window->scene()->setCurrentItem(item);
    QString asked;
    // Stands in for the font dialog: it notes the font offered and answers through ok that none
    // was chosen.
    ToolBarProcess::setAskFontHandler([&asked](const QFont& font, QWidget*, bool* ok) {
        asked = font.family();
        *ok = false;
        return font;
    });
    // The handler is set on the class and refers to the local asked, so it must not outlive this
    // function. The guard also runs when a failed check returns early, and, being declared later,
    // it goes before asked does.
    const auto noMoreFonts = qScopeGuard([] { ToolBarProcess::setAskFontHandler({}); });
    QAction* action = nthEntry(page->fontMenu(), QStringLiteral("Police"), nth);
    QVERIFY(action);
    QVERIFY(clickInDropDown(page->toolButtonFONT, action));
    // Compares the local with the row's "asked" column, which is why that column is not fetched
    // above.
    QTEST(asked, "asked");
}

QTEST_MAIN(tst_MenuKeys)
#include "tst_menukeys.moc"
