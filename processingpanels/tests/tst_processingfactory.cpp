/*
 * Checks how processings are created by key or translated name, what each created object answers
 * about itself, and how the shared settings panel comes into being. The name tables and the panel
 * are global to the process, so the tests depend on their declaration order, in which Qt Test runs
 * them: the empty tables are checked before the first fill, and the missing panel before a user
 * name is set. Tests that install a translator refill the tables after removing it, so that later
 * tests see the untranslated names again.
 */
#include "commongui.h"
#include "cvprocessing.h"
#include "filters/filterprocessings.h"
#include "processingfactory.h"

#include <widgora/ctkpopupwidget.h>

#include <QApplication>
#include <QTranslator>
#include <QTest>

#include <memory>

class TestProcessingFactory : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: nothing has filled the names yet in this process.
    void beforeNames();
    void namesWithoutTranslator();
    void createByKeyAndName_data();
    void createByKeyAndName();
    void classAnswers_data();
    void classAnswers();
    void slotsInEveryMetaObject();
    void sharedTranslationLastKeyWins();
    void userNameBuildsOnePanel();
    void iconPaths();
    void versionList();
};

void TestProcessingFactory::beforeNames()
{
    // Before the first fill the lists already have their final lengths, 6 and 8, but hold empty
    // strings.
    QCOMPARE(imageProcAvailable(), QStringList(6, QString()));
    QCOMPARE(detectionAvailable(), QStringList(8, QString()));
    QVERIFY(getProcessing_NamesInvRef()->isEmpty());
    // Creation by key has to work while the inverse name table is still empty.
    std::unique_ptr<cvProcessing> byKey(processingCreate(QStringLiteral("Equalize"), nullptr, nullptr));
    QVERIFY(byKey);
}

void TestProcessingFactory::namesWithoutTranslator()
{
    InitProcessingNames();
    // There are more names than the 6 + 8 keys of the two lists; BlobArea, for one, has a name but
    // stands in neither list.
    QCOMPARE(getProcessing_NamesRef()->size(), 17);
    // Without a translator each text translates to itself, so the translated list must equal the
    // plain one.
    QCOMPARE(imageProcAvailable(), imageProcAvailableNoTr());
    QCOMPARE(imageProcAvailableNoTr(),
             QStringList({"ThresholdOSTU", "Threshold", "CannyEdge", "ColorEdges", "Equalize", "AutoAdjust"}));
    QCOMPARE(detectionAvailableNoTr(),
             QStringList({"Circle", "ShapeCircle", "FormArea", "FormAreaMargin", "ShapeArea",
                          "FormPolyArea", "ShapePolyArea2", "ShapePolyArea"}));
    QCOMPARE(detectionAvailable(), detectionAvailableNoTr());
    QCOMPARE(getProcessing_NamesInvRef()->value("BlobArea"), QString("BlobArea"));
}

void TestProcessingFactory::createByKeyAndName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");  // empty: no processing

    QTest::newRow("key") << "ThresholdOSTU" << "ThresholdOSTU";
    QTest::newRow("translated name") << "Seuil Otsu" << "ThresholdOSTU";
    QTest::newRow("accented name") << QString::fromUtf8("Égaliser") << "Equalize";
    QTest::newRow("untranslated key") << "AutoAdjust" << "AutoAdjust";
    QTest::newRow("colour edges") << "ColorEdges" << "ColorEdges";
    QTest::newRow("detection by translated name") << "Cercle" << "Circle";
    // CircleArea is present among the names, yet no class answers to it, so creation must give
    // null rather than some default object.
    QTest::newRow("name key without a class") << "CircleArea" << "";
    QTest::newRow("keys are case-sensitive") << "equalize" << "";
    QTest::newRow("empty") << "" << "";
}

