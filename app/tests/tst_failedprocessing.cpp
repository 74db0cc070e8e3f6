#include "cvprocessing.h"
#include "dockpages/toolbarprocess.h"
#include "menuentries.h"
#include "pixelext/pixelext.h"
#include "runfixture.h"
#include "scene/mesurescene.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

namespace {

// A module's filter for grey pictures: a colour picture is refused, by an exception that says
// why or by a status alone. Every filter of the library takes any picture the scene holds.
class GreyOnly : public FixedProcessing
{
    Q_OBJECT
public:
    explicit GreyOnly(bool throws) : FixedProcessing({}), m_throws(throws) {}

public slots:
    void Settings(QToolButton*, void* = nullptr) override {}
    void UnSettings(QToolButton*, void* = nullptr) override {}
    int Operate(QImage& image, QImage&, QList<QColor>&, QList<QPointF>&, QList<QPointF>&, QList<_mesuresObjet>&,
                QMap<QString, double>&, void*) override
    {
        if (!image.allGray()) {
            if (m_throws)
                throw std::invalid_argument("the picture is not grey");
            return 2;
        }
        image.invertPixels();
        return 0;
    }

private:
    bool m_throws;
};

} // namespace

// A filter that refuses the picture it is given: the picture stays as it was, the status bar says
// which filter failed and why, and Run tries it again.
class tst_FailedProcessing : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init() { setUpHome(); }
    void cleanup()
    {
        clearProcessingXt();
        tearDownHome();
    }
    void refusedPictureKept_data();
    void refusedPictureKept();
};

void tst_FailedProcessing::refusedPictureKept_data()
{
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("told");
    QTest::newRow("with its reason") << true << "GreyOnly failed: the picture is not grey";
    QTest::newRow("with its status") << false << "GreyOnly failed: error 2";
}

void tst_FailedProcessing::refusedPictureKept()
{
    QFETCH(bool, throws);
    QFETCH(QString, told);
    // Each row's cleanup empties the registry, so the name is free again here.
    QVERIFY(registerProcessingXt(QStringLiteral("GreyOnly"), false, [throws](QWidget*, void*) { return new GreyOnly(throws); }));
    auto window = shown(logIn(QStringLiteral("Tester")));
    QVERIFY(window);
    ToolBarProcess* page = window->processBar();
    MesureScene* scene = window->scene();
    auto* status = window->findChild<QLabel*>(QStringLiteral("statusMessageLabel"));
    QVERIFY(status);
    const QImage picture = twoDiscs();
    scene->setUnderlayImage(&picture, QPointF(0, 0));

    QAction* action = entry(page->processingsMenu(), QStringLiteral("GreyOnly"));
    QVERIFY(action);
    QVERIFY(clickInDropDown(page->toolButtonTRESHOLD, action));
    QCOMPARE(scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), picture);
    QCOMPARE(status->text(), told);
    // Nothing to cancel; Run is there to try again.
    QVERIFY(!page->toolButtonCANCEL->isEnabled());
    QVERIFY(page->toolButtonRUN->isEnabled());

    status->clear();
    QTest::mouseClick(page->toolButtonRUN, Qt::LeftButton);
    QCOMPARE(status->text(), told);
    QCOMPARE(scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), picture);

    // Once the picture is grey, Run runs it.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    scene->setUnderlayImage(&grey, QPointF(0, 0));
    QVERIFY(page->toolButtonRUN->isEnabled());
    QTest::mouseClick(page->toolButtonRUN, Qt::LeftButton);
    QImage inverted = grey;
    inverted.invertPixels();
    QCOMPARE(scene->getUnderlayImage().convertToFormat(QImage::Format_RGB32), inverted);
}

QTEST_MAIN(tst_FailedProcessing)
#include "tst_failedprocessing.moc"
