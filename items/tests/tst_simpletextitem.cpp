#include "framework/simpletextitem.h"
#include "testitem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QTest>

namespace {

struct Fixture
{
    QGraphicsScene scene{0, 0, 400, 400};
    QGraphicsView view{&scene};
    TestItem* item = new TestItem;
    SimpleTextItem* label = nullptr;

    explicit Fixture(bool underCentroid, double zoom = 1.0)
    {
        item->setPos(100, 100);
        item->addHandgrip(QPointF(0, 0));
        item->updateHandgrips();
        scene.addItem(item);
        if (underCentroid)
            item->setupCentroidHandgrip();
        label = item->labelItem();
        label->setPlainText(QStringLiteral("dist1:12.35*mm"));
        label->setPos(20, 20);
        view.setTransform(QTransform::fromScale(zoom, zoom));
        view.resize(500, 500);
        view.show();
    }

    QPoint labelCentre() const
    {
        return label->deviceTransform(view.viewportTransform())
            .map(label->boundingRect().center())
            .toPoint();
    }
};

} // namespace

class TestSimpleTextItem : public QObject
{
    Q_OBJECT

private slots:
    void flags();
    void clickSelects_data();
    void clickSelects();
    void dragMovesLabelOnly();
    void rightClickOpensNoMenu();
};

void TestSimpleTextItem::flags()
{
    SimpleTextItem label(nullptr);
    QVERIFY(label.flags() & QGraphicsItem::ItemIsMovable);
    QVERIFY(label.flags() & QGraphicsItem::ItemIsSelectable);
    label.setSelected(true);
    QVERIFY(!label.isSelected());
}

void TestSimpleTextItem::clickSelects_data()
{
    QTest::addColumn<bool>("underCentroid");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("itemSelected");

    QTest::newRow("label of the item") << false << 1.0 << true;
    QTest::newRow("label of the item, zoomed") << false << 3.0 << true;
    // The centroid handgrip is not selectable, so the selection goes nowhere.
    QTest::newRow("label under the centroid handgrip") << true << 1.0 << false;
    QTest::newRow("label under the centroid handgrip, zoomed") << true << 0.5 << false;
}

void TestSimpleTextItem::clickSelects()
{
    QFETCH(bool, underCentroid);
    QFETCH(double, zoom);
    QFETCH(bool, itemSelected);

    Fixture f(underCentroid, zoom);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QCOMPARE(f.view.itemAt(f.labelCentre()), f.label);

    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.labelCentre());

    QCOMPARE(f.item->isSelected(), itemSelected);
    QVERIFY(!f.label->isSelected());
    QCOMPARE(f.scene.selectedItems().size(), itemSelected ? 1 : 0);
    // Handgrips follow the item's selection.
    QCOMPARE(f.item->handgripItems().first()->isVisible(), itemSelected);
}

void TestSimpleTextItem::dragMovesLabelOnly()
{
    Fixture f(false, 2.0);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QPoint start = f.labelCentre();

    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(f.view.viewport(), start + QPoint(30, 10));
    QTest::mouseMove(f.view.viewport(), start + QPoint(60, 20));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, start + QPoint(60, 20));

    // 60 by 20 viewport pixels at zoom 2, relative to the parent item, which stays put.
    QCOMPARE(f.label->pos(), QPointF(50, 30));
    QCOMPARE(f.item->pos(), QPointF(100, 100));
    QCOMPARE(f.label->parentItem(), f.item);
}

void TestSimpleTextItem::rightClickOpensNoMenu()
{
    Fixture f(false);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QPoint at = f.labelCentre();

    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.view.viewport(), &event);

    // The label swallows it: neither a menu of its own nor the item's.
    QCOMPARE(f.item->contextMenus, 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMenu*>(w) || !w->isVisible());

    // Elsewhere on the item the item gets it.
    f.item->addHandgrip(QPointF(-30, -30))->show();
    const QPoint onGrip = f.view.mapFromScene(QPointF(70, 70));
    QContextMenuEvent onItem(QContextMenuEvent::Mouse, onGrip, f.view.viewport()->mapToGlobal(onGrip));
    QApplication::sendEvent(f.view.viewport(), &onItem);
    QCOMPARE(f.item->contextMenus, 1);
}

QTEST_MAIN(TestSimpleTextItem)
#include "tst_simpletextitem.moc"
