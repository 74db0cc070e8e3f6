// Feeds crafted "coords" and "charge" texts to the readers of the point-chain tools and the
// Vickers mark, then measures, converts and writes what was read.
#include "framework/abstractbaseitem.h"
#include "framework/itemfactory.h"

#include <QDomDocument>
#include <QGraphicsScene>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const char* const names[] = {"CurveItem", "PolylineItem", "PolygonItem", "PolygonShapeItem", "VickersPItem"};

} // namespace

// Input: one byte choosing the class and the lock state, then the coords text, a NUL, the charge
// text and, after a second NUL, the text of one measure value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> parts = rest.split('\0');
    QDomDocument doc;
    QDomElement e = doc.createElement(QString::fromLatin1(names[data[0] % 5]));
    e.setAttribute(QStringLiteral("coords"), QString::fromUtf8(parts.value(0)));
    e.setAttribute(QStringLiteral("charge"), QString::fromUtf8(parts.value(1)));
    e.setAttribute(QStringLiteral("mesureP5"), QString::fromUtf8(parts.value(2)));
    e.setAttribute(QStringLiteral("locked"), (data[0] / 5) % 2);
    doc.appendChild(e);

    QGraphicsScene scene;
    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(e.tagName(), nullptr, 1, nullptr));
    if (!item)
        return 0;
    item->setSceneWidth(640);
    item->setCalibrationFactor(0.5);
    scene.addItem(item.get());
    item->fromXml(e);
    item->computeMesures(nullptr);
    for (int code : {8, 32, 128, 512, 1024}) {
        _AUTOPOINTPARAMS record;
        item->fixupForTransform(record, code, nullptr);
    }
    QDomElement out = doc.createElement(e.tagName());
    item->toXml(out);
    std::unique_ptr<AbstractBaseItem> copy(item->clone(2));
    scene.removeItem(item.get());
    return 0;
}
