/*
 * Drives the calibration page ToolBarCalib as an operator would and checks what it leaves in
 * globalCalibration, in its own fields and in saved files. Each test starts from one known scale,
 * a white image in a real MesureScene, and a host that records what the page asks of it. A
 * reference length typed or asked for and a pixel length from the AUTO circle or the MANUAL
 * rectangle combine into the ratios, which locking applies and saving stores. The page, the scene
 * and the tests share the single global calibration object, so init() resets it before every row,
 * and the panel has to be torn down before the scene and host it points to.
 */
#include "framework/abstractbaseitem.h"
#include "autopointparams.h"
#include "calibration.h"
#include "config/numberentry.h"
#include "dockpages/processhost.h"
#include "dockpages/toolbarcalib.h"
#include "tools/boxshapeitem.h"
#include "handgrips.h"
#include "homefixture.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "mesureindex.h"
#include "videointerfacestub.h"

#include <opencv2/imgproc.hpp>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

// Test data columns need a type known to Qt's meta-type system. The empty optional stands for a
// question the operator cancelled.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A camera that counts what the panel asks of it.
class CountingCamera : public VideoInterfaceStub
{
public:
    // Counting the calls, where a flag would do for the state, shows whether a mere refresh of a
    // locked page disables the controls a second time.
    int disables = 0;
    int enables = 0;
    cameraInfos infos;
    QStringList commands;
    void disableControls() override { ++disables; }
    void enableControls() override { ++enables; }
    QStringList commandList() override { return commands; }
    bool getCameraInfos(cameraInfos* out) override
    {
        *out = infos;
        return true;
    }
};

class CalibHost : public ProcessHost
{
public:
    // Not owned. It stays null except in camera(), so the other tests also show that the page
    // works with no camera present.
    VideoInterface* video = nullptr;
    // One entry for each call, empty lists included: an empty command list is how the page clears
    // the camera menu.
    QList<QStringList> menus;
    int saves = 0;
    VideoInterface* activeVideo() const override { return video; }
    void createMenuBars(const QStringList& commands) override { menus << commands; }
    void calibrationSaved() override { ++saves; }
};

// A calibration of 2 mm over 200 px in millimetres: 0.01 mm per pixel.
void knownCalibration()
{
    // Assigns into the existing object, so the pointer held by everyone else stays valid.
    Calibration& c = *globalCalibration;
    // Fixed desktop figures keep the results independent of the screen the tests run on.
    c = Calibration(Calibration::DesktopMetrics{96, 96, 96, 96, 1000, 800, 265, 212});
    c.circleRadiusAbs = 2;
    c.circleRadiusInPixels = 200;
    c.circleRadiusInMM = 2;
    c.factorToMM = 1;
    // Both ratios are lengths per pixel, 2 mm / 200 px = 0.01, the first in millimetres and the
    // second in the current unit, here the same. pixelsPerMM is the inverse, 200 / 2 = 100.
    c.calibrationUnitBase = c.pixelsPerCalibrationUnit = 0.01;
    c.pixelsPerMM = 100;
    c.calibrationType = 1;
    c.calibrationUnitName = Calibration::unitName(1);
}

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The item must be a BoxShapeItem, as the calibration rectangle is. Its outline is in item
// coordinates and is mapped so that the tests can compare image positions.
QRectF sceneRectOf(AbstractBaseItem* item)
{
    return item->mapRectToScene(qobject_cast<BoxShapeItem*>(item)->outlineRect());
}

// Drags the right edge of a calibration rectangle to scene x.
void dragRightEdge(AbstractBaseItem* item, double x)
{
    // Grip 4 sits on the right edge. Keeping its own y makes the drag purely horizontal, so the
    // left edge and the height stay. Without such a grip nothing moves, which the callers notice
    // by the width or the computed scale.
    if (HoverEventItem* h = handgrip(item, 4))
        dragHandgrip(h, h->scenePos(), QPointF(x, h->scenePos().y()));
}

