/*
 * Turns a calibration into attributes of an XML element and back through one shared list of field
 * descriptors. toXml() walks the list in order and formats each value; fromXml() first vets the
 * factor and the unit, and only then walks the same list to fill the object. The camera state's
 * descriptors are made for cameraInfos and rewrapped to reach through cameraState, so both records
 * end up side by side in one flat element.
 */
#include "calibration.h"
#include "calibrationfields.h"
#include "camerainfosfields.h"
#include "unitsoflength.h"
#include "variantcodec.h"

#include <QDomElement>

#include <cmath>

namespace {

using Field = RecordField<Calibration>;

QList<Field> makeFields()
{
    // The member parameter is auto because the pointers lead to different types (QString, double,
    // qint32); one list can still hold the results.
    const auto own = [](const char *name, Field::Kind kind, auto member) {
        return memberField(QLatin1String(name), kind, member);
    };
    const auto camera = [](const char *name) {
        const RecordField<cameraInfos> *f = findField(cameraInfosFields(), QLatin1String(name));
        // Each name passed in has to match an attribute of cameraInfosFields() exactly: the result
        // is dereferenced at once, and the assert checks it in debug builds only.
        Q_ASSERT(f);
        return f->inside(&Calibration::cameraState);
    };
    QList<Field> fields{
        own("operatorName", Field::Text, &Calibration::operatorName),
        own("operationDate", Field::Text, &Calibration::operationDate),
        own("operationName", Field::Text, &Calibration::operationName),
        own("operationMode", Field::Text, &Calibration::operationMode),
        camera("operatedModule"),
        camera("operatedCameraModel"),
        camera("operatedCamerasSN"),
        own("operatedLensModel", Field::Text, &Calibration::operatedLensModel),
        own("operatedLensFocal", Field::Text, &Calibration::operatedLensFocal),
        own("referenceDistancePos", Field::Real, &Calibration::referenceDistancePos),
        own("precisionNumber", Field::Integer, &Calibration::precisionNumber),
        camera("referenceZoomPos"),
        camera("referenceFocusPos"),
        own("circleRadiusAbs", Field::Real, &Calibration::circleRadiusAbs),
        own("circleRadiusInPixels", Field::Real, &Calibration::circleRadiusInPixels),
        own("circleRadiusInMM", Field::Real, &Calibration::circleRadiusInMM),
        own("factorToMM", Field::Real, &Calibration::factorToMM),
        own("pixelsPerMM", Field::Real, &Calibration::pixelsPerMM),
        own("calibrationUnitBase", Field::Real, &Calibration::calibrationUnitBase),
        own("pixelsPerCalibrationUnit", Field::Real, &Calibration::pixelsPerCalibrationUnit),
        own("calibrationUnitName", Field::Text, &Calibration::calibrationUnitName),
        own("calibrationType", Field::Integer, &Calibration::calibrationType),
        camera("imageWidth"),
        camera("imageHeight"),
        own("deskDpiCommon", Field::Real, &Calibration::deskDpiCommon),
        own("deskPhysicalDpiX", Field::Integer, &Calibration::deskPhysicalDpiX),
        own("deskPhysicalDpiY", Field::Integer, &Calibration::deskPhysicalDpiY),
        own("deskLogicalDpiX", Field::Integer, &Calibration::deskLogicalDpiX),
        own("deskLogicalDpiY", Field::Integer, &Calibration::deskLogicalDpiY),
        own("deskWidth", Field::Integer, &Calibration::deskWidth),
        own("deskWidthMM", Field::Integer, &Calibration::deskWidthMM),
        own("deskHeight", Field::Integer, &Calibration::deskHeight),
        own("deskHeightMM", Field::Integer, &Calibration::deskHeightMM),
    };
    // The rest of the camera state closes the element: lock state, counts and the 48 values.
    const QList<RecordField<cameraInfos>> &cam = cameraInfosFields();
    // The flag turns true at lockState and stays true, so 51 fields follow: lockState,
    // intReserved, intItemEnd and itemValue0 to itemValue47. The seven ahead of lockState were
    // placed by name above; a new one put there must be named above too, or it is not stored.
    bool tail = false;
    for (const RecordField<cameraInfos> &f : cam) {
        tail = tail || f.attribute == QLatin1String("lockState");
        if (tail)
            fields << f.inside(&Calibration::cameraState);
    }
    return fields;
}

// Absent or unreadable numbers read as 0.
QVariant numberValue(const QString &text, QMetaType::Type type)
{
    bool ok = true;
    const QVariant v = stringToVariant(text, type, &ok);
    return ok ? v : QVariant();
}

QVariant readValue(const QDomElement &e, const Field &f)
{
    const QString text = e.attribute(f.attribute);
    switch (f.kind) {
    case Field::Real:
        return numberValue(text, QMetaType::Double).toDouble();
    case Field::Integer:
        return numberValue(text, QMetaType::Int).toInt();
    default:
        return text;
    }
}

} // namespace

const QList<RecordField<Calibration>> &calibrationFields()
{
    // Built on the first call and shared from then on, so callers may keep the reference.
    static const QList<Field> fields = makeFields();
    return fields;
}

bool Calibration::toXml(QDomElement &e) const
{
    for (const Field &f : calibrationFields()) {
        const QVariant value = f.get(*this);
        e.setAttribute(f.attribute, f.kind == Field::Text ? value.toString() : variantToString(value));
    }
    return true;
}

// Lenient like every reader of ours (missing attributes give empty texts and zeros), except that
// a calibration without a plausible factor would zero or overflow every measure: it is refused and
// nothing changes.
bool Calibration::fromXml(const QDomElement &e)
{
    if (e.isNull())
        return false;
    const double factor = numberValue(e.attribute(QStringLiteral("pixelsPerCalibrationUnit")), QMetaType::Double).toDouble();
    // An absent or unreadable factor arrives as 0 and fails the lower bound, while 1e-9 and 1e9
    // themselves pass. NaN needs the isfinite test, as it compares false with both bounds.
    if (!std::isfinite(factor) || factor < smallestFactor || factor > largestFactor)
        return false;
    // A unit outside the table would label every value wrongly: refused as well (an absent one
    // reads as 0, like every absent number).
    if (e.hasAttribute(QStringLiteral("calibrationType"))) {
        // Stricter than readValue(): a present but unreadable unit such as "abc", or an empty one,
        // is refused here instead of passing as 0.
        bool unitOk = false;
        const int unit = e.attribute(QStringLiteral("calibrationType")).toInt(&unitOk);
        if (!unitOk || !LengthUnits::isUnit(unit))
            return false;
    }
    // This loop overwrites the members in place, so every refusal has to come before it.
    for (const Field &f : calibrationFields())
        if (f.isRead())
            f.set(*this, readValue(e, f));
    // A missing precisionNumber, read as 0, becomes 1, and a stored 9 becomes 4.
    precisionNumber = boundedPrecision(precisionNumber);
    return true;
}
