/*
 * Builds the descriptors that tie cameraInfos members to attribute names, each with a getter and,
 * where the value is read back, a setter. The calibration's own list looks up the entries before
 * lockState by name and takes the rest in the order given here, so the names and the order of that
 * tail are part of the stored format.
 */
#include "camerainfosfields.h"

namespace {

using InfosField = RecordField<cameraInfos>;

// Assigns no setter, so the attribute is written as 0 and reading has nowhere to put it, unless
// the caller adds a setter as is done for lockState.
InfosField infosConstantZero(const QString &attribute)
{
    InfosField f;
    f.attribute = attribute;
    f.kind = InfosField::Integer;
    f.get = [](const cameraInfos &) { return QVariant(0); };
    return f;
}

QList<InfosField> makeInfosFields()
{
    QList<InfosField> fields{
        memberField(QStringLiteral("operatedModule"), InfosField::Text, &cameraInfos::moduleName),
        memberField(QStringLiteral("operatedCameraModel"), InfosField::Text, &cameraInfos::cameraModel),
        memberField(QStringLiteral("operatedCamerasSN"), InfosField::Text, &cameraInfos::cameraSerial),
        memberField(QStringLiteral("referenceZoomPos"), InfosField::Real, &cameraInfos::zoom),
        memberField(QStringLiteral("referenceFocusPos"), InfosField::Real, &cameraInfos::focus),
        memberField(QStringLiteral("imageWidth"), InfosField::Integer, &cameraInfos::imageWidth),
        memberField(QStringLiteral("imageHeight"), InfosField::Integer, &cameraInfos::imageHeight),
    };
    // The lock state is not kept; reading it clears reserved.
    InfosField lock = infosConstantZero(QStringLiteral("lockState"));
    lock.set = [](cameraInfos &c, const QVariant &v) { c.reserved = v.toInt(); };
    fields << lock << infosConstantZero(QStringLiteral("intReserved"));
    fields << memberField(QStringLiteral("intItemEnd"), InfosField::Integer, &cameraInfos::count);
    // Every value is stored and read, whatever the count says.
    for (int i = 0; i < int(std::size(cameraInfos{}.values)); ++i) {
        InfosField f;
        f.attribute = QStringLiteral("itemValue%1").arg(i);
        f.kind = InfosField::Integer;
        // The index is captured by value because the lambdas outlive the loop.
        f.get = [i](const cameraInfos &c) { return QVariant(c.values[i]); };
        f.set = [i](cameraInfos &c, const QVariant &v) { c.values[i] = v.toInt(); };
        fields << f;
    }
    return fields;
}

} // namespace

const QList<RecordField<cameraInfos>> &cameraInfosFields()
{
    static const QList<InfosField> fields = makeInfosFields();
    return fields;
}
