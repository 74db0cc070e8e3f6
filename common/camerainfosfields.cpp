#include "camerainfosfields.h"

namespace {

using Field = RecordField<cameraInfos>;

Field constantZero(const QString &attribute)
{
    Field f;
    f.attribute = attribute;
    f.kind = Field::Integer;
    f.get = [](const cameraInfos &) { return QVariant(0); };
    return f;
}

QList<Field> makeFields()
{
    QList<Field> fields{
        memberField(QStringLiteral("operatedModule"), Field::Text, &cameraInfos::moduleName),
        memberField(QStringLiteral("operatedCameraModel"), Field::Text, &cameraInfos::cameraModel),
        memberField(QStringLiteral("operatedCamerasSN"), Field::Text, &cameraInfos::cameraSerial),
        memberField(QStringLiteral("referenceZoomPos"), Field::Real, &cameraInfos::zoom),
        memberField(QStringLiteral("referenceFocusPos"), Field::Real, &cameraInfos::focus),
        memberField(QStringLiteral("imageWidth"), Field::Integer, &cameraInfos::imageWidth),
        memberField(QStringLiteral("imageHeight"), Field::Integer, &cameraInfos::imageHeight),
    };
    // The lock state is not kept; reading it clears reserved.
    Field lock = constantZero(QStringLiteral("lockState"));
    lock.set = [](cameraInfos &c, const QVariant &v) { c.reserved = v.toInt(); };
    fields << lock << constantZero(QStringLiteral("intReserved"));
    fields << memberField(QStringLiteral("intItemEnd"), Field::Integer, &cameraInfos::count);
    // Every value is stored and read, whatever the count says.
    for (int i = 0; i < int(std::size(cameraInfos{}.values)); ++i) {
        Field f;
        f.attribute = QStringLiteral("itemValue%1").arg(i);
        f.kind = Field::Integer;
        f.get = [i](const cameraInfos &c) { return QVariant(c.values[i]); };
        f.set = [i](cameraInfos &c, const QVariant &v) { c.values[i] = v.toInt(); };
        fields << f;
    }
    return fields;
}

} // namespace

const QList<RecordField<cameraInfos>> &cameraInfosFields()
{
    static const QList<Field> fields = makeFields();
    return fields;
}
