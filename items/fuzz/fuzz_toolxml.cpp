// Reads arbitrary text as the element of a drawing tool, into every tool that reads one, then
// writes, measures, clones and converts what was read. The text is either an XML element or
// lines "name=value", which reach the readers with values no XML parser would let through.
#include "framework/abstractbaseitem.h"
#include "framework/itemfactory.h"

#include <QApplication>
#include <QDomDocument>
#include <QDomElement>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char* const toolNames[] = {
    "EllipseItem",    "RectangleItem", "RectangleItemFeret", "RectCalibItem",     "CrossItem",
    "ArcItem",        "Arc3PointsItem", "ArcPointsItem",     "Circle3PointsItem", "CirclePointsItem",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QDomDocument doc;
    QDomElement e;
    if (doc.setContent(text)) {
        e = doc.documentElement();
    } else {
        e = doc.createElement(QStringLiteral("dummy"));
        doc.appendChild(e);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString name = line.left(eq).trimmed();
            if (!name.isEmpty() && name.at(0).isLetter() && !name.contains(QLatin1Char(' ')))
                e.setAttribute(name, line.mid(eq + 1));
        }
    }

    for (const char* name : toolNames) {
        std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(QString::fromLatin1(name), nullptr, 1, nullptr));
        if (!item || !item->fromXml(e))
            continue;
        item->computeMesures(static_cast<void*>(nullptr));
        (void)item->endEdition();
        QDomDocument out;
        QDomElement written = out.createElement(QString::fromLatin1(name));
        out.appendChild(written);
        item->toXml(written);
        std::unique_ptr<AbstractBaseItem> copy(item->clone(2));
        for (int code : {2, 4104, 8200, 8224, 16386}) {
            _AUTOPOINTPARAMS record;
            item->fixupForTransform(record, code, nullptr);
        }
        (void)item->boundingRect();
        (void)item->shape();
    }
    return 0;
}
