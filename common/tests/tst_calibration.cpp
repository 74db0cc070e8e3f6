/*
 * Tests the values a Calibration starts with and its table of length units. Most cases feed
 * made-up desktop metrics to the constructor, so their results do not depend on the machine;
 * defaultsFromScreen builds from the real screen and so needs the application object that
 * QTEST_MAIN creates.
 */
#include <QTest>

#include "calibration.h"

#include <cmath>

// QtTest runs the private slots in the order declared. A slot ending in _data is no test itself:
// it fills the rows for its namesake, which then runs once per row.
class tst_Calibration : public QObject
{
    Q_OBJECT
private slots:
    void defaultsFromMetrics_data();
    void defaultsFromMetrics();
    void constructorDefaults();
    void defaultsFromScreen();
    void units_data();
    void units();
    void unitsAvailableAppends();
};

void tst_Calibration::defaultsFromMetrics_data()
{
    QTest::addColumn<int>("widthPx");
    QTest::addColumn<int>("widthMM");
    QTest::addColumn<int>("physicalDpi");
    QTest::addColumn<int>("expectedWidthMM");
    QTest::addColumn<int>("expectedPhysicalDpi");
    QTest::addColumn<double>("perUnit");
    QTest::addColumn<double>("perMM");

    // 508 / 1920 = 0.264583 mm per pixel is expected in pixelsPerCalibrationUnit, and 1920 / 508 =
    // 3.779528 in pixelsPerMM.
    QTest::newRow("1920 px over 508 mm") << 1920 << 508 << 96 << 508 << 96 << 0.264583 << 3.779528;
    QTest::newRow("high density") << 3840 << 600 << 163 << 600 << 163 << 600.0 / 3840 << 3840 / 600.0;
    // Headless servers report no physical size: 96 dpi, never a zero length.
    QTest::newRow("0 mm falls back to 96 dpi") << 1920 << 0 << 0 << 508 << 96 << 0.264583 << 3.779528;
    // With no width in mm the reported dpi is ignored too: 1920 / 96 * 25.4 = 508 mm, where 120
    // dpi would have given 406.4 mm.
    QTest::newRow("0 mm with a dpi still 96 dpi") << 1920 << 0 << 120 << 508 << 96 << 0.264583 << 3.779528;
}

void tst_Calibration::defaultsFromMetrics()
{
    QFETCH(int, widthPx);
    QFETCH(int, widthMM);
    QFETCH(int, physicalDpi);
    QFETCH(int, expectedWidthMM);
    QFETCH(int, expectedPhysicalDpi);
    QFETCH(double, perUnit);
    QFETCH(double, perMM);

    Calibration::DesktopMetrics m;
    m.width = widthPx;
    m.height = 1080;
    m.widthMM = widthMM;
    // The height goes missing together with the width, as on a headless server; the check on
    // deskHeightMM below then shows that it was filled in as well.
    m.heightMM = widthMM ? 300 : 0;
    m.physicalDpiX = m.physicalDpiY = physicalDpi;
    m.logicalDpiX = m.logicalDpiY = 96;
    const Calibration c(m);

    QCOMPARE(c.deskWidth, widthPx);
    QCOMPARE(c.deskWidthMM, expectedWidthMM);
    QCOMPARE(c.deskPhysicalDpiX, expectedPhysicalDpi);
    QCOMPARE(c.deskDpiCommon, double(expectedPhysicalDpi));
    // The expected figures are rounded to six decimals, so they are compared within 1e-6; QCOMPARE
    // on doubles is far stricter and would fail on the rounding.
    QVERIFY2(qAbs(c.pixelsPerCalibrationUnit - perUnit) < 1e-6, qPrintable(QString::number(c.pixelsPerCalibrationUnit)));
    QCOMPARE(c.calibrationUnitBase, c.pixelsPerCalibrationUnit);
    QVERIFY2(qAbs(c.pixelsPerMM - perMM) < 1e-6, qPrintable(QString::number(c.pixelsPerMM)));
    QVERIFY(c.deskHeightMM > 0);
    // The default circle takes the whole desktop width as its radius: in the first row 1920 pixels
    // stand for 508 mm.
    QCOMPARE(c.circleRadiusAbs, double(widthPx));
    QCOMPARE(c.circleRadiusInPixels, double(widthPx));
    QCOMPARE(c.circleRadiusInMM, double(expectedWidthMM));
    QCOMPARE(c.cameraState.imageWidth, widthPx);
    QCOMPARE(c.cameraState.imageHeight, 1080);
}

