/*
 * Pins the length-unit table, the unit conversions and the paper sizes of Types with data-driven
 * QTest cases. Each _data method fills a table of rows, and QTest runs the method of the same name
 * once per row, reading the columns back with QFETCH. Factors and conversion results are compared
 * through their printed digits, sizes with the usual floating-point tolerance. The tests share no
 * state, so their order does not matter.
 */
#include "framework/types.h"

#include <QTest>

Q_DECLARE_METATYPE(Types::UnitsOfLength)

// Doubles compared through their 17-digit text: the factors are pinned bit for bit.
static QString exact(double v)
{
    // Seventeen significant digits tell any two different finite doubles apart, so a change in the
    // last bit shows up in the text.
    return QString::number(v, 'g', 17);
}

class TestTypes : public QObject
{
    Q_OBJECT

private slots:
    void unitsTable_data();
    void unitsTable();
    void unknownUnit();
    void unitFromName_data();
    void unitFromName();
    void conversions_data();
    void conversions();
    void sizeConversions();
    void paperSizes_data();
    void paperSizes();
};

void TestTypes::unitsTable_data()
{
    QTest::addColumn<Types::UnitsOfLength>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("millimetres");

    QTest::newRow("micron") << Types::Micron << 0 << "mi" << "0.001";
    QTest::newRow("millimeter") << Types::Millimeter << 1 << "mm" << "1";
    QTest::newRow("centimeter") << Types::Centimeter << 2 << "cm" << "10";
    // This is plain 25.4: the nearest double lies just below it and prints this way.
    QTest::newRow("inch") << Types::Inch << 3 << "in" << "25.399999999999999";
    // One step below the double nearest to 304.8, which would print as 304.80000000000001; writing
    // 304.8 here would fail.
    QTest::newRow("feet") << Types::Feet << 4 << "ft" << "304.79999999999995";
    // 25.4 / 72, unlike the calibration's rounded 0.352.
    QTest::newRow("points") << Types::Points << 5 << "pt" << "0.35277777777777775";
}

void TestTypes::unitsTable()
{
    QFETCH(Types::UnitsOfLength, unit);
    QFETCH(int, value);
    QFETCH(QString, name);
    QFETCH(QString, millimetres);

    QCOMPARE(int(unit), value);
    QCOMPARE(Types::unitNameOfLength(unit), name);
    QCOMPARE(exact(Types::unitOfLenth(unit)), millimetres);
    QCOMPARE(Types::unitsOfLength().value(unit).first, name);
    QCOMPARE(Types::unitsOfLength().size(), 6);
}

void TestTypes::unknownUnit()
{
    // The table ends at 5, so 6 names no unit. Its factor is 0 and its name is null, and
    // converting from it gives 0.
    const auto unknown = Types::UnitsOfLength(6);
    QCOMPARE(Types::unitOfLenth(unknown), 0.0);
    QCOMPARE(Types::unitNameOfLength(unknown), QString());
    QCOMPARE(Types::convertAbsToUnitsOfLength(5, unknown), 0.0);
    QCOMPARE(Types::convertDistanceToMM(5, unknown), 0.0);
    // Dividing by the factor 0 would give infinity. Converting into the unknown unit must stay
    // finite, whatever the value.
    QVERIFY(qIsFinite(Types::convertMMToDistance(5, unknown)));
    QVERIFY(qIsFinite(Types::convertBetweenUnitsOfLength(5, Types::Inch, unknown)));
    const QSizeF paper = Types::paperSize(QStringLiteral("DIN A4"), QPageLayout::Portrait, unknown);
    QVERIFY(qIsFinite(paper.width()) && qIsFinite(paper.height()));
}

void TestTypes::unitFromName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Types::UnitsOfLength>("unit");

    QTest::newRow("mm") << "mm" << Types::Millimeter;
    QTest::newRow("ft") << "ft" << Types::Feet;
    QTest::newRow("pt") << "pt" << Types::Points;
    // Matching is case-sensitive, and text that names no unit gives Micron, the enumerator with
    // value 0.
    QTest::newRow("capitals") << "MM" << Types::Micron;
    QTest::newRow("empty") << "" << Types::Micron;
    QTest::newRow("unknown") << "km" << Types::Micron;
}

void TestTypes::unitFromName()
{
    QFETCH(QString, text);
    QFETCH(Types::UnitsOfLength, unit);
    QCOMPARE(Types::unitOfLenthFromString(text), unit);
}

