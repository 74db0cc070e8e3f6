#include "framework/abstractbaseitem.h"
#include "elementtext.h"
#include "framework/hovereventitem.h"
#include "testscene.h"
#include "tooldriver.h"

#include <QGraphicsView>
#include <QTest>

#include <cmath>

namespace {

HoverEventItem* handgripAt(AbstractBaseItem* item, int place)
{
    for (HoverEventItem* h : item->handgripItems())
        if (h->getId() == place)
            return h;
    return nullptr;
}

// The operator's left button through the view: onto the handgrip, pressed, moved (unless the
// end is the start) and released.
void dragThroughView(QGraphicsView& view, const QPointF& from, const QPointF& to)
{
    const QPoint a = view.mapFromScene(from);
    const QPoint b = view.mapFromScene(to);
    QTest::mouseMove(view.viewport(), a + QPoint(30, 30));
    QTest::mouseMove(view.viewport(), a);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
    if (b != a)
        QTest::mouseMove(view.viewport(), b);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
}

} // namespace

class TestTurnByCorner : public QObject
{
    Q_OBJECT

private slots:
    void clickOnTurnedCornerTurnsNothing_data();
    void clickOnTurnedCornerTurnsNothing();
};

void TestTurnByCorner::clickOnTurnedCornerTurnsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QPointF>>("path");
    const QList<QPointF> click{QPointF(300, 300)};
    QTest::newRow("ruler") << QStringLiteral("RulerItem") << click;
    QTest::newRow("protractor") << QStringLiteral("Custom1") << click;
    QTest::newRow("block arrow") << QStringLiteral("Arrow2Item") << click;
    QTest::newRow("text") << QStringLiteral("eTextItem")
                          << QList<QPointF>{QPointF(300, 300), QPointF(420, 380)};
}

// Turning by a corner, then clicking that corner again without a drag: the second click used to
// add the first turn once more to the stored angle, so what the item paints by that angle (the
// ruler's graduation, say) left its frame, and the document stored the doubled angle.
void TestTurnByCorner::clickOnTurnedCornerTurnsNothing()
{
    QFETCH(QString, name);
    QFETCH(QList<QPointF>, path);
    TestScene scene;
    scene.setSceneRect(0, 0, 800, 600);
    AbstractBaseItem* item = tooldriver::draw(scene, name, path);
    QVERIFY(item);
    item->forceSelectionNoMove();
    QGraphicsView view(&scene);
    view.resize(900, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    HoverEventItem* corner = handgripAt(item, 0);
    QVERIFY(corner);
    QVERIFY(corner->isVisible());
    const QPointF start = corner->scenePos();
    dragThroughView(view, start, start + QPointF(0, 60));
    const double turned = item->rotation();
    QVERIFY2(std::abs(turned) > 1, qPrintable(QString::number(turned)));
    const QPointF turnedCorner = corner->scenePos();
    QVERIFY(QLineF(start, turnedCorner).length() > 10);

    dragThroughView(view, turnedCorner, turnedCorner);
    QCOMPARE(item->rotation(), turned);
    QVERIFY(QLineF(turnedCorner, corner->scenePos()).length() < 1e-6);
    QCOMPARE(parse(elementText(item)).attribute(QStringLiteral("rotation")).toDouble(), turned);
}

QTEST_MAIN(TestTurnByCorner)
#include "tst_turnbycorner.moc"