void tst_Calibration::constructorDefaults()
{
    Calibration::DesktopMetrics m;
    m.width = 1920;
    m.height = 1080;
    m.widthMM = 508;
    m.heightMM = 286;
    m.physicalDpiX = 96;
    // Differs from the horizontal dpi so that the averaging shows: deskDpiCommon must be (96 + 98)
    // / 2 = 97.
    m.physicalDpiY = 98;
    m.logicalDpiX = 96;
    m.logicalDpiY = 96;
    // The stored date has whole seconds only, so a calibration made at 5.9 s reads back as 5.0 s,
    // earlier than the moment the test began. The margins around the construction absorb that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Calibration c(m);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QCOMPARE(c.operatorName, QStringLiteral("unknown"));
    QCOMPARE(c.operationName, QStringLiteral("Monitor"));
    QCOMPARE(c.operationMode, QStringLiteral("Auto"));
    QCOMPARE(c.operatedLensModel, QStringLiteral("NA"));
    QCOMPARE(c.operatedLensFocal, QStringLiteral("NA"));
    QCOMPARE(c.referenceDistancePos, 0.0);
    QCOMPARE(c.factorToMM, 1.0);
    QCOMPARE(c.calibrationType, 1);
    QCOMPARE(c.calibrationUnitName, QStringLiteral("Millimeter"));
    QCOMPARE(c.precisionNumber, 2);
    QCOMPARE(c.deskDpiCommon, 97.0);
    QCOMPARE(c.deskHeight, 1080);
    QCOMPARE(c.deskHeightMM, 286);

    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d$").match(c.operationDate).hasMatch());
    const QDateTime made = QDateTime::fromString(c.operationDate, "yyyy-MM-dd-hh-mm-ss");
    QVERIFY(made >= before.addSecs(-1) && made <= after);

    const cameraInfos &cam = c.cameraState;
    QCOMPARE(cam.size, 264);
    QCOMPARE(cam.moduleName, QStringLiteral("NA"));
    QCOMPARE(cam.cameraModel, QStringLiteral("NA"));
    QCOMPARE(cam.cameraSerial, QStringLiteral("NA"));
    QCOMPARE(cam.zoom, 0.0);
    QCOMPARE(cam.focus, 4096.0);
    QCOMPARE(cam.comPort, 1);
    QCOMPARE(cam.reserved, 0);
    QCOMPARE(cam.count, 0);
    for (qint32 v : cam.values)
        QCOMPARE(v, 0);

    // A camera record on its own has empty names, so the "NA" texts checked above come from
    // building the Calibration.
    const cameraInfos plain;
    QVERIFY(plain.moduleName.isEmpty() && plain.cameraModel.isEmpty() && plain.cameraSerial.isEmpty());
}

// Whatever the platform reports, the monitor calibration stays usable.
void tst_Calibration::defaultsFromScreen()
{
    const Calibration c;
    QVERIFY(c.deskWidth > 0 && c.deskHeight > 0);
    QVERIFY(c.deskWidthMM > 0 && c.deskHeightMM > 0);
    // A physical width of zero would make this ratio infinite, which a check for a positive value
    // alone would let through.
    QVERIFY(std::isfinite(c.pixelsPerMM) && c.pixelsPerMM > 0);
    QVERIFY(std::isfinite(c.pixelsPerCalibrationUnit) && c.pixelsPerCalibrationUnit > 0);
    // The virtual geometry covers all screens of the desktop: two monitors of 1920 pixels side by
    // side give a width of 3840.
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    QCOMPARE(c.deskWidth, desk.width());
    QCOMPARE(c.deskHeight, desk.height());
}

void tst_Calibration::units_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("mmPerUnit");

    QTest::newRow("micron") << 0 << "Micron" << 0.001;
    QTest::newRow("millimeter") << 1 << "Millimeter" << 1.0;
    QTest::newRow("centimeter") << 2 << "Centimeter" << 10.0;
    QTest::newRow("inch") << 3 << "Inch" << 25.4;
    QTest::newRow("feet") << 4 << "Feet" << 304.8;
    // 25.4 / 72 is 0.352778, which the exact comparison in units() would reject.
    QTest::newRow("points are 0.352, not 25.4/72") << 5 << "Points" << 0.352;
    // Indexes just outside 0 to 5, on either side, must give a name and a factor of 1.0, which
    // leaves a length unchanged, rather than fail.
    QTest::newRow("6 undefined") << 6 << "undefined" << 1.0;
    QTest::newRow("7 undefined") << 7 << "undefined" << 1.0;
    QTest::newRow("-1 undefined") << -1 << "undefined" << 1.0;
}

void tst_Calibration::units()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(double, mmPerUnit);
    QCOMPARE(Calibration::unitName(index), name);
    QCOMPARE(Calibration::unitFactorToMM(index), mmPerUnit);
}

void tst_Calibration::unitsAvailableAppends()
{
    // The list starts with an entry of its own, so that clearing or overwriting it would show: 1
    // kept + 6 units = 7.
    QList<QPair<int, QString>> units{{42, QStringLiteral("kept")}};
    Calibration::unitsAvailable(units);
    QCOMPARE(units.size(), 7);
    QCOMPARE(units.first(), qMakePair(42, QStringLiteral("kept")));
    const QStringList names{"Micron", "Millimeter", "Centimeter", "Inch", "Feet", "Points"};
    // Positions are shifted by one for the kept entry: Micron, index 0, stands at position 1.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(units.at(i + 1), qMakePair(i, names.at(i)));
}

QTEST_MAIN(tst_Calibration)
#include "tst_calibration.moc"
