/*
 * Checks LengthUnits by unit number and by short name, and that Calibration answers with the same
 * stored factors. Each unit has two factors in millimetres, one for conversions and one for
 * calibrations, which differ for feet and points.
 */
#include <QTest>

#include "calibration.h"
#include "unitsoflength.h"

// The one units table: conversion factors, the calibration's stored factors and short names.
class tst_UnitsOfLength : public QObject
{
    Q_OBJECT
private slots:
    void factors_data();
    void factors();
    void outsideTheTable();
    void shortNames_data();
    void shortNames();
};

void tst_UnitsOfLength::factors_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<double>("mm");
    QTest::addColumn<double>("calibrationMM");

    QTest::newRow("micron") << 0 << "mi" << 0.001 << 0.001;
    QTest::newRow("millimetre") << 1 << "mm" << 1.0 << 1.0;
    QTest::newRow("centimetre") << 2 << "cm" << 10.0 << 10.0;
    QTest::newRow("inch") << 3 << "in" << 25.4 << 25.4;
    // The exact doubles: conversions multiply out, calibrations store the rounded figures.
    QTest::newRow("feet differ in the last bit") << 4 << "ft" << 304.79999999999995 << 304.8;
    // A point is 25.4 / 72 mm. For 100 points the conversion gives about 35.28 mm and the
    // calibration factor 35.2 mm, so the two must not be exchanged.
    QTest::newRow("points are 0.352 in calibrations") << 5 << "pt" << 0.35277777777777775 << 0.352;
}

void tst_UnitsOfLength::factors()
{
    QFETCH(int, unit);
    QFETCH(QString, shortName);
    QFETCH(double, mm);
    QFETCH(double, calibrationMM);

    // Exact comparisons: the factors are documented to the bit.
    QVERIFY2(LengthUnits::mmPerUnit(unit) == mm, qPrintable(QString::number(LengthUnits::mmPerUnit(unit), 'g', 17)));
    QVERIFY(LengthUnits::calibrationMMPerUnit(unit) == calibrationMM);
    QVERIFY(Calibration::unitFactorToMM(unit) == calibrationMM);
    QCOMPARE(LengthUnits::shortName(unit), shortName);
    // The table is indexed by unit number, so its rows have to stay in the order of the enum.
    QCOMPARE(int(LengthUnits::table[unit].unit), unit);
}

void tst_UnitsOfLength::outsideTheTable()
{
    // The table ends at 5, so -1 and 6 are the nearest numbers outside it. The fallbacks differ: a
    // conversion factor of 0 but a calibration factor of 1, which leaves a length unchanged.
    for (int unit : {-1, 6, 1000}) {
        QCOMPARE(LengthUnits::mmPerUnit(unit), 0.0);
        QCOMPARE(LengthUnits::calibrationMMPerUnit(unit), 1.0);
        QVERIFY(LengthUnits::shortName(unit).isEmpty());
        QCOMPARE(Calibration::unitName(unit), QString("undefined"));
    }
}

void tst_UnitsOfLength::shortNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unit");
    QTest::newRow("mm") << "mm" << int(LengthUnits::Millimeter);
    QTest::newRow("pt") << "pt" << int(LengthUnits::Points);
    // Names are matched by case, and a text that does not match gives Micron, as the empty one
    // below does too.
    QTest::newRow("capitals are no name") << "MM" << int(LengthUnits::Micron);
    QTest::newRow("empty") << "" << int(LengthUnits::Micron);
}

void tst_UnitsOfLength::shortNames()
{
    QFETCH(QString, text);
    QFETCH(int, unit);
    QCOMPARE(int(LengthUnits::fromShortName(text)), unit);
}

QTEST_GUILESS_MAIN(tst_UnitsOfLength)
#include "tst_unitsoflength.moc"