void TestProcessingFactory::createByKeyAndName()
{
    QFETCH(QString, name);
    QFETCH(QString, className);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(OPTRIX_FIXTURE_QM_DIR "/Pixelor_fr.qm")));
    QCoreApplication::installTranslator(&translator);
    // The tables keep translated text from the moment they are filled, so they are filled again
    // while the translator is installed; otherwise "Seuil Otsu" would lead to no key.
    InitProcessingNames();
    std::unique_ptr<cvProcessing> p(processingCreate(name, nullptr, nullptr));
    // Clean-up comes before the checks, because a failing QVERIFY or QCOMPARE returns at once and
    // would leave French names to the tests that follow.
    QCoreApplication::removeTranslator(&translator);
    InitProcessingNames();

    if (className.isEmpty()) {
        QVERIFY(!p);
        return;
    }
    QVERIFY(p);
    QCOMPARE(QString(p->metaObject()->className()), className);
    // With no parent, the unique_ptr is the sole owner and the object is not deleted a second time
    // by a parent.
    QVERIFY(!p->parent());
}

void TestProcessingFactory::classAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<bool>("panel");  // settings worker, settings and parameters
    QTest::addColumn<int>("resultType");  // a detection when not 0

    QTest::newRow("CannyEdge") << "CannyEdge" << true << true << 0;
    QTest::newRow("Threshold") << "Threshold" << true << true << 0;
    QTest::newRow("ThresholdOSTU") << "ThresholdOSTU" << true << false << 0;
    QTest::newRow("Equalize") << "Equalize" << true << false << 0;
    QTest::newRow("AutoAdjust") << "AutoAdjust" << true << false << 0;
    QTest::newRow("ColorEdges") << "ColorEdges" << false << false << 0;
    QTest::newRow("Circle") << "Circle" << false << false << 0x4008;
    QTest::newRow("ShapeCircle") << "ShapeCircle" << false << false << 0x4008;
    QTest::newRow("ShapeArea") << "ShapeArea" << false << false << 4;
    QTest::newRow("FormArea") << "FormArea" << false << false << 4;
    QTest::newRow("FormAreaMargin") << "FormAreaMargin" << false << false << 4;
    QTest::newRow("ShapePolyArea") << "ShapePolyArea" << false << false << 0x20;
    QTest::newRow("ShapePolyArea2") << "ShapePolyArea2" << false << false << 0x80;
    QTest::newRow("FormPolyArea") << "FormPolyArea" << false << false << 0x80;
}

void TestProcessingFactory::classAnswers()
{
    QFETCH(QString, key);
    QFETCH(bool, grey);
    QFETCH(bool, panel);
    QFETCH(int, resultType);
    // The table needs no column of its own for detections: a nonzero result type marks one, as
    // with 4 for ShapeArea against 0 for Equalize.
    const bool detection = resultType != 0;
    std::unique_ptr<cvProcessing> p(processingCreate(key, nullptr, nullptr));
    QVERIFY(p);
    QVERIFY(p->getType().isEmpty());
    QCOMPARE(p->getInternal() != nullptr, panel);
    QCOMPARE(p->getResultType(), resultType);
    QCOMPARE(p->isGrayResult(), grey);
    QCOMPARE(p->hasSettings(), panel);
    QCOMPARE(p->isDetection(), detection);
    // Parameters exist for both kinds: CannyEdge has them through its panel, Circle as a detection
    // without a panel.
    QCOMPARE(p->hasParameters(), panel || detection);
    if (panel) {
        const QMetaObject* worker = p->getInternal()->metaObject();
        // methodOffset() is the index of the first method the class declares itself, and moc lists
        // signals before slots. The preview signal must therefore be the first one in the worker.
        QCOMPARE(worker->method(worker->methodOffset()).methodSignature(),
                 QByteArray("processingimage(void*,QImage*)"));
    }
}

