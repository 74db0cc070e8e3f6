/*
 * Drives the curve editor with simulated mouse input and checks both its points and the spline
 * behind it, from the first sampling to a dragged point that changes the spline. The editor works
 * on a spline the test owns, passed by pointer. A widget pixel maps to a point as x / width and 1
 * - y / height, because points count upward.
 */
#include "curveedit.h"
#include "splines/spline.h"

#include <QTest>

#include <cmath>

namespace {

// An editor of 300 x 200 on screen over a spline through the given points.
struct ShownEditor
{
    explicit ShownEditor(const QList<QPointF>& points) : source(points)
    {
        editor.resize(300, 200);
        editor.show();
    }

    // Declared before the editor, which receives its address while being built, and therefore
    // destroyed after it.
    Spline source;
    CurveEdit editor{nullptr, &source};
};

} // namespace

class TestCurveEdit : public QObject
{
    Q_OBJECT

private slots:
    void sevenPointsFromSource();
    void draggingSecondCircleMovesCurve();
    void firstPointCannotBePicked();
    void noSource();
};

void TestCurveEdit::sevenPointsFromSource()
{
    Spline source(QList<QPointF>{{0, 0}, {1, 1}});
    CurveEdit editor(nullptr, &source);
    QCOMPARE(editor.size(), QSize(150, 100));
    const QList<QPointF> points = editor.points();
    QCOMPARE(points.size(), 7);
    for (int k = 0; k < 7; ++k) {
        // The product is taken in float and then widened: 0.2f and the double 0.2 differ by more
        // than QCOMPARE tolerates.
        QCOMPARE(points[k].x(), double(float(k) * 0.2f));
        // y = x on the straight source, limited to 1 beyond it.
        QCOMPARE(points[k].y(), double(std::min(float(k) * 0.2f, 1.0f)));
    }
    // The source was rebuilt through the seven points: flat after x = 1.
    QVERIFY(std::abs(source.f(1.1) - 1.0) < 0.05);

    // This source runs from -3 to 9, so both end points must come back limited to the range 0 to
    // 1.
    Spline steep(QList<QPointF>{{0, -3}, {1, 9}});
    editor.setSource(&steep);
    QCOMPARE(editor.points().first().y(), 0.0);
    QCOMPARE(editor.points().last().y(), 1.0);
}

void TestCurveEdit::draggingSecondCircleMovesCurve()
{
    ShownEditor f({{0, 0}, {1, 1}});
    QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
    const QList<QPointF> before = f.editor.points();
    // The second point, (0.2, 0.2), sits at (60, 160) in a 300 x 200 editor.
    QTest::mousePress(&f.editor, Qt::LeftButton, Qt::NoModifier, QPoint(61, 159));
    QTest::mouseMove(&f.editor, QPoint(60, 100));
    QTest::mouseRelease(&f.editor, Qt::LeftButton, Qt::NoModifier, QPoint(60, 100));
    const QList<QPointF> after = f.editor.points();
    QCOMPARE(after.size(), 7);
    // Pixel (60, 100) gives 60 / 300 = 0.2 and 1 - 100 / 200 = 0.5; pressing one pixel beside the
    // circle leaves no offset in the result.
    QCOMPARE(after[1], QPointF(0.2, 0.5));
    for (int k = 0; k < 7; ++k)
        if (k != 1)
            QCOMPARE(after[k], before[k]);
    QVERIFY(std::abs(f.source.f(0.2) - 0.5) < 1e-12);

    // After the release a move drags nothing.
    QTest::mouseMove(&f.editor, QPoint(60, 20));
    QCOMPARE(f.editor.points()[1], QPointF(0.2, 0.5));
}

void TestCurveEdit::firstPointCannotBePicked()
{
    ShownEditor f({{0, 0.5}, {1, 0.5}});
    QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
    QTest::mousePress(&f.editor, Qt::LeftButton, Qt::NoModifier, QPoint(0, 100));
    QTest::mouseMove(&f.editor, QPoint(30, 30));
    QTest::mouseRelease(&f.editor, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QCOMPARE(f.editor.points().first(), QPointF(0, 0.5));
}

void TestCurveEdit::noSource()
{
    CurveEdit editor;
    QVERIFY(editor.points().isEmpty());
    editor.setPoints({{0, 0}, {0.5, 0.5}});
    QCOMPARE(editor.points().size(), 2);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTest::mousePress(&editor, Qt::LeftButton, Qt::NoModifier, QPoint(75, 50));
    QTest::mouseMove(&editor, QPoint(10, 10));
    // In the default 150 x 100 size, pixel (10, 10) gives 10 / 150 and 1 - 10 / 100 = 0.9.
    QCOMPARE(editor.points()[1], QPointF(10.0 / 150, 0.9));
    editor.grab(); // paints without a source
}

QTEST_MAIN(TestCurveEdit)
#include "tst_curveedit.moc"
