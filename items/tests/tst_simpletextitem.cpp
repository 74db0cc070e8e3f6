#include "framework/simpletextitem.h"
#include "testitem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <memory>
#include <vector>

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
    void dragMovesLabelOnly_data();
    void dragMovesLabelOnly();
    void rightClickOpensNoMenu();
    void looksAsATextItem_data();
    void looksAsATextItem();
    void answersAsATextItem();
    void measuredAsItsOwnTextAndFont();
    void changedTextShownInView_data();
    void changedTextShownInView();
    void measuredLabelsKeepNoLayout();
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
    // The centroid handgrip between them takes no selection: it goes on to the item.
    QTest::newRow("label under the centroid handgrip") << true << 1.0 << true;
    QTest::newRow("label under the centroid handgrip, zoomed") << true << 0.5 << true;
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

void TestSimpleTextItem::dragMovesLabelOnly_data()
{
    QTest::addColumn<bool>("underCentroid");
    QTest::addColumn<bool>("movableItem");
    QTest::addColumn<QPointF>("moved"); // the label's new place on its parent

    // 60 by 20 viewport pixels at zoom 2; under the centroid handgrip the label keeps its size on
    // screen, as the handgrip does.
    QTest::newRow("label of the item") << false << false << QPointF(50, 30);
    // The press selects the item, which would take the drag were it not the label's.
    QTest::newRow("label of a movable item") << false << true << QPointF(50, 30);
    QTest::newRow("label under the centroid handgrip of a movable item") << true << true << QPointF(80, 40);
}

void TestSimpleTextItem::dragMovesLabelOnly()
{
    QFETCH(bool, underCentroid);
    QFETCH(bool, movableItem);
    QFETCH(QPointF, moved);
    Fixture f(underCentroid, 2.0);
    f.item->setFlag(QGraphicsItem::ItemIsMovable, movableItem);
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    const QPoint start = f.labelCentre();
    QGraphicsItem* parent = f.label->parentItem();

    QTest::mousePress(f.view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(f.view.viewport(), start + QPoint(30, 10));
    QTest::mouseMove(f.view.viewport(), start + QPoint(60, 20));
    QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, {}, start + QPoint(60, 20));

    // Relative to the parent item, which stays put.
    QCOMPARE(f.label->pos(), moved);
    QCOMPARE(f.item->pos(), QPointF(100, 100));
    QCOMPARE(f.label->parentItem(), parent);
    QVERIFY(f.item->isSelected());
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

namespace {

// The item alone in a scene, drawn at the zoom given into a picture of the size given.
QImage rendered(QGraphicsItem* item, double zoom, const QSize& size)
{
    QGraphicsScene scene;
    scene.addItem(item);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), QSizeF(size) / zoom));
    painter.end();
    scene.removeItem(item);
    return picture;
}

} // namespace

void TestSimpleTextItem::looksAsATextItem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("zoom");

    const QFont plain;
    const QFont large(QStringLiteral("DejaVu Sans Mono"), 20);
    QFont styled(QStringLiteral("DejaVu Serif"), 11, QFont::Bold, true);
    styled.setUnderline(true);
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(17);
    pixels.setStrikeOut(true);

    QTest::newRow("measure") << QStringLiteral("dist1:12.35*mm") << plain << QColor(Qt::red) << 1.0;
    QTest::newRow("measure, large") << QStringLiteral("ang1:147.20") << large << QColor(Qt::blue) << 1.0;
    QTest::newRow("measure, styled") << QStringLiteral("aera:1234.57*mm") << styled << QColor(0, 128, 0) << 1.0;
    QTest::newRow("measure, pixel size") << QStringLiteral("rad1:0.50*\u00b5m") << pixels << QColor(Qt::black) << 1.0;
    QTest::newRow("zoomed") << QStringLiteral("diam:3.14*mm") << styled << QColor(Qt::magenta) << 2.5;
    QTest::newRow("reduced") << QStringLiteral("perim:99.00*mm") << large << QColor(Qt::red) << 0.4;
    QTest::newRow("empty") << QString() << plain << QColor(Qt::red) << 1.0;
    QTest::newRow("spaces around") << QStringLiteral("  cust:7  ") << large << QColor(Qt::red) << 1.0;
    QTest::newRow("two paragraphs") << QStringLiteral("dist1:1.00*mm\ndist2:22.00*mm") << plain << QColor(Qt::red) << 1.0;
    QTest::newRow("carriage returns") << QStringLiteral("a\r\nbb\rccc") << large << QColor(Qt::red) << 1.0;
    QTest::newRow("line separator") << QStringLiteral("dist1:1.00") + QChar(QChar::LineSeparator) + QStringLiteral("mm")
                                    << styled << QColor(Qt::red) << 1.0;
    QTest::newRow("tab") << QStringLiteral("a\tb") << plain << QColor(Qt::red) << 1.0;
    QTest::newRow("translucent") << QStringLiteral("dist1:5.00*mm") << plain << QColor(255, 0, 0, 100) << 1.0;
}

