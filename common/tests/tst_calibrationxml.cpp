/*
 * Takes a Calibration through toXml() into a detached element and through fromXml() into a second
 * object, and compares the two. Both sides are walked by calibrationFields(), the table that pairs
 * each attribute name with a getter and a setter, and one test fills the members without it to
 * catch gaps in the table. The reading object is built from other desktop metrics than the source,
 * so a value that was not read shows as a difference.
 */
#include <QTest>

#include "calibration.h"
#include "calibrationfields.h"
#include "calibrationsample.h"

#include <QDomDocument>
#include <QDomElement>

// The "calib" element as the common library writes and reads it, without the main program.
class tst_CalibrationXml : public QObject
{
    Q_OBJECT
private slots:
    void fieldsInWrittenOrder();
    void everyMemberSurvives();
    void everyTableFieldSurvives();
    void isAPlainValue();
};

namespace {

// Only the width pair varies between callers; the other figures are the same in every object, so
// only the width fields can tell a desktop value that was read from one the reader already had.
Calibration::DesktopMetrics metrics(int width, int widthMM)
{
    Calibration::DesktopMetrics m;
    m.width = width;
    m.height = 1000;
    m.widthMM = widthMM;
    m.heightMM = 300;
    m.physicalDpiX = m.physicalDpiY = 100;
    m.logicalDpiX = m.logicalDpiY = 96;
    return m;
}

// The element is never appended to the document; the returned handle is all the tests read from.
QDomElement written(QDomDocument &doc, const Calibration &c)
{
    QDomElement e = doc.createElement(QStringLiteral("calib"));
    c.toXml(e);
    return e;
}

} // namespace

void tst_CalibrationXml::fieldsInWrittenOrder()
{
    QStringList expected{
        "operatorName", "operationDate", "operationName", "operationMode", "operatedModule",
        "operatedCameraModel", "operatedCamerasSN", "operatedLensModel", "operatedLensFocal",
        "referenceDistancePos", "precisionNumber", "referenceZoomPos", "referenceFocusPos",
        "circleRadiusAbs", "circleRadiusInPixels", "circleRadiusInMM", "factorToMM", "pixelsPerMM",
        "calibrationUnitBase", "pixelsPerCalibrationUnit", "calibrationUnitName", "calibrationType",
        "imageWidth", "imageHeight", "deskDpiCommon", "deskPhysicalDpiX", "deskPhysicalDpiY",
        "deskLogicalDpiX", "deskLogicalDpiY", "deskWidth", "deskWidthMM", "deskHeight", "deskHeightMM",
        "lockState", "intReserved", "intItemEnd"};
    // The 36 names above and these 48 make the 84 attributes counted at the end.
    for (int i = 0; i < 48; ++i)
        expected << QStringLiteral("itemValue%1").arg(i);

    QStringList names;
    QStringList notRead;
    for (const auto &f : calibrationFields()) {
        names << f.attribute;
        if (!f.isRead())
            notRead << f.attribute;
    }
    QCOMPARE(names, expected);
    QCOMPARE(notRead, QStringList{"intReserved"});

    QDomDocument doc;
    const QDomElement e = written(doc, Calibration(metrics(1920, 508)));
    // intReserved is among the 84: it is written although nothing reads it back.
    QCOMPARE(e.attributes().count(), 84);
}

// Every member set by hand (not through the field table), so a member the table forgets shows.
void tst_CalibrationXml::everyMemberSurvives()
{
    Calibration source(metrics(1920, 508));
    fillEveryMember(source);
    source.cameraState.size = 100;

    QDomDocument doc;
    const QDomElement e = written(doc, source);
    Calibration read(metrics(800, 200));
    // Copied before fromXml() runs, because the expectation needs the reader's own port and size.
    const cameraInfos before = read.cameraState;
    QVERIFY(read.fromXml(e));

    Calibration expected = source;
    // Not stored: the port and the size stay; the lock state is always written as 0.
    expected.cameraState.comPort = before.comPort;
    expected.cameraState.size = before.size;
    expected.cameraState.reserved = 0;
    // Going field by field first makes a failure print the two differing values; the comparison of
    // whole objects after it also covers members without a field.
    for (const auto &f : calibrationFields())
        QCOMPARE(f.get(read), f.get(expected));
    QVERIFY(read == expected);
}

// Every field the table reads comes back as written, each with a value of its own.
void tst_CalibrationXml::everyTableFieldSurvives()
{
    Calibration source(metrics(1920, 508));
    int n = 0;
    for (const auto &f : calibrationFields()) {
        if (!f.isRead())
            continue;
        // The counter makes each value unique, such as 7.25 or 1007 for the seventh field, so two
        // attributes swapped on either side would show.
        ++n;
        if (f.kind == RecordField<Calibration>::Text)
            f.set(source, QStringLiteral("text %1 \u00e9").arg(n));
        else if (f.kind == RecordField<Calibration>::Real)
            f.set(source, n + 0.25);
        else
            f.set(source, 1000 + n);
    }
    // These two are checked against their ranges on reading.
    source.calibrationType = 4;
    // Has to come after the loop, which gave this field its own running number as well.
    source.precisionNumber = 3;
    QDomDocument doc;
    const QDomElement e = written(doc, source);
    Calibration read(metrics(800, 200));
    QVERIFY(read.fromXml(e));
    for (const auto &f : calibrationFields()) {
        if (f.attribute == QLatin1String("lockState"))
            QCOMPARE(read.cameraState.reserved, 0);
        else if (f.isRead())
            QCOMPARE(f.get(read), f.get(source));
    }
}

void tst_CalibrationXml::isAPlainValue()
{
    static_assert(std::is_copy_constructible_v<Calibration> && std::is_copy_assignable_v<Calibration>);
    static_assert(!std::is_base_of_v<QObject, Calibration>);
    Calibration a(metrics(1920, 508));
    Calibration b = a;
    QVERIFY(a == b);
    // The last index that has an itemValue name, so a comparison that stopped short of the end
    // would miss this change.
    b.cameraState.values[47] = 1;
    QVERIFY(!(a == b));
    QCOMPARE(Calibration::tr("Monitor"), QString("Monitor"));
}

QTEST_GUILESS_MAIN(tst_CalibrationXml)
#include "tst_calibrationxml.moc"
