/*
 * Checks functions that change a list of points in place, and one that finds the rectangle around
 * several lists, against values worked out by hand. Each transform row holds a callable with its
 * parameters already bound, so a single slot can run functions with different signatures. That
 * slot applies the callable to its own copy of the points and compares the outcome point by point.
 */
#include "framework/pointlisttransforms.h"

#include <QTest>

#include <cmath>
#include <functional>

using Transform = std::function<void(QList<QPointF>&)>;
// Test table cells are stored by meta type, so the callable type must be declared as one before a
// column can hold it.
Q_DECLARE_METATYPE(Transform)

class TestPointListTransforms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transforms_data();
    void transforms();
    void toRectF_data();
    void toRectF();
};

void TestPointListTransforms::transforms_data()
{
    QTest::addColumn<Transform>("transform");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<QList<QPointF>>("expected");

    const QList<QPointF> none;
    // Flipping replaces y by h - y and keeps x: 100 - 30 = 70, and 100 - 130 = -30 for a point
    // beyond the height.
    QTest::newRow("flip, h 100") << Transform([](auto& p) { pointlist_flip(p, 100); })
                                 << QList<QPointF>{{10, 30}, {-2, 130}} << QList<QPointF>{{10, 70}, {-2, -30}};
    QTest::newRow("flip, empty") << Transform([](auto& p) { pointlist_flip(p, 100); }) << none << none;
    QTest::newRow("resize") << Transform([](auto& p) { pointlist_resize(p, 2.5); }) << QList<QPointF>{{2, -4}}
                            << QList<QPointF>{{5, -10}};
    // The offset is subtracted before scaling: (3 - 1) * 2 = 4 and (4 - 1) * 2 = 6.
    QTest::newRow("resize offset in") << Transform([](auto& p) { pointlist_resize_offsetIN(p, 2, 1, 1); })
                                      << QList<QPointF>{{3, 4}} << QList<QPointF>{{4, 6}};
    // The offset is added before scaling: (3 + 1) * 2 = 8. Scaling first would give 7.
    QTest::newRow("resize offset out") << Transform([](auto& p) { pointlist_resize_offsetOUT(p, 2, 1, 1); })
                                       << QList<QPointF>{{3, 4}} << QList<QPointF>{{8, 10}};
    QTest::newRow("resize x y") << Transform([](auto& p) { pointlist_resizeXY(p, 2, -3); })
                                << QList<QPointF>{{1, 1}, {0.5, 2}} << QList<QPointF>{{2, -3}, {1, -6}};
    QTest::newRow("rotate 90") << Transform([](auto& p) { pointlist_rotate(p, 90, false); })
                               << QList<QPointF>{{1, 0}} << QList<QPointF>{{0, 1}};
    // Mirroring negates y after the turn: (1, 0) becomes (0, 1), then (0, -1). Mirrored first, the
    // point would not change and would end at (0, 1).
    QTest::newRow("rotate 90 mirrored") << Transform([](auto& p) { pointlist_rotate(p, 90, true); })
                                        << QList<QPointF>{{1, 0}} << QList<QPointF>{{0, -1}};
    const double c = std::cos(30 * M_PI / 180), s = std::sin(30 * M_PI / 180);
    // With c about 0.866 and s = 0.5, (2, 1) lands near (1.232, 1.866).
    QTest::newRow("rotate 30") << Transform([](auto& p) { pointlist_rotate(p, 30, false); })
                               << QList<QPointF>{{2, 1}} << QList<QPointF>{{2 * c - s, 2 * s + c}};
    QTest::newRow("rotate 30 mirrored") << Transform([](auto& p) { pointlist_rotate(p, 30, true); })
                                        << QList<QPointF>{{2, 1}} << QList<QPointF>{{2 * c - s, -(2 * s + c)}};
    // Only the matrix acts: a transform built by turning and scaling maps through its matrix.
    qtrans t;
    t.scale(2);
    t.rotate(90);
    t.translate(3, 0);
    // The expected points come from the matrix itself, so this row does not depend on the order in
    // which qtrans combines its steps.
    QTest::newRow("map") << Transform([t](auto& p) { pointlist_map(p, t); }) << QList<QPointF>{{1, 0}, {0, 0}}
                         << QList<QPointF>{t.matrix().map(QPointF(1, 0)), t.matrix().map(QPointF(0, 0))};
}

void TestPointListTransforms::transforms()
{
    QFETCH(Transform, transform);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<QPointF>, expected);
    transform(points);
    // A failed comparison leaves the slot, so the loop below never indexes past the end of
    // expected.
    QCOMPARE(points.size(), expected.size());
    // Points are compared by distance because the cosine of 90 degrees does not come out as
    // exactly zero in floating point.
    for (int i = 0; i < points.size(); ++i)
        QVERIFY2(QLineF(points.at(i), expected.at(i)).length() < 1e-12,
                 qPrintable(QStringLiteral("%1: %2,%3").arg(i).arg(points.at(i).x()).arg(points.at(i).y())));
}

void TestPointListTransforms::toRectF_data()
{
    using Lists = QList<QList<QPointF>>;
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QRectF>("expected");
    // Over both lists x runs from -1 to 3 and y from 2 to 5, hence a width of 4 and a height of 3.
    QTest::newRow("two lists") << Lists{{{1, 5}, {3, 2}}, {{-1, 4}}} << QRectF(-1, 2, 4, 3);
    QTest::newRow("none") << Lists{} << QRectF(0, 0, 0, 0);
    QTest::newRow("one point") << Lists{{{7, -3}}} << QRectF(7, -3, 0, 0);
    // Empty lists add nothing; counted as (0, 0) they would stretch the result to (0, 0, 3, 5).
    QTest::newRow("later lists empty") << Lists{{{1, 5}, {3, 2}}, {}, {}} << QRectF(1, 2, 2, 3);
    // The extremes start at the first point there is, wherever it lies.
    QTest::newRow("first list empty") << Lists{{}, {{10, 20}, {12, 21}}} << QRectF(10, 20, 2, 1);
    // Without a single point the result is the zero rectangle, the same as for no lists.
    QTest::newRow("only empty lists") << Lists{{}, {}} << QRectF(0, 0, 0, 0);
}

void TestPointListTransforms::toRectF()
{
    using Lists = QList<QList<QPointF>>;
    QFETCH(Lists, lists);
    QFETCH(QRectF, expected);
    QCOMPARE(pointlist_toRectF(lists), expected);
}

QTEST_MAIN(TestPointListTransforms)
#include "tst_pointlisttransforms.moc"