void TestTypes::conversions_data()
{
    // The function column picks the call made in conversions(). Only "between" uses the "to"
    // column; the other rows fill it with Millimeter.
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("x");
    QTest::addColumn<Types::UnitsOfLength>("from");
    QTest::addColumn<Types::UnitsOfLength>("to");
    QTest::addColumn<QString>("expected");

    QTest::newRow("1 in to cm") << "between" << 1.0 << Types::Inch << Types::Centimeter << "2.54";
    QTest::newRow("mm to mm unchanged") << "between" << 0.1 << Types::Millimeter << Types::Millimeter << exact(0.1);
    // Equal units must return the value untouched: multiplying by 0.3527... and dividing again
    // could already change the last digit.
    QTest::newRow("same unit unchanged") << "between" << 7.25 << Types::Points << Types::Points << "7.25";
    QTest::newRow("1 ft to mm") << "between" << 1.0 << Types::Feet << Types::Millimeter << "304.79999999999995";
    QTest::newRow("mm to um") << "between" << 2.0 << Types::Millimeter << Types::Micron << "2000";
    QTest::newRow("72 pt to mm") << "toMM" << 72.0 << Types::Points << Types::Millimeter << exact(25.4);
    QTest::newRow("mm to mm") << "toMM" << 3.5 << Types::Millimeter << Types::Millimeter << "3.5";
    // For "fromMM" the "from" column holds the target unit: 25.4 / 25.4 = 1.
    QTest::newRow("25.4 mm to in") << "fromMM" << 25.4 << Types::Inch << Types::Millimeter << "1";
    QTest::newRow("mm from mm") << "fromMM" << 3.5 << Types::Millimeter << Types::Millimeter << "3.5";
    // The value counts as centimetres and the result is in millimetres: 3 * 10 = 30.
    QTest::newRow("abs cm") << "abs" << 3.0 << Types::Centimeter << Types::Millimeter << "30";
    QTest::newRow("abs mm") << "abs" << 3.0 << Types::Millimeter << Types::Millimeter << "3";
}

void TestTypes::conversions()
{
    QFETCH(QString, function);
    QFETCH(double, x);
    QFETCH(Types::UnitsOfLength, from);
    QFETCH(Types::UnitsOfLength, to);
    QFETCH(QString, expected);

    double result = 0;
    // A name other than the three compared here runs the "abs" conversion, so new rows must spell
    // theirs exactly.
    if (function == QLatin1String("between"))
        result = Types::convertBetweenUnitsOfLength(x, from, to);
    else if (function == QLatin1String("toMM"))
        result = Types::convertDistanceToMM(x, from);
    else if (function == QLatin1String("fromMM"))
        result = Types::convertMMToDistance(x, from);
    else
        result = Types::convertAbsToUnitsOfLength(x, from);
    // The expected text goes through a double as well, so a row may use a short spelling.
    QCOMPARE(exact(result), exact(expected.toDouble()));
}

void TestTypes::sizeConversions()
{
    QCOMPARE(Types::convertSizeToMM(QSizeF(2, 3), Types::Centimeter), QSizeF(20, 30));
    QCOMPARE(Types::convertBetweenUnitsOfLength(QSizeF(1, 2), Types::Inch, Types::Centimeter), QSizeF(2.54, 5.08));
}

void TestTypes::paperSizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<Types::UnitsOfLength>("unit");
    QTest::addColumn<QSizeF>("size");

    // Upright A4 is 210 x 297 mm; landscape puts the long side first, which gives 29.7 x 21 cm.
    QTest::newRow("A4 landscape cm") << "DIN A4" << QPageLayout::Landscape << Types::Centimeter << QSizeF(29.7, 21);
    QTest::newRow("Letter portrait mm") << "Letter" << QPageLayout::Portrait << Types::Millimeter << QSizeF(216, 279);
    QTest::newRow("A3 portrait mm") << "DIN A3" << QPageLayout::Portrait << Types::Millimeter << QSizeF(297, 420);
    QTest::newRow("Legal landscape mm") << "Legal" << QPageLayout::Landscape << Types::Millimeter << QSizeF(356, 216);
    // The size follows from whole millimetres, so it is about 10.98 x 17.01 in and not 11 x 17.
    QTest::newRow("Tabloid portrait in") << "Tabloid" << QPageLayout::Portrait << Types::Inch << QSizeF(279 / 25.4, 432 / 25.4);
    // An unknown name gives -1 x -1 mm, which is converted like a real size: -0.1 in centimetres.
    // The name must match in full, "DIN " included.
    QTest::newRow("unknown cm") << "A4" << QPageLayout::Portrait << Types::Centimeter << QSizeF(-0.1, -0.1);
    QTest::newRow("unknown mm") << "dina4" << QPageLayout::Landscape << Types::Millimeter << QSizeF(-1, -1);
}

void TestTypes::paperSizes()
{
    QFETCH(QString, name);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(Types::UnitsOfLength, unit);
    QFETCH(QSizeF, size);

    const QSizeF result = Types::paperSize(name, orientation, unit);
    QCOMPARE(result, size);
    QCOMPARE(Types::paperFormats().size(), 5);
}

QTEST_GUILESS_MAIN(TestTypes)
#include "tst_types.moc"
