/*
 * Checks qtrans, which reports an angle, a scale factor and a mirror state beside its matrix, and
 * the list helpers _flip and _map. Transforms are built step by step and their matrices compared
 * with a QTransform of the same effect. Angles and scale factors are compared with numbers worked
 * out by hand.
 */
#include "splines/qtrans.h"

#include <QTest>

class TestQtrans : public QObject
{
    Q_OBJECT

private slots:
    void angles_data();
    void angles();
    void scaleFactorIsMeanOfBoth();
    void mirrorOnceOrToggled();
    void matrixFollowsQTransform();
    void product();
    void flipAndMap();
    void libraryTransformIsIdentity();
};

void TestQtrans::angles_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<double>("angle");
    QTest::newRow("rotate 30") << false << 30.0 << 330.0;
    QTest::newRow("mirrored, rotate 30") << true << 30.0 << 30.0;
    // Unmirrored, the rotation is subtracted: 0 - 30 gives -30, wrapped to 330. Here 0 + 720 less
    // one turn stays at 360.
    QTest::newRow("-720: one wrap step only") << false << -720.0 << 360.0;
    QTest::newRow("360") << false << 360.0 << 0.0;
}

void TestQtrans::angles()
{
    QFETCH(bool, mirrored);
    QFETCH(double, rotation);
    QFETCH(double, angle);
    qtrans t;
    if (mirrored)
        t.toggleMirror_x();
    t.rotate(rotation);
    QCOMPARE(t.angle(), angle);
}

void TestQtrans::scaleFactorIsMeanOfBoth()
{
    qtrans t;
    t.scale(2.0, 4.0);
    QCOMPARE(t.scaleFactor(), 3.0);
    QCOMPARE(t.matrix(), QTransform::fromScale(2, 4));
    // Multiplies both factors, 2 and 4, to 1 and 2, whose mean is 1.5.
    t.scale(0.5);
    QCOMPARE(t.scaleFactor(), 1.5);
    t.reset();
    QCOMPARE(t.scaleFactor(), 1.0);
    QVERIFY(t.matrix().isIdentity());
}

void TestQtrans::mirrorOnceOrToggled()
{
    qtrans t;
    t.setMirror_x();
    // A second set or clear changes nothing, while a toggle undoes the one before it.
    t.setMirror_x();
    QVERIFY(t.isMirrored());
    QCOMPARE(t.matrix(), QTransform::fromScale(1, -1));
    t.clearMirror_x();
    t.clearMirror_x();
    QVERIFY(!t.isMirrored());
    QVERIFY(t.matrix().isIdentity());
    t.toggleMirror_x();
    t.toggleMirror_x();
    QVERIFY(t.matrix().isIdentity());
}

void TestQtrans::matrixFollowsQTransform()
{
    qtrans t;
    t.toggleMirror_x();
    t.rotate(37.5);
    t.scale(1.5, 0.25);
    t.translate(-3, 8);
    QTransform q;
    // Scaling by (1, -1) stands for the mirror. The steps must come in the same order as above,
    // since swapping them gives another matrix.
    q.scale(1, -1);
    q.rotate(37.5);
    q.scale(1.5, 0.25);
    q.translate(-3, 8);
    for (const QPointF p : {QPointF(0, 0), QPointF(10.5, -4), QPointF(-300, 77)})
        QCOMPARE(t.matrix().map(p), q.map(p));
    QCOMPARE(t.scaleFactor(), 0.875);
    QCOMPARE(t.angle(), 37.5);
}

void TestQtrans::product()
{
    qtrans a, b;
    a.rotate(30);     // 330
    b.toggleMirror_x();
    b.rotate(50);     // 50, mirrored
    b.scale(2);
    // Taken before a *= b, which overwrites a.
    const QTransform expected = a.matrix() * b.matrix();
    a *= b;
    QCOMPARE(a.angle(), 20.0); // mirror states differ: 330 + 50, wrapped
    QVERIFY(a.isMirrored());
    QCOMPARE(a.scaleFactor(), 2.0);
    QCOMPARE(a.matrix(), expected);
}

void TestQtrans::flipAndMap()
{
    QList<QPointF> points = {{1, 2}, {3, 4}, {5, 6}};
    QList<QPointF> out = {{9, 9}};
    _flip(points, out);
    QCOMPARE(out, (QList<QPointF>{{5, 6}, {3, 4}, {1, 2}}));
    _flip(points, points); // same list both ways
    QCOMPARE(points, (QList<QPointF>{{5, 6}, {3, 4}, {1, 2}}));
    QList<QPointF> empty;
    _flip(empty, out);
    QVERIFY(out.isEmpty());

    qtrans t;
    _map(t, points, out);
    QCOMPARE(out, points);
    t.translate(10, 0);
    // Input and output are one list here, so each point must be moved exactly once: 5 + 10 = 15.
    _map(t, points, points);
    QCOMPARE(points, (QList<QPointF>{{15, 6}, {13, 4}, {11, 2}}));
}

void TestQtrans::libraryTransformIsIdentity()
{
    qtrans* t = getTransform();
    QVERIFY(t);
    // Both calls must give the same object, so a change made through one pointer shows through the
    // other.
    QCOMPARE(t, getTransform());
    QVERIFY(t->matrix().isIdentity());
    QCOMPARE(t->angle(), 0.0);
}

QTEST_GUILESS_MAIN(TestQtrans)
#include "tst_qtrans.moc"