// Finds a menu entry by its exact text, or returns nullptr if the page does not offer it.
QAction* menuAction(ToolBarCalib& panel, const QString& text)
{
    for (QAction* a : panel.calibrationMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// QObject has to be the first base for moc. The fixture supplies the temporary data root behind
// newDataRoot() and m_home.
class tst_CalibrationPanel : public QObject, private HomeFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InitToolsNames();
        // Has to come before the first init(), because knownCalibration() writes through the
        // global pointer.
        createGlobalCalibration();
    }

    void init()
    {
        newDataRoot();
        QDir(m_home->path()).mkpath(QStringLiteral("Calibrations"));
        // Set before the panel is built, so that the page never sees the scale left by the
        // previous test.
        knownCalibration();
        m_host = std::make_unique<CalibHost>();
        // Mode 3 is the administrator's, the one in which this page may calibrate.
        // userLockKeepsTheRectangle() switches to 2, the user's.
        m_host->setApplicationMode(3);
        m_scene = std::make_unique<MesureScene>();
        setImage(1000, 800);
        m_messages.clear();
        setAskOperatorHandler([this](const OperatorQuestion& q) {
            m_messages << q.title + QLatin1Char('|') + q.text;
            // Confirms a save when one is offered and acknowledges anything else, so no test stops
            // at a dialog.
            return q.buttons.testFlag(QMessageBox::Save) ? QMessageBox::Save : QMessageBox::Ok;
        });
        // Comes last: the panel takes plain pointers to the scene and the host, which must exist
        // before it and outlive it.
        m_panel = std::make_unique<ToolBarCalib>(nullptr, 1, nullptr, m_scene.get(), m_host.get());
    }

    void cleanup()
    {
        m_panel.reset();
        // No event loop runs between tests, so objects given to deleteLater() would linger. They
        // are destroyed here, while the scene they may belong to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_scene.reset();
        setAskOperatorHandler({});
    }

    // The value question: the answer is taken in the unit shown, the reference is then held in
    // millimetres and the next computation puts the unit back, with the exact value.
    void valueQuestion_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<std::optional<double>>("answer");
        QTest::addColumn<double>("millimetres");
        QTest::addColumn<int>("messages");

        QTest::newRow("Micron 4") << 0 << std::optional<double>(4) << 0.004 << 0;
        QTest::newRow("Micron 12.345 kept whole") << 0 << std::optional<double>(12.345) << 0.012345 << 0;
        QTest::newRow("Inch 1") << 3 << std::optional<double>(1) << 25.4 << 0;
        // One point counts as 0.352 mm here, so 10 points are 3.52 mm.
        QTest::newRow("Points 10") << 5 << std::optional<double>(10) << 3.52 << 0;
        QTest::newRow("Millimeter 1.5") << 1 << std::optional<double>(1.5) << 1.5 << 0;
        // A negative length in the millimetres column marks a row whose answer must leave
        // everything as it was.
        QTest::newRow("cancelled") << 0 << std::optional<double>() << -1.0 << 0;
        QTest::newRow("zero refused") << 1 << std::optional<double>(0) << -1.0 << 1;
        QTest::newRow("negative refused") << 0 << std::optional<double>(-3) << -1.0 << 1;
        // The limit applies to the converted length, not to the number typed: 700 inches are 700 *
        // 25.4 = 17780 mm, above 16384.
        QTest::newRow("beyond 16384 mm refused") << 3 << std::optional<double>(700) << -1.0 << 1;
    }

    void valueQuestion()
    {
        QFETCH(int, unit);
        QFETCH(std::optional<double>, answer);
        QFETCH(double, millimetres);
        QFETCH(int, messages);

        m_panel->comboBoxUnit->setCurrentIndex(unit);
        // Copied after the unit is selected, because that selection already rewrites the reference
        // and the ratio per unit.
        const Calibration before = *globalCalibration;
        QString askedIn;
        m_panel->setValueQuestion([&](const QString&, const QString& label, double) {
            askedIn = label;
            return answer;
        });
        m_panel->opASK();
        QCOMPARE(askedIn, Calibration::unitName(unit));
        QCOMPARE(m_messages.size(), messages);
        if (millimetres < 0) {
            QVERIFY(*globalCalibration == before);
            QCOMPARE(m_panel->comboBoxUnit->currentIndex(), unit);
            return;
        }
        QCOMPARE(globalCalibration->circleRadiusAbs, millimetres);
        // Between the question and the computation the page stands on millimetres, entry 1, and
        // remembers the operator's unit for opCalibCompute() to restore.
        QCOMPARE(m_panel->comboBoxUnit->currentIndex(), 1);
        QCOMPARE(m_panel->unitToRestore(), unit);

        m_panel->opCalibCompute();
        const Calibration& c = *globalCalibration;
        QCOMPARE(m_panel->comboBoxUnit->currentIndex(), unit);
        QCOMPARE(c.calibrationType, unit);
        // Back in the operator's unit: the answer itself, and every ratio from 200 px.
        QVERIFY(std::fabs(c.circleRadiusAbs - *answer) <= 1e-12 * *answer);
        // For the row Micron 4 the reference is 0.004 mm over 200 px: 200 / 0.004 = 50000 px per
        // mm, 0.004 / 200 = 0.00002 mm per pixel, and divided by the unit's 0.001 mm that is 0.02
        // micrometres per pixel.
        QVERIFY(std::fabs(c.pixelsPerMM - 200 / millimetres) <= 1e-12 * c.pixelsPerMM);
        QVERIFY(std::fabs(c.calibrationUnitBase - millimetres / 200) <= 1e-15);
        QVERIFY(std::fabs(c.pixelsPerCalibrationUnit - millimetres / 200 / Calibration::unitFactorToMM(unit))
                <= 1e-12 * c.pixelsPerCalibrationUnit);
        QCOMPARE(m_panel->lineEditUnitPX->text(), QString::number(200 / millimetres, 'f', 2));
    }

    // A unit change tells the same reference in the new unit; the ratios per millimetre stay.
    void unitChangeKeepsTheScale_data()
    {
        QTest::addColumn<QList<int>>("units");
        QTest::newRow("mm, Micron, mm") << QList<int>{0, 1};
        // Several changes in a row show that converting from unit to unit does not build up an
        // error.
        QTest::newRow("Micron, Inch, Points, Feet, mm") << QList<int>{0, 3, 5, 4, 1};
        QTest::newRow("Centimeter") << QList<int>{2};
    }

    void unitChangeKeepsTheScale()
    {
        QFETCH(QList<int>, units);
        for (int unit : units) {
            m_panel->comboBoxUnit->setCurrentIndex(unit);
            const Calibration& c = *globalCalibration;
            const double factor = Calibration::unitFactorToMM(unit);
            QCOMPARE(c.pixelsPerMM, 100.0);
            QCOMPARE(c.calibrationUnitBase, 0.01);
            // The expected value is derived from the original 2 mm at every step, not from the
            // step before. In Micron it is 2 / 0.001 = 2000 with 0.01 / 0.001 = 10 per pixel; in
            // Inch it is 2 / 25.4, about 0.0787.
            QVERIFY(std::fabs(c.circleRadiusAbs - 2 / factor) <= 1e-12 * c.circleRadiusAbs);
            QVERIFY(std::fabs(c.pixelsPerCalibrationUnit - 0.01 / factor) <= 1e-15 / factor);
            QCOMPARE(c.circleRadiusInPixels, 200.0);
            QCOMPARE(m_panel->lineEditUnitPX->text(), QStringLiteral("100.00"));
        }
    }

    // AUTO takes the finder's first size as the radius; a circle not wider than a tenth of the
    // image is not trusted and changes nothing.
    void automatic_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QRectF>("rectangle");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("pixelsPerMM");

        // The default square has sides of 80 px and starts 41 px before the middle of the image:
        // 500 - 41 = 459 and 400 - 41 = 359. It is placed when AUTO finds nothing usable.
        const QRectF byDefault(459, 359, 80, 80);
        // The radius has to exceed a tenth of the image's width, 1000 / 10 = 100, so exactly 100.0
        // is still refused and 100.5 passes.
        QTest::newRow("radius 100.0 untrusted") << true << 100.0 << byDefault << "opCalib|Untrusted Operate" << 100.0;
        // The square goes around the circle: from the centre (400, 300) less 100.5 to (299.5,
        // 199.5), with sides of 201. The scale becomes 100.5 px / 2 mm = 50.25 px per mm.
        QTest::newRow("radius 100.5") << true << 100.5 << QRectF(299.5, 199.5, 201, 201) << "" << 100.5 / 2;
        QTest::newRow("none") << false << 0.0 << byDefault << "opCalib|Invalid Operate" << 100.0;
    }

    void automatic()
    {
        QFETCH(bool, found);
        QFETCH(double, radius);
        QFETCH(QRectF, rectangle);
        QFETCH(QString, message);
        QFETCH(double, pixelsPerMM);

        const Calibration before = *globalCalibration;
        m_panel->setCircleFinder([&](QImage& image, QList<QPointF>& sizes, QList<QPointF>& centres) {
            // Also checks the input: the finder must get the scene's image at full width, or the
            // row fails as if no circle were there.
            if (image.width() != 1000)
                return false;
            // The second circle is a decoy; if it were used, the radius would be 30.
            sizes = {QPointF(radius, radius), QPointF(30, 30)};
            centres = {QPointF(400, 300), QPointF(10, 10)};
            return found;
        });
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("AUTO")));
        QCOMPARE(m_messages.join(QLatin1Char('/')), message);
        QVERIFY(m_panel->calibrationRectangle());
        QCOMPARE(sceneRectOf(m_panel->calibrationRectangle()), rectangle);
        QCOMPARE(globalCalibration->pixelsPerMM, pixelsPerMM);
        if (message.isEmpty()) {
            QCOMPARE(globalCalibration->circleRadiusInPixels, radius);
            QVERIFY(m_panel->comboBoxUnit->isEnabled());
        } else {
            Calibration expected = before;
            // A refused AUTO may still renew the date, so the date is taken over before the rest
            // is compared.
            expected.operationDate = globalCalibration->operationDate;
            QVERIFY(*globalCalibration == expected);
            QCOMPARE(globalCalibration->circleRadiusInPixels, 200.0);
            // The unit can be changed only after a circle has been accepted; a refusal leaves the
            // box disabled beside the default rectangle.
            QVERIFY(!m_panel->comboBoxUnit->isEnabled());
        }
        QCOMPARE(m_host->status(), QStringLiteral("Calibration"));
    }

    // The reference typed and not entered (the pop-up's entry is chosen without leaving the box)
    // is the one AUTO computes with.
    void automaticTakesTheTypedReference()
    {
        // Fitted as in the program, the box holds typed text back until Enter or until it is left.
        // AUTO must therefore fetch the pending 3 itself: 120 px / 3 mm = 40 px per mm, where the
        // old reference of 2 would give 60.
        NumberEntry::fit(m_panel->doubleSpinRADIUS);
        m_panel->setCircleFinder([](QImage&, QList<QPointF>& sizes, QList<QPointF>& centres) {
            sizes = {QPointF(120, 120)};
            centres = {QPointF(400, 300)};
            return true;
        });
        QTest::keyClick(m_panel->doubleSpinRADIUS, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_panel->doubleSpinRADIUS, QStringLiteral("3"));
        // Triggered through the action and not by calling calibrationSupport(), so the path from
        // the menu to the page is covered too.
        menuAction(*m_panel, QStringLiteral("AUTO"))->trigger();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('/'))));
        QCOMPARE(globalCalibration->circleRadiusAbs, 3.0);
        QCOMPARE(globalCalibration->pixelsPerMM, 40.0);
    }

    void manualPlacesTheDefaultRectangle()
    {
        // A second image size shows that the square follows the middle: 640 - 41 = 599 and 480 -
        // 41 = 439.
        setImage(1280, 960);
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("MANUAL")));
        QVERIFY(m_panel->isManual());
        QVERIFY(m_panel->calibrationRectangle());
        QCOMPARE(sceneRectOf(m_panel->calibrationRectangle()), QRectF(599, 439, 80, 80));
        QCOMPARE(m_panel->calibrationRectangle()->getType(), QStringLiteral("RectCalibItem"));
        // Placing the rectangle computes nothing; the scale changes when the rectangle is applied.
        QCOMPARE(globalCalibration->pixelsPerMM, 100.0);
    }

    // The administrator's lock reads the rectangle: its width after MANUAL, its half width after
    // AUTO (the square around the circle).
    void administratorLock_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("rightEdge"); // scene x, or 0 to leave the rectangle
        QTest::addColumn<double>("expected");

        // The rectangle starts at x = 459, so a right edge at 609 gives a width of 150, the same
        // as the stored length, and 610 gives 151.
        QTest::newRow("MANUAL 150 on 150") << true << 150.0 << 609.0 << 150.0;
        QTest::newRow("MANUAL 151 on 150") << true << 150.0 << 610.0 << 151.0;
        QTest::newRow("AUTO r 120, square kept") << false << 120.0 << 0.0 << 120.0;
        // The square around the circle runs from 400 - 120 = 280 to 520. Pulled to 530 it is 250
        // wide, and half of that is 125.
        QTest::newRow("AUTO r 120, square widened to 250") << false << 120.0 << 530.0 << 125.0;
    }

    void administratorLock()
    {
        QFETCH(bool, manual);
        QFETCH(double, pixels);
        QFETCH(double, rightEdge);
        QFETCH(double, expected);

        m_panel->setCircleFinder([](QImage&, QList<QPointF>& sizes, QList<QPointF>& centres) {
            sizes = {QPointF(120, 120)};
            centres = {QPointF(400, 300)};
            return true;
        });
        m_panel->calibrationSupport(menuAction(*m_panel, manual ? QStringLiteral("MANUAL") : QStringLiteral("AUTO")));
        AbstractBaseItem* rect = m_panel->calibrationRectangle();
        QVERIFY(rect);
        globalCalibration->circleRadiusInPixels = pixels;
        // Marks a computation: a lock that recomputes puts the true ratio back.
        globalCalibration->pixelsPerMM = -1;
        if (manual)
            QCOMPARE(sceneRectOf(rect).left(), 459.0);
        if (rightEdge > 0)
            dragRightEdge(rect, rightEdge);
        m_panel->msNAME->setText(QStringLiteral("Bench 2"));
        m_panel->doubleSpinDIST->setValue(12.5);

        m_panel->opLockUnlock();
        QVERIFY(m_panel->locked);
        QCOMPARE(globalCalibration->circleRadiusInPixels, expected);
        // An unchanged length must not trigger a computation, so the marker -1 survives. A changed
        // one is divided by the 2 mm reference: 151 / 2 = 75.5 and 125 / 2 = 62.5.
        QCOMPARE(globalCalibration->pixelsPerMM, expected == pixels ? -1.0 : expected / 2);
        // Besides the rectangle, the lock takes over the name and the distance as they stand on
        // the page.
        QCOMPARE(globalCalibration->operationName, QStringLiteral("Bench 2"));
        QCOMPARE(globalCalibration->referenceDistancePos, 12.5);
        QVERIFY(!m_panel->calibrationRectangle());
        QVERIFY(!m_panel->toolButtonCalib->isEnabled());
        QVERIFY(!m_panel->toolButtonASK->isEnabled());
        // The lock drops the rectangle through a deferred deletion. The unit box is looked at only
        // after that deletion has been carried out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_panel->comboBoxUnit->isEnabled());
    }

    // After AUTO refused the picture the rectangle is the default square, not one around a
    // circle: the lock keeps the calibration (reading the square's half width made every later
    // measure 5 times too large). A refusal before or after an accepted AUTO, in either order.
    void lockAfterRefusedAuto_data()
    {
        QTest::addColumn<QList<double>>("radii"); // per AUTO: 0 finds nothing, 100 is too small
        QTest::addColumn<QString>("messages");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<double>("pixelsPerMM");

        const QString untrusted = QStringLiteral("opCalib|Untrusted Operate");
        const QString invalid = QStringLiteral("opCalib|Invalid Operate");
        // The stored 200 px over 2 mm have to stay. Half of the default square would be 40 px and
        // give 20 px per mm.
        QTest::newRow("Untrusted Operate") << QList<double>{100} << untrusted << 200.0 << 100.0;
        QTest::newRow("Invalid Operate") << QList<double>{0} << invalid << 200.0 << 100.0;
        // A refusal does not undo an earlier success: the 120 px remain, 120 / 2 = 60 px per mm,
        // although the square now shown is the default one.
        QTest::newRow("accepted r 120, then Untrusted") << QList<double>{120, 100} << untrusted << 120.0 << 60.0;
        QTest::newRow("Untrusted, then accepted r 120") << QList<double>{100, 120} << untrusted << 120.0 << 60.0;
        QTest::newRow("accepted r 120, then Invalid") << QList<double>{120, 0} << invalid << 120.0 << 60.0;
        QTest::newRow("Invalid, then accepted r 120") << QList<double>{0, 120} << invalid << 120.0 << 60.0;
    }

    void lockAfterRefusedAuto()
    {
        QFETCH(QList<double>, radii);
        QFETCH(QString, messages);
        QFETCH(double, pixels);
        QFETCH(double, pixelsPerMM);

        double radius = 0;
        // Captures the radius by reference, so the loop below decides for each AUTO what the
        // finder reports. A radius of 0 means no circle.
        m_panel->setCircleFinder([&](QImage&, QList<QPointF>& sizes, QList<QPointF>& centres) {
            sizes = {QPointF(radius, radius)};
            centres = {QPointF(400, 300)};
            return radius > 0;
        });
        for (double r : radii) {
            radius = r;
            QAction* autoAction = menuAction(*m_panel, QStringLiteral("AUTO"));
            QVERIFY(autoAction);
            autoAction->trigger();
            QVERIFY(m_panel->calibrationRectangle());
        }
        QCOMPARE(m_messages.join(QLatin1Char('/')), messages);
        const Calibration before = *globalCalibration;
        QCOMPARE(before.circleRadiusInPixels, pixels);

        QTest::mouseClick(m_panel->toolButtonLOCKER, Qt::LeftButton);
        QVERIFY(m_panel->locked);
        QVERIFY(!m_panel->calibrationRectangle());
        QCOMPARE(globalCalibration->circleRadiusInPixels, pixels);
        QCOMPARE(globalCalibration->pixelsPerMM, pixelsPerMM);
        // Goes beyond the two lengths above: the lock may not alter any compared part of the
        // calibration after a refusal.
        QVERIFY(*globalCalibration == before);
        QCOMPARE(m_messages.join(QLatin1Char('/')), messages);
    }

    // The reference typed anew over a rectangle as wide as the last one: the lock computes the
    // ratio from what the page shows, not the one of the reference before.
    void referenceTypedAloneCountsAtTheLock()
    {
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("MANUAL")));
        AbstractBaseItem* rect = m_panel->calibrationRectangle();
        QVERIFY(rect);
        // 459 + 200 = 659 makes the rectangle exactly as wide as the stored length. A lock that
        // looks only for a changed width would skip the computation and keep the scale of the old
        // reference.
        dragRightEdge(rect, 659);
        QCOMPARE(sceneRectOf(rect).width(), globalCalibration->circleRadiusInPixels);
        QTest::keyClick(m_panel->doubleSpinRADIUS, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_panel->doubleSpinRADIUS, QStringLiteral("5"));
        // Return commits the number, so here the reference is already entered when the lock is
        // clicked.
        QTest::keyClick(m_panel->doubleSpinRADIUS, Qt::Key_Return);
        QCOMPARE(m_panel->doubleSpinRADIUS->value(), 5.0);
        QTest::mouseClick(m_panel->toolButtonLOCKER, Qt::LeftButton);
        QVERIFY(m_panel->locked);
        QCOMPARE(globalCalibration->circleRadiusInMM, 5.0);
        // 5 mm over 200 px is 0.025 mm per pixel, and the other way round 200 / 5 = 40 px per mm.
        QCOMPARE(globalCalibration->pixelsPerCalibrationUnit, 5.0 / 200);
        QCOMPARE(globalCalibration->pixelsPerMM, 40.0);
    }

    void userLockKeepsTheRectangle()
    {
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("MANUAL")));
        QVERIFY(m_panel->calibrationRectangle());
        dragRightEdge(m_panel->calibrationRectangle(), 700);
        // The mode changes only after the rectangle has been placed and dragged, so there is an
        // unapplied change that a user's lock could wrongly take over.
        m_host->setApplicationMode(2);
        const Calibration before = *globalCalibration;
        m_panel->opLockUnlock();
        QVERIFY(m_panel->locked);
        QVERIFY(m_panel->calibrationRectangle());
        QVERIFY(*globalCalibration == before);
        // A user calibrates nothing.
        m_panel->opUnlock();
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("AUTO")));
        QVERIFY(*globalCalibration == before);
    }

    void anotherPageRemovesTheRectangle()
    {
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("MANUAL")));
        // A QPointer turns null when its object is destroyed, which lets the test tell a rectangle
        // merely forgotten by the panel from one really deleted.
        QPointer<AbstractBaseItem> rect = m_panel->calibrationRectangle();
        QVERIFY(rect);
        const Calibration before = *globalCalibration;
        m_panel->tabSelectionChanged(1);
        QVERIFY(rect);
        // 1 stands for the page being shown and 0 for its being left. The panel lets go of the
        // rectangle at once, while the object itself goes with the deferred deletion below.
        m_panel->tabSelectionChanged(0);
        QVERIFY(!m_panel->calibrationRectangle());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rect);
        QVERIFY(*globalCalibration == before);
    }

    void loadedInchSelectsItsEntry()
    {
        Calibration& c = *globalCalibration;
        // Sets the unit as a loaded file would, by name and index, and leaves the remaining values
        // in millimetres for updateUI() to bring into line.
        c.calibrationUnitName = Calibration::unitName(3);
        c.calibrationType = 3;
        m_panel->updateUI();
        QCOMPARE(m_panel->comboBoxUnit->currentIndex(), 3);
        QCOMPARE(c.factorToMM, 25.4);
        QCOMPARE(c.pixelsPerMM, 100.0);
        // The scale per millimetre stays, and the values told in the unit are divided by 25.4:
        // 0.01 mm per pixel becomes about 0.000394 inch, and the 2 mm reference about 0.0787 inch.
        QVERIFY(std::fabs(c.pixelsPerCalibrationUnit - 0.01 / 25.4) < 1e-18);
        QVERIFY(std::fabs(c.circleRadiusAbs - 2 / 25.4) < 1e-15);
        // An unknown unit name leaves the entry.
        c.calibrationUnitName = QStringLiteral("Furlong");
        m_panel->updateUI();
        QCOMPARE(m_panel->comboBoxUnit->currentIndex(), 3);
    }

    // Showing the calibration never writes the spin box's rounding back.
    void showingKeepsTheReference()
    {
        globalCalibration->circleRadiusAbs = 1.23456789;
        m_panel->updateUI();
        // The box rounds to four decimals. Setting it from code emits its change signal just like
        // typing does, so the page has to keep that signal from storing 1.2346 as the reference.
        QCOMPARE(m_panel->doubleSpinRADIUS->value(), 1.2346);
        QCOMPARE(globalCalibration->circleRadiusAbs, 1.23456789);
        globalCalibration->circleRadiusAbs = 20000;
        m_panel->updateUI();
        QCOMPARE(globalCalibration->circleRadiusAbs, 20000.0);
    }

    void zeroLengthsAreRefused_data()
    {
        QTest::addColumn<double>("reference");
        QTest::addColumn<double>("pixels");
        QTest::newRow("zero reference") << 0.0 << 200.0;
        QTest::newRow("zero pixels") << 2.0 << 0.0;
        // A NaN is neither below, equal to nor above 0, so a plain test for "not greater than
        // zero" written as <= would let it through.
        QTest::newRow("undefined pixels") << 2.0 << std::nan("");
    }

    void zeroLengthsAreRefused()
    {
        QFETCH(double, reference);
        QFETCH(double, pixels);
        globalCalibration->circleRadiusAbs = reference;
        globalCalibration->circleRadiusInPixels = pixels;
        m_panel->opCalibCompute();
        QCOMPARE(m_messages.size(), 1);
        // The earlier scale must survive a refusal. Dividing first and checking afterwards would
        // leave 0, infinity or NaN in it.
        QCOMPARE(globalCalibration->pixelsPerMM, 100.0);
        QCOMPARE(globalCalibration->calibrationUnitBase, 0.01);
        QVERIFY(std::isfinite(globalCalibration->pixelsPerCalibrationUnit));
    }

    // The real detection on a black disc of radius 150 px over 1.5 mm: about 100 px per mm, and
    // exactly the radius of the disc's area, the pixels drawn (the detector's key point diameter,
    // measured to the outline through the boundary pixels' centres, is half a pixel off), to every
    // digit of a double.
    void discCalibration()
    {
        // The matrix takes rows before columns, so this is 1000 wide and 800 high, while the
        // centre below is given as x, y.
        cv::Mat picture(800, 1000, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::circle(picture, cv::Point(520, 410), 150, cv::Scalar(0, 0, 0), cv::FILLED, cv::LINE_8);
        // This image only wraps the matrix's memory, with the matrix's own line length, so the
        // matrix must stay alive while it is used. The conversion below produces an image with
        // pixels of its own.
        QImage image(picture.data, picture.cols, picture.rows, int(picture.step), QImage::Format_BGR888);
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        m_scene->setUnderlayImage(&rgb);

        cv::Mat grey;
        cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
        // The circle is drawn without smoothing, so every pixel is plain black or white and the
        // count of black ones is the disc's area. Solving area = pi * r * r for r gives the radius
        // to expect.
        const double drawn = cv::countNonZero(grey == 0);
        const double radius = std::sqrt(drawn / M_PI);

        // Gives 1.5 mm as the reference through the page's own question, so that AUTO then divides
        // the radius found by 1.5: about 150 / 1.5 = 100.
        m_panel->setValueQuestion([](const QString&, const QString&, double) { return std::optional<double>(1.5); });
        m_panel->opASK();
        m_panel->calibrationSupport(menuAction(*m_panel, QStringLiteral("AUTO")));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('/'))));
        const double perMM = globalCalibration->pixelsPerMM;
        QVERIFY2(std::fabs(perMM - 100) <= 3, qPrintable(QString::number(perMM)));
        QCOMPARE(perMM, radius / 1.5);
        QCOMPARE(globalCalibration->circleRadiusInPixels, radius);

        // The lock reads half the square's width back from the scene. That has to match the stored
        // radius, or locking would shift the scale just measured.
        m_panel->opLockUnlock();
        QCOMPARE(globalCalibration->pixelsPerMM, perMM);
        QCOMPARE(globalCalibration->circleRadiusInPixels, radius);
    }

    void camera()
    {
        CountingCamera camera;
        camera.infos.moduleName = QStringLiteral("FakeCam");
        camera.infos.cameraModel = QStringLiteral("Model 7");
        camera.infos.cameraSerial = QStringLiteral("SN-42");
        camera.infos.zoom = 3.5;
        camera.infos.focus = 812;
        camera.infos.imageWidth = 1000;
        camera.infos.count = 2;
        camera.infos.values[1] = 77;
        camera.commands = {QStringLiteral("AUTO"), QStringLiteral("SEPARATOR"), QStringLiteral("LEFT")};
        m_host->video = &camera;
        // The page listens only to cameras that are connected to it; the test makes the
        // connections itself.
        connect(&camera, &VideoInterface::zoomchange, m_panel.get(), &ToolBarCalib::VideozoomChange);
        connect(&camera, &VideoInterface::focuschange, m_panel.get(), &ToolBarCalib::VideofocusChange);
        connect(&camera, &VideoInterface::valuechange, m_panel.get(), &ToolBarCalib::VideovalueChange);

        // The page shown takes the camera's identity, not its lens positions.
        const double zoom = globalCalibration->cameraState.zoom;
        const double focus = globalCalibration->cameraState.focus;
        m_panel->tabSelectionChanged(1);
        // Everything the camera reports, except the two lens positions, which keep the values from
        // before the page was shown.
        cameraInfos expected = camera.infos;
        expected.zoom = zoom;
        expected.focus = focus;
        QVERIFY(globalCalibration->cameraState == expected);
        QCOMPARE(m_panel->lineEditCamera->text(), QStringLiteral("Model 7"));

        m_panel->opLockUnlock();
        QCOMPARE(camera.disables, 1);
        QCOMPARE(camera.enables, 0);
        // The lock's refresh takes the lens positions as the reference.
        QVERIFY(globalCalibration->cameraState == camera.infos);
        QCOMPARE(m_host->cameraSetting(), QStringLiteral("Model 7"));
        QCOMPARE(m_panel->lineEditZOOMPOS->text(), QStringLiteral("3.5"));
        // Refreshing a page that is already locked must not send the camera a second request to
        // disable its controls.
        m_panel->updateUI();
        QCOMPARE(camera.disables, 1);
        m_panel->opLockUnlock();
        QCOMPARE(camera.enables, 1);
        QCOMPARE(camera.disables, 1);

        emit camera.zoomchange(&camera, 1.25);
        emit camera.focuschange(&camera, 1234567.0);
        QCOMPARE(globalCalibration->cameraState.zoom, 1.25);
        // Shown with six significant digits, so 1234567 appears as 1.23457e+06. Only the display
        // is shortened.
        QCOMPARE(m_panel->lineEditFOCUSPOS->text(), QStringLiteral("1.23457e+06"));

        // A change that does not concern the device must not touch the camera menu.
        emit camera.valuechange(&camera, QStringLiteral("FILEOPERATION"), QStringLiteral("x"));
        QVERIFY(m_host->menus.isEmpty());
        // Selecting the model already in use clears the menu, hence one empty list, and raises no
        // message.
        emit camera.valuechange(&camera, QStringLiteral("DEVICESELECT"), QStringLiteral("Model 7"));
        QCOMPARE(m_host->menus, (QList<QStringList>{{}}));
        QVERIFY(m_messages.isEmpty());
        emit camera.valuechange(&camera, QStringLiteral("DEVICESELECT"), QStringLiteral("Model 9"));
        QCOMPARE(m_messages, QStringList{"DEVICE SELECT|camera has changed: use update button"});
        QCOMPARE(globalCalibration->cameraState.cameraModel, QStringLiteral("Model 9"));
        QCOMPARE(m_host->cameraSetting(), QStringLiteral("Model 9"));
        // The second selection adds two entries to the first one: an empty list that clears the
        // menu, then the new camera's commands.
        QCOMPARE(m_host->menus, (QList<QStringList>{{}, {}, camera.commands}));
    }

    // Saving under the calibration's name: read back by xmllint and by a fresh calibration.
    void saveAndReadBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("Lab 1") << "Lab 1" << "Lab 1.cal";
        // Leading dots are dropped and the slash becomes an underscore, so the file cannot land
        // one folder higher.
        QTest::newRow("../x stays inside") << "../x" << "_x.cal";
    }

    void saveAndReadBack()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        m_panel->comboBoxUnit->setCurrentIndex(0);
        m_panel->msNAME->setText(name);
        m_panel->opNAME->setText(QStringLiteral("Ann"));
        m_panel->doubleSpinDIST->setValue(7.25);
        m_panel->opSave();
        QCOMPARE(m_host->saves, 1);
        const QString folder = m_home->path() + QStringLiteral("/Calibrations");
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{file});
        // Looks in the folder above, where "../x" would have been written if it were taken as a
        // path.
        QCOMPARE(QDir(m_home->path()).entryList(QDir::Files), QStringList());
        const QString path = folder + QLatin1Char('/') + file;

        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"),
                      {QStringLiteral("--xpath"), QStringLiteral("string(//calib/@pixelsPerCalibrationUnit)"), path});
        QVERIFY(xmllint.waitForFinished(30000));
        QCOMPARE(xmllint.exitCode(), 0);
        const double stored = QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed().toDouble();
        QCOMPARE(stored, globalCalibration->pixelsPerCalibrationUnit);
        // The scale of 0.01 mm per pixel told in Micron: 0.01 / 0.001 = 10.
        QCOMPARE(stored, 10.0); // micrometres per pixel

        // Built with desktop figures of zero, so that the desktop values can match only if they
        // really come from the file.
        Calibration fresh(Calibration::DesktopMetrics{});
        QString readPath = path;
        QVERIFY(fresh.readFile(readPath));
        QVERIFY(fresh == *globalCalibration);
        // Only the file's name is altered for the disk; inside the file the operation keeps the
        // name as typed.
        QCOMPARE(fresh.operationName, name);
        QCOMPARE(fresh.referenceDistancePos, 7.25);
    }

    // MANUAL on a reference of 12.5 mm spanned by 250 px, "12.5" typed in Distance Val, then S:
    // the rectangle is applied by U only, so S with the rectangle not applied asks, and never
    // saves the ratio in use without a word. The file is read back by xmllint and taken as the
    // calibration; a line of 160 px then measures 8 mm at 20 px per mm.
    void savingAnUnappliedRectangleAsks_data()
    {
        QTest::addColumn<bool>("lockFirst");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<double>("pixelsPerMM");

        // Locking first applies the rectangle, 250 px / 12.5 mm = 20 px per mm, so saving has
        // nothing left to ask. NoButton is a placeholder that is never returned in this row.
        QTest::newRow("U, then S") << true << int(QMessageBox::NoButton) << false << true << 20.0;
        QTest::newRow("S, apply it and save") << false << int(QMessageBox::Apply) << true << true << 20.0;
        // Saving without applying stores the scale in use, 200 px / 2 mm = 100, and leaves the
        // rectangle on the page.
        QTest::newRow("S, save the calibration in use") << false << int(QMessageBox::Save) << true << true << 100.0;
        QTest::newRow("S, cancel") << false << int(QMessageBox::Cancel) << true << false << 100.0;
    }

    void savingAnUnappliedRectangleAsks()
    {
        QFETCH(bool, lockFirst);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        QFETCH(double, pixelsPerMM);

        QList<OperatorQuestion> questions;
        setAskOperatorHandler([&](const OperatorQuestion& q) {
            questions << q;
            // The row's answer goes only to the save question; any other question is acknowledged,
            // so it cannot be mistaken for a choice.
            return q.title == QLatin1String("opSave") ? QMessageBox::StandardButton(answer) : QMessageBox::Ok;
        });
        // As the program fits every spin box: typed text is taken on Enter or when the box is left.
        NumberEntry::fit(m_panel->doubleSpinRADIUS);
        QAction* manual = menuAction(*m_panel, QStringLiteral("MANUAL"));
        QVERIFY(manual);
        manual->trigger();
        AbstractBaseItem* rect = m_panel->calibrationRectangle();
        QVERIFY(rect);
        // 459 + 250 = 709 for the right edge.
        dragRightEdge(rect, 709);
        QCOMPARE(sceneRectOf(rect).width(), 250.0);
        QTest::keyClick(m_panel->doubleSpinRADIUS, Qt::Key_A, Qt::ControlModifier);
        // No Enter follows, so the page has to take the pending text into account when the lock or
        // save button is clicked.
        QTest::keyClicks(m_panel->doubleSpinRADIUS, QStringLiteral("12.5"));
        QTest::keyClick(m_panel->msNAME, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(m_panel->msNAME, QStringLiteral("Bench"));
        if (lockFirst) {
            QTest::mouseClick(m_panel->toolButtonLOCKER, Qt::LeftButton);
            QVERIFY(m_panel->locked);
        }

        QTest::mouseClick(m_panel->toolButtonSave, Qt::LeftButton);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            const OperatorQuestion& q = questions.first();
            QCOMPARE(q.buttons, QMessageBox::Apply | QMessageBox::Save | QMessageBox::Cancel);
            // The operator must see both scales to choose between them: the one the rectangle
            // would give and the one in use.
            QVERIFY2(q.text.contains(QStringLiteral("20.0000 px per mm")) &&
                         q.text.contains(QStringLiteral("100.0000 px per mm")),
                     qPrintable(q.text));
        }
        QCOMPARE(m_host->saves, saved ? 1 : 0);
        // Applying from the question ends in the same state as the lock button: page locked and
        // rectangle gone. The other two answers leave the page open, with the rectangle still
        // there.
        QCOMPARE(m_panel->locked, lockFirst || answer == QMessageBox::Apply);
        QCOMPARE(m_panel->calibrationRectangle() != nullptr, !m_panel->locked);

        const QString path = m_home->path() + QStringLiteral("/Calibrations/Bench.cal");
        QCOMPARE(QDir(m_home->path() + QStringLiteral("/Calibrations")).entryList(QDir::Files),
                 saved ? QStringList{QStringLiteral("Bench.cal")} : QStringList());
        QCOMPARE(globalCalibration->pixelsPerMM, pixelsPerMM);
        if (saved) {
            QProcess xmllint;
            xmllint.start(QStringLiteral("xmllint"),
                          {QStringLiteral("--xpath"), QStringLiteral("string(//calib/@pixelsPerMM)"), path});
            QVERIFY(xmllint.waitForFinished(30000));
            QCOMPARE(xmllint.exitCode(), 0);
            QCOMPARE(QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed().toDouble(), pixelsPerMM);
            // Chosen again as the calibration in use, after another one.
            knownCalibration();
            // knownCalibration() restores 100 px per mm, which is also what one of the rows
            // expects. The value 1 fits no row, so a load that changes nothing cannot pass.
            globalCalibration->pixelsPerMM = globalCalibration->calibrationUnitBase = 1;
            QString readPath = path;
            QVERIFY(globalCalibration->loadCalibration(readPath));
            // Loading changes the global object only; the scene is told separately, before the
            // line is created and measured.
            m_scene->SceneSetCalibration();
        }

        _AUTOPOINTPARAMS record;
        record.size = _AUTOPOINTPARAMS::FilledSize;
        record.points = {QPointF(100, 100), QPointF(260, 100)};
        AbstractBaseItem* line = m_scene->createPrimitive(QStringLiteral("LineItem"), nullptr, &record);
        QVERIFY(line);
        QCOMPARE(line->accessmesureP(Mesure::Distance1), 160.0);
        // The line spans 260 - 100 = 160 px, which is 160 / 20 = 8 mm with the rectangle applied
        // and 160 / 100 = 1.6 mm without.
        QCOMPARE(line->accessmesure(Mesure::Distance1), 160.0 / pixelsPerMM);
    }

private:
    // Needs the scene to exist already. The size matters to the tests: its middle places the
    // default square, and a tenth of its width is the smallest radius AUTO refuses to go below.
    void setImage(int width, int height)
    {
        const QImage image = whiteImage(width, height);
        m_scene->setUnderlayImage(&image);
    }

    // Members are destroyed in reverse order, so even without cleanup() the panel goes before the
    // scene, and the scene before the host.
    std::unique_ptr<CalibHost> m_host;
    std::unique_ptr<MesureScene> m_scene;
    std::unique_ptr<ToolBarCalib> m_panel;
    // Each question as "title|text", in the order asked, filled by the handler that init()
    // installs.
    QStringList m_messages;
};

QTEST_MAIN(tst_CalibrationPanel)
#include "tst_calibrationpanel.moc"