// The tool bar and outside libraries reach the slots by signature through each class's own
// meta object, so every class must list all five.
void TestProcessingFactory::slotsInEveryMetaObject()
{
    // Settings and UnSettings appear twice each, since moc registers an extra signature for a slot
    // whose last argument has a default. The strings are in moc's normalized form, without spaces,
    // as indexOfSlot compares text.
    const QList<QByteArray> signatures = {
        "Settings(QToolButton*,void*)", "Settings(QToolButton*)",
        "UnSettings(QToolButton*,void*)", "UnSettings(QToolButton*)",
        "Operate(QImage&,QImage&,QList<QColor>&,QList<QPointF>&,QList<QPointF>&,"
        "QList<_mesuresObjet>&,QMap<QString,double>&,void*)",
    };
    QCOMPARE(cvProcessing::staticMetaObject.method(cvProcessing::staticMetaObject.methodOffset())
                 .methodSignature(),
             QByteArray("processingimage(void*,QImage*)"));
    for (const QString& key : imageProcAvailableNoTr() + detectionAvailableNoTr()) {
        std::unique_ptr<cvProcessing> p(processingCreate(key, nullptr, nullptr));
        if (!p)
            continue;
        const QMetaObject* mo = p->metaObject();
        for (const QByteArray& sig : signatures) {
            const int index = mo->indexOfSlot(sig.constData());
            // indexOfSlot also searches the base classes. An index below methodOffset() would mean
            // the slot is merely inherited, and -1 that it is absent; both fail here.
            QVERIFY2(index >= mo->methodOffset(), qPrintable(key + ": " + sig));
        }
        // Operate is the last signature in the list; adding another one after it would make these
        // two checks look at the wrong slot.
        const QMetaMethod operate = mo->method(mo->indexOfSlot(signatures.last().constData()));
        QCOMPARE(operate.returnType(), int(QMetaType::Int));
        QCOMPARE(operate.parameterNames().first(), QByteArray("image"));
    }
}

void TestProcessingFactory::sharedTranslationLastKeyWins()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(OPTRIX_FIXTURE_QM_DIR "/Pixelor_fr.qm")));
    QCoreApplication::installTranslator(&translator);
    InitProcessingNames();
    // The inverse table holds one key per text, so keys sharing the translation "Surface" compete
    // for one entry. The result is copied out now because the refill below replaces it.
    const QString winner = getProcessing_NamesInvRef()->value("Surface");
    const QString circle = detectionAvailable().first();
    QCoreApplication::removeTranslator(&translator);
    InitProcessingNames();
    QCOMPARE(winner, QString("SquareArea"));
    QCOMPARE(circle, QString("Cercle"));
}

void TestProcessingFactory::userNameBuildsOnePanel()
{
    // Holds only as long as no earlier test in this process sets a user name, which is what
    // creates the panel.
    QVERIFY(!processingPanel());
    processingSetUserName(QStringLiteral("anna"));
    commonGUI* panel = processingPanel();
    QVERIFY(panel);
    // The names are filled once; a second call must not refill them.
    getProcessing_NamesRef()->insert("marker", "marker");
    processingSetUserName(QStringLiteral("anna"));
    QCOMPARE(processingPanel(), panel);
    QVERIFY(getProcessing_NamesRef()->contains("marker"));
    // The table is shared by the whole process, so the marker is taken out again.
    getProcessing_NamesRef()->remove("marker");

    // The widgets come with the first anchor and stay with it.
    QWidget first, second;
    panel->build(&first);
    QVERIFY(panel->popup);
    panel->build(&second);
    // Building with a second anchor must not move the pop-up. As a child of the first widget, it
    // is deleted together with it at the end of this test.
    QCOMPARE(panel->popup->parentWidget(), &first);
}

void TestProcessingFactory::iconPaths()
{
    // The picture name is not derived from the key: FormArea uses SquareArea.png. A key without a
    // picture gives an empty path and a null icon.
    QCOMPARE(processingIconPath("FormArea"), QString(":/images/SquareArea.png"));
    QCOMPARE(processingIconPath("ShapeCircle"), QString(":/images/circleP.png"));
    QCOMPARE(processingIconPath("Threshold"), QString(":/images/treshold.png"));
    QVERIFY(processingIconPath("ThresholdOSTU").isEmpty());
    QVERIFY(getProcessingIconFor("ThresholdOSTU").isNull());
    // The library carries the pictures its processings name.
    QVERIFY(!getProcessingIconFor("FormArea").isNull());
}

void TestProcessingFactory::versionList()
{
    // A null argument is accepted, and the four strings are compared in order.
    QCOMPARE(processingInterfaceVersion(nullptr),
             QStringList({"OpenCV", "r01010", "2020.01.13", "Corvane"}));
}

QTEST_MAIN(TestProcessingFactory)
#include "tst_processingfactory.moc"