// The label draws what a text item with the same text, font and colour draws, pixel for pixel,
// and fills the same rectangle.
void TestSimpleTextItem::looksAsATextItem()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(QColor, colour);
    QFETCH(double, zoom);

    auto* label = new SimpleTextItem;
    label->setDefaultTextColor(colour);
    label->setFont(font);
    label->setPlainText(text);
    auto* reference = new QGraphicsTextItem;
    reference->setDefaultTextColor(colour);
    reference->setFont(font);
    reference->setPlainText(text);

    QCOMPARE(label->boundingRect(), reference->boundingRect());
    QCOMPARE(label->toPlainText(), reference->toPlainText());
    QCOMPARE(label->font(), reference->font());
    QCOMPARE(label->defaultTextColor(), reference->defaultTextColor());

    const QSize size = (reference->boundingRect().size() * zoom).toSize() + QSize(4, 4);
    const QImage expected = rendered(reference, zoom, size);
    const QImage drawn = rendered(label, zoom, size);
    QVERIFY(expected != QImage(size, expected.format()));
    QCOMPARE(drawn, expected);
    delete label;
    delete reference;
}

// What the scene asks of an item under the pointer, answered as a text item answers.
void TestSimpleTextItem::answersAsATextItem()
{
    SimpleTextItem label;
    QGraphicsTextItem reference;
    label.setPlainText(QStringLiteral("dist1:12.35*mm"));
    reference.setPlainText(QStringLiteral("dist1:12.35*mm"));
    QCOMPARE(label.acceptHoverEvents(), reference.acceptHoverEvents());
    QCOMPARE(label.acceptDrops(), reference.acceptDrops());
    QCOMPARE(label.acceptedMouseButtons(), reference.acceptedMouseButtons());
    QCOMPARE(label.defaultTextColor(), reference.defaultTextColor());
    QCOMPARE(label.font(), reference.font());
    QCOMPARE(label.shape(), reference.shape());
    const QRectF r = reference.boundingRect();
    for (const QPointF& p : {r.topLeft(), r.bottomRight(), r.center(), r.bottomRight() + QPointF(0.01, 0)})
        QCOMPARE(label.contains(p), reference.contains(p));
}

