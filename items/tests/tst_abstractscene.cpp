/*
 * Pins what a scene shows through Qt's meta-object system and the plain state it keeps. The first
 * two tests fix the slot signatures and call slots by name; the rest cover a fresh scene's values,
 * item pointers that clear themselves, and scene settings read through an item. TestScene notes
 * calls in its calls list, which shows that a by-name call arrived and with which arguments. Each
 * test builds its own scene, so no state passes between them.
 */
#include "testitem.h"
#include "testscene.h"

#include <QMetaMethod>
#include <QTest>

class TestAbstractScene : public QObject
{
    Q_OBJECT

private slots:
    void metaObject();
    void slotsReachTheImplementation();
    void defaults();
    void guardedItems();
    void itemReadsItsScene();
};

void TestAbstractScene::metaObject()
{
    const QMetaObject& mo = AbstractScene::staticMetaObject;
    QCOMPARE(mo.className(), "AbstractScene");
    QCOMPARE(mo.superClass(), &QGraphicsScene::staticMetaObject);

    // A slot with default arguments appears once in full and then once per argument left off.
    // Order counts as well, since whole lists are compared.
    const QStringList expected{
        "getRenderToPixmap(int,bool)", "getRenderToPixmap(int)", "getRenderToPixmap()",
        "getRenderToQImage(int,bool)", "getRenderToQImage(int)", "getRenderToQImage()",
        "getFlattenQImage()", "getFlattenQImage(QRectF)",
        "setUnderlayImage(const QImage*,QPointF)", "setUnderlayImage(const QImage*)",
        "updateUnderlayImage(const QImage*,QPointF)", "updateUnderlayImage(const QImage*)",
        "copyToUnderlayImage(QImage,int,int,int,int)", "copyToUnderlayImage(QImage,QColor,int,int,int,int)",
        "copyFromUnderlayImage(int,int,int,int)", "getUnderlayImage()", "getUnderlayPixmap()",
        "getUnderlayOffset()", "getOverlayItems()", "rotateUnderlayImage(double)"};
    QStringList found;
    // Starting at methodOffset() skips what QGraphicsScene and its bases declare.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        QCOMPARE(mo.method(i).methodType(), QMetaMethod::Slot);
        found << QString::fromLatin1(mo.method(i).methodSignature());
    }
    QCOMPARE(found, expected);
}

void TestAbstractScene::slotsReachTheImplementation()
{
    TestScene scene;
    QPointF offset;
    QVERIFY(QMetaObject::invokeMethod(&scene, "getUnderlayOffset", Q_RETURN_ARG(QPointF, offset)));
    QCOMPARE(offset, QPointF(3, 4));

    // The shorter forms fill in the defaults.
    QImage image;
    QVERIFY(QMetaObject::invokeMethod(&scene, "getRenderToQImage", Q_RETURN_ARG(QImage, image)));
    QVERIFY(QMetaObject::invokeMethod(&scene, "getRenderToQImage", Q_RETURN_ARG(QImage, image), Q_ARG(int, 2)));
    const QImage* none = nullptr;
    QVERIFY(QMetaObject::invokeMethod(&scene, "setUnderlayImage", Q_ARG(const QImage*, none)));
    // A call without arguments arrives as 5 and false. getUnderlayOffset leaves no entry.
    QCOMPARE(scene.calls, QStringList({"getRenderToQImage 5 0", "getRenderToQImage 2 0", "setUnderlayImage 0 0"}));
}

void TestAbstractScene::defaults()
{
    TestScene scene;
    QVERIFY(!scene.parent());
    QVERIFY(!scene.activeItem());
    QVERIFY(!scene.currentItem());
    QVERIFY(!scene.underlayPixmapItem());
    QCOMPARE(scene.mainViewScale(), 1.0);
    QCOMPARE(scene.secondViewScale(), 1.0);
    QVERIFY(!scene.secondViewShown());
    QVERIFY(!scene.videoRunning());
}

void TestAbstractScene::guardedItems()
{
    TestScene scene;
    auto* item = new TestItem;
    scene.addPrimitive(item);
    scene.setActiveItem(item);
    scene.setCurrentItem(item);
    QCOMPARE(scene.activeItem(), item);
    // The item dies while the scene still points to it, and nothing resets the pointers by hand.
    delete item;
    QVERIFY(!scene.activeItem());
    QVERIFY(!scene.currentItem());
}

void TestAbstractScene::itemReadsItsScene()
{
    TestScene scene;
    TestItem item;
    item.setLinkScene(&scene);
    scene.setMainViewScale(1.5);
    scene.setSecondViewScale(0.5);
    scene.setSecondViewShown(true);
    QCOMPARE(item.LinkScene()->mainViewScale(), 1.5);
    QCOMPARE(item.LinkScene()->secondViewScale(), 0.5);
    QVERIFY(item.LinkScene()->secondViewShown());
}

// The class sits in a .cpp file, so its generated .moc must be included after it.
QTEST_MAIN(TestAbstractScene)
#include "tst_abstractscene.moc"
