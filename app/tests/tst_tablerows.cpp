// The rows of the results table in the real main window: every way an operator brings measured
// items into the document (drawing one, a detection, Read Doc, Duplicate and Undelete) announces
// them by the scene's addRow signal, and the table shows exactly the items announced, in the
// order announced, with their names, identifiers and values. A source that fed the table behind
// the signal's back shows rows that nobody announced.

#include "framework/abstractbaseitem.h"
#include "dockpages/toolbarprocess.h"
#include "menuentries.h"
#include "results/tableview.h"
#include "scene/mesurescene.h"
#include "testpictures.h"
#include "views/graphicsview.h"
#include "windowfixture.h"

#include <QAction>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Names the way in which items enter the document, so one test body can run the same checks for
// each of them.
enum class Source { Drawn, Detection, ReadDoc, Duplicate, Undelete };

const QString fixtureDocument = QStringLiteral(OPTRIX_TEST_DATA "/documents/lineandcircle.cvn");

// Presses the left button on the view at one scene point, moves to another and releases there.
void drag(GraphicsView* view, QPointF from, QPointF to)
{
    // Mouse events go to the viewport, the child widget in which a graphics view receives them, so
    // both scene points are first turned into viewport positions.
    QWidget* port = view->viewport();
    const QPoint a = view->mapFromScene(from);
    const QPoint b = view->mapFromScene(to);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, a);
    // A move has no button of its own, but the left one must be listed as held, or the view would
    // see a plain hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(b), QPointF(port->mapToGlobal(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, b);
}

} // namespace

// Lets the enum travel in a QVariant, which addColumn and QFETCH need.
Q_DECLARE_METATYPE(Source)

class tst_TableRows : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init() { setUpHome(); }
    void cleanup() { tearDownHome(); }
    void everySourceAnnouncesItsRows_data();
    void everySourceAnnouncesItsRows();
};

// The number is how many items the action must announce: one line drawn, two painted discs
// detected, and two items in the fixture document for the remaining cases.
void tst_TableRows::everySourceAnnouncesItsRows_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("items");
    QTest::newRow("drawn by mouse") << Source::Drawn << 1;
    QTest::newRow("detection") << Source::Detection << 2;
    QTest::newRow("Read Doc") << Source::ReadDoc << 2;
    QTest::newRow("Duplicate") << Source::Duplicate << 2;
    QTest::newRow("Undelete") << Source::Undelete << 2;
}

void tst_TableRows::everySourceAnnouncesItsRows()
{
    QFETCH(Source, source);
    QFETCH(int, items);
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    MesureScene* scene = window->scene();
    GraphicsView* view = window->mainView();
    ToolBarProcess* page = window->processBar();

    // The picture must be in the scene before the detection runs. Two dark discs on a light ground
    // give it two circles to find.
    if (source == Source::Detection) {
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(225, 225, 220));
        paintDiscs(picture, QColor(30, 30, 30), {{QPointF(90, 100), 40}, {QPointF(220, 140), 30}});
        scene->setUnderlayImage(&picture, QPointF(0, 0));
    }
    // Both actions work on items that already exist. They are read and selected before the spy is
    // set up, so their own announcements are not counted.
    if (source == Source::Duplicate || source == Source::Undelete) {
        window->readDoc(fixtureDocument);
        window->shortcutAction(QStringLiteral("SelectAll"))->trigger();
        QCOMPARE(scene->selectedItems().size(), 2);
    }
    // Undelete needs something deleted. Deferred deletions are run here, so the scene is really
    // empty before the items are brought back.
    if (source == Source::Undelete) {
        QTest::keyClick(view, Qt::Key_Delete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(scene->getOverlayItems().size(), 0);
    }

    tableview* table = window->resultsWindow();
    QVERIFY(table);
    // Rows already present, such as those of the originals in the Duplicate case, are left out of
    // the count; the checks look at what lies below them.
    const int rowsBefore = table->tableWidget()->rowCount();
    QSignalSpy announced(scene, &MesureScene::addRow);

    switch (source) {
    case Source::Drawn: {
        QAction* line = entry(page->toolsMenu(), QStringLiteral("LineItem"));
        QVERIFY(line);
        line->trigger();
        // Starts 60 units inside the corner of the scene and draws a slanted line, so the new item
        // has an extent in both directions.
        const QPointF from = scene->sceneRect().topLeft() + QPointF(60, 60);
        drag(view, from, from + QPointF(120, 45));
        break;
    }
    case Source::Detection: {
        QAction* circle = entry(page->detectionsMenu(), QStringLiteral("Circle"));
        QVERIFY(circle);
        circle->trigger();
        break;
    }
    case Source::ReadDoc:
        window->readDoc(fixtureDocument);
        break;
    case Source::Duplicate:
        window->shortcutAction(QStringLiteral("Duplicate"))->trigger();
        break;
    case Source::Undelete:
        window->shortcutAction(QStringLiteral("Undelete"))->trigger();
        break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Guarded pointers turn null when their item is destroyed, so an item that was announced and
    // then went away fails the check in the loop.
    QList<QPointer<AbstractBaseItem>> news;
    for (const QList<QVariant>& arguments : std::as_const(announced))
        news << qvariant_cast<AbstractBaseItem*>(arguments.at(0));
    QCOMPARE(news.size(), items);
    const QTableWidget* cells = table->tableWidget();
    // The table must grow by exactly the number announced: a row added without the signal makes it
    // larger, a missed signal smaller.
    QCOMPARE(cells->rowCount() - rowsBefore, items);
    for (int i = 0; i < items; ++i) {
        const AbstractBaseItem* item = news.at(i);
        QVERIFY(item);
        QVERIFY(scene->getOverlayItems().contains(const_cast<AbstractBaseItem*>(item)));
        const int row = rowsBefore + i;
        QCOMPARE(cells->item(row, tableview::ColGuid)->text(), QString::number(item->getGUID()));
        QCOMPARE(cells->item(row, tableview::ColName)->text(), item->getGUIDname());
        for (int column = tableview::ColFirstValue; column < tableview::ColumnCount; ++column) {
            // Column and value index differ near the end, because one value has no column, so the
            // table's own mapping is used.
            const int index = tableview::valueIndexOfColumn(column);
            const double value = const_cast<AbstractBaseItem*>(item)->accessmesure(unsigned(index));
            bool ok = false;
            const double shown = cells->item(row, column)->text().section(QLatin1Char('*'), 0, 0).toDouble(&ok);
            // Allows for rounding in the cell: a little over half a unit of the last decimal, or a
            // hundred-thousandth of the value for texts with six significant digits. With 2
            // decimals 12.3456 shows as 12.35, off by 0.0044 where 0.0051 is allowed; 1234567
            // shows as 1.23457e+06, off by 3 where about 12 is allowed.
            const double step = std::max(0.51 * std::pow(10.0, -item->decimals()), 1e-5 * std::abs(value));
            QVERIFY2(ok && std::abs(shown - value) <= step,
                     qPrintable(QStringLiteral("row %1 column %2 shows %3 for %4")
                                    .arg(row)
                                    .arg(column)
                                    .arg(cells->item(row, column)->text())
                                    .arg(value)));
        }
    }
}

QTEST_MAIN(tst_TableRows)
#include "tst_tablerows.moc"