// Labels measured one after another, the same text in other fonts and other texts in the same
// font among them: each measures as a text item of its own text and font does.
void TestSimpleTextItem::measuredAsItsOwnTextAndFont()
{
    const QFont plain;
    QFont large;
    large.setPointSize(28);
    QFont bold;
    bold.setBold(true);
    const QString text = QStringLiteral("dist1:12.35*mm");
    const QList<std::pair<QString, QFont>> sequence = {
        {text, plain}, {text, large}, {text, plain}, {QStringLiteral("dist1:99.99*mm"), plain},
        {text, bold}, {QStringLiteral("ang1:7.00"), large}, {text, large}, {text + QStringLiteral("\nx"), large}};
    for (const auto& [shown, font] : sequence) {
        SimpleTextItem label;
        label.setFont(font);
        label.setPlainText(shown);
        QGraphicsTextItem reference;
        reference.setFont(font);
        reference.setPlainText(shown);
        QCOMPARE(label.boundingRect(), reference.boundingRect());
    }
    // Measured, then given another font or text, a label measures in what it has now.
    SimpleTextItem label;
    label.setPlainText(text);
    const QRectF before = label.boundingRect();
    label.setFont(large);
    QGraphicsTextItem reference;
    reference.setFont(large);
    reference.setPlainText(text);
    QCOMPARE(label.boundingRect(), reference.boundingRect());
    QVERIFY(label.boundingRect() != before);
    label.setPlainText(QStringLiteral("ang1:7.00"));
    reference.setPlainText(QStringLiteral("ang1:7.00"));
    QCOMPARE(label.boundingRect(), reference.boundingRect());
}

namespace {

// What a view shows of an item alone in its scene, the item drawn through its cache as on screen.
QImage shownBy(QGraphicsView& view)
{
    QApplication::processEvents();
    view.viewport()->repaint();
    return view.grab().toImage();
}

} // namespace

void TestSimpleTextItem::changedTextShownInView_data()
{
    QTest::addColumn<bool>("changeFont");
    QTest::newRow("text") << false;
    QTest::newRow("text and font") << true;
}

// A label already on screen that takes a new text (or font) shows it, and nothing of the old one,
// with the rectangle of the new text, as a text item given the new text from the start shows it.
void TestSimpleTextItem::changedTextShownInView()
{
    QFETCH(bool, changeFont);
    const QFont larger(QStringLiteral("DejaVu Sans"), 16);

    QGraphicsScene scene(0, 0, 300, 80);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(300, 80);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* label = new SimpleTextItem;
    label->setDefaultTextColor(Qt::red);
    if (changeFont)
        label->setFont(larger);
    label->setPlainText(QStringLiteral("dist1:1234.56*mm"));
    scene.addItem(label);
    const QImage before = shownBy(view);
    // Shorter: what the old text covered beyond the new one is cleared.
    label->setPlainText(QStringLiteral("dist1:1.00*mm"));
    if (changeFont)
        label->setFont(QFont());
    const QRectF rect = label->boundingRect();
    const QImage after = shownBy(view);
    delete label;

    auto* reference = new QGraphicsTextItem;
    reference->setDefaultTextColor(Qt::red);
    reference->setPlainText(QStringLiteral("dist1:1.00*mm"));
    scene.addItem(reference);
    QCOMPARE(rect, reference->boundingRect());
    QVERIFY(after != before);
    QCOMPARE(after, shownBy(view));
}

// A document's labels are all measured by the scene, few are drawn: measuring a label leaves it
// no larger than before (a layout kept per label took hundreds of bytes each).
void TestSimpleTextItem::measuredLabelsKeepNoLayout()
{
#ifdef __GLIBC__
    constexpr int count = 2000;
    std::vector<std::unique_ptr<SimpleTextItem>> labels;
    for (int i = 0; i < count; ++i) {
        labels.push_back(std::make_unique<SimpleTextItem>());
        labels.back()->setPlainText(QStringLiteral("dist1:%1*mm").arg(i * 0.37, 0, 'f', 2));
    }
    // The font's shared caches are filled by a first measure apart.
    SimpleTextItem warm;
    warm.setPlainText(QStringLiteral("dist1:0.00*mm"));
    static_cast<void>(warm.boundingRect());
    const std::size_t before = mallinfo2().uordblks;
    for (const auto& label : labels)
        QVERIFY(!label->boundingRect().isEmpty());
    const std::size_t after = mallinfo2().uordblks;
    const double perLabel = (double(after) - double(before)) / count;
    QVERIFY2(perLabel < 64, qPrintable(QStringLiteral("%1 bytes kept per measured label").arg(perLabel)));
#else
    QSKIP("heap figures are read from the C library's allocator");
#endif
}

QTEST_MAIN(TestSimpleTextItem)
#include "tst_simpletextitem.moc"
