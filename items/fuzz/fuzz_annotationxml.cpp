// Feeds crafted document elements to the annotations' readers, then stores, copies and paints
// what they read. The first byte picks the class; the rest is a list of attribute lines
// "<attribute index byte><value>\n" over the names the classes read.
#include "framework/abstractbaseitem.h"
#include "framework/itemfactory.h"

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Each name serves both as the element's tag and as the key given to the factory. The first byte
// is taken modulo the table size, so 13 picks CircleNote; reordering or adding names changes what
// stored inputs mean.
const char* const classes[] = {"eTextItem", "ArrowItem", "Arrow2Item", "CircleNote", "Custom1",
                               "RulerItem", "StampItem", "CrossHItem", "CrossVItem", "PixmapItem"};

// Indexed by a line's first byte modulo 32: the line "A1" has byte 65, index 1, and sets locked to
// "1". A name repeated on a later line replaces the earlier value.
const char* const attributes[] = {
    "guidname", "locked",  "generated", "textuse", "linkname", "pos",    "color",    "bgColor",
    "text",     "html",    "font-size", "font-family", "rotation", "alpha", "start",  "end",
    "begin",    "rect",    "radius1",   "centroid", "form",    "defUnits", "markers", "width",
    "style",    "font1",   "font2",     "textPos",  "mesureIndex", "opacity", "path", "pixmap"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char* name = classes[data[0] % std::size(classes)];
    QDomDocument doc;
    QDomElement e = doc.createElement(QString::fromLatin1(name));
    doc.appendChild(e);
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (const QByteArray& line : rest.split('\n')) {
        // Blank lines have no index byte to read; an input of one byte gives only such a line,
        // hence an element without attributes.
        if (line.isEmpty())
            continue;
        const char* attribute = attributes[std::uint8_t(line.at(0)) % std::size(attributes)];
        e.setAttribute(QString::fromLatin1(attribute), QString::fromUtf8(line.mid(1)));
    }

    std::unique_ptr<AbstractBaseItem> item(XBaseItemToolCreate(QString::fromLatin1(name), nullptr, 1, nullptr));
    if (!item)
        return 0;
    item->fromXml(e);
    // Writing and cloning come after fromXml so that they work on the values just read, not on the
    // defaults.
    QDomElement out = doc.createElement(QString::fromLatin1(name));
    item->toXml(out);
    std::unique_ptr<AbstractBaseItem> copy(item->clone(2));

    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Declared after the image so that it is destroyed first: a QPainter must not outlive the
    // device it paints on.
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    (void)item->boundingRect();
    (void)item->shape();
    return 0;
}
