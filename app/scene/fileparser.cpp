#include "fileparser.h"

#include "framework/abstractbaseitem.h"
#include "askoperator.h"
#include "calibration.h"
#include "documentheap.h"
#include "documentitems.h"
#include "documentpicturereader.h"
#include "documentshape.h"
#include "globalcalibration.h"
#include "guardedxml.h"
#include "ioqdom.h"
#include "framework/itemfactory.h"
#include "itemidcounter.h"
#include "largeblock.h"
#include "mesureindex.h"
#include "mesurescene.h"
#include "plainpng.h"
#include "regularfile.h"
#include "safesave.h"
#include "variantcodec.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <optional>
#include <utility>
#include <vector>

struct DecodedPicture
{
    QImage image;
    QSize tooLarge;  // valid: the picture exceeds the allocation limit
    QString failure; // the reader's reason when it did not decode
};

using DocumentShape::documentShapeFault;
using DocumentShape::hasNonFiniteNumbers;
using DocumentShape::ShapeFault;

namespace {

const QLatin1String DxfItemTag("DXFItem");

QDomElement childElement(const QDomNode& parent, QLatin1String tag)
{
    return parent.isNull() ? QDomElement() : parent.firstChildElement(tag);
}

AbstractBaseItem* itemOf(QGraphicsItem* child)
{
    QGraphicsObject* object = child ? child->toGraphicsObject() : nullptr;
    return object ? qobject_cast<AbstractBaseItem*>(object) : nullptr;
}

// The codec writes this text for a document without underlay; it stands for "no picture", not
// for a damaged one.
bool isNoImageText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || trimmed == QLatin1String("<no image>") || trimmed == QObject::tr("<no image>");
}

// Stands in the parsed tree for a background whose text was taken out and decoded apart; the
// codec never writes it ('#' is not a base64 character).
const QLatin1String DecodedMarker("#decoded");

// The value of each base64 character, -1 for any other byte.
constexpr std::array<signed char, 256> base64Values()
{
    std::array<signed char, 256> values{};
    for (signed char& value : values)
        value = -1;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}

// Decodes whole groups of four base64 characters into `out` (three bytes a group); false at the
// first byte outside the alphabet, padding included.
bool decodeBase64Groups(const char* in, qsizetype length, char* out)
{
    static constexpr std::array<signed char, 256> values = base64Values();
    const auto* text = reinterpret_cast<const unsigned char*>(in);
    for (qsizetype i = 0; i < length; i += 4, out += 3) {
        const int a = values[text[i]];
        const int b = values[text[i + 1]];
        const int c = values[text[i + 2]];
        const int d = values[text[i + 3]];
        if ((a | b | c | d) < 0)
            return false;
        const unsigned group = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        out[0] = char(group >> 16);
        out[1] = char(group >> 8);
        out[2] = char(group);
    }
    return true;
}

// Writes the base64 of `size` bytes to `out`, four characters for each three bytes and '='
// padding the last group, as QByteArray::toBase64 does; a long input in pieces on several threads.
void toBase64Into(const char* in, qsizetype size, char* out)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto groups = [](const unsigned char* from, qsizetype count, char* to) {
        for (qsizetype i = 0; i < count; ++i, from += 3, to += 4) {
            const unsigned group = unsigned(from[0]) << 16 | unsigned(from[1]) << 8 | unsigned(from[2]);
            to[0] = alphabet[group >> 18];
            to[1] = alphabet[(group >> 12) & 63];
            to[2] = alphabet[(group >> 6) & 63];
            to[3] = alphabet[group & 63];
        }
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    const qsizetype whole = size / 3;
    constexpr qsizetype pieceFloor = 1 << 20;
    const qsizetype pieces =
        std::clamp<qsizetype>(std::min<qsizetype>(QThread::idealThreadCount(), whole * 3 / pieceFloor), 1, 8);
    const qsizetype step = whole / pieces;
    std::vector<std::future<void>> parts;
    for (qsizetype i = 1; i < pieces; ++i) {
        const qsizetype from = i * step;
        const qsizetype count = i + 1 == pieces ? whole - from : step;
        parts.push_back(std::async(std::launch::async, groups, bytes + from * 3, count, out + from * 4));
    }
    groups(bytes, pieces > 1 ? step : whole, out);
    for (auto& part : parts)
        part.get();
    const qsizetype left = size - whole * 3;
    if (left == 0)
        return;
    unsigned char last[3] = {bytes[whole * 3], left > 1 ? bytes[whole * 3 + 1] : (unsigned char)0, 0};
    char* tail = out + whole * 4;
    groups(last, 1, tail);
    tail[3] = '=';
    if (left == 1)
        tail[2] = '=';
}

// Base64 decodes four characters at a time on its own, so a long text the codec wrote (whole
// groups, no line breaks, padding only at its end) decodes in pieces on several threads straight
// into one block, which `block` keeps; anything else takes the whole-text decoding, which skips
// what it cannot read.
QByteArray fromBase64(const QByteArray& text, LargeBlock* block)
{
    constexpr qsizetype pieceFloor = 1 << 20;
    // The processors this process may run on, not all the machine's: more pieces than that only
    // take turns, at the cost of a thread each.
    const unsigned threads = unsigned(std::clamp(QThread::idealThreadCount(), 1, 8));
    const qsizetype length = text.size();
    if (threads < 2 || length < 2 * pieceFloor || length % 4 != 0)
        return QByteArray::fromBase64(text);
    // The last group, which may hold the padding, is decoded apart.
    const char* last = text.constData() + length - 4;
    const int padding = last[3] != '=' ? 0 : last[2] != '=' ? 1 : 2;
    const qsizetype groups = length / 4 - 1;
    LargeBlock decoded(std::size_t(groups * 3 + 3 - padding));
    if (decoded.isNull())
        return QByteArray::fromBase64(text);
    char tail[3] = {};
    char lastGroup[4] = {last[0], last[1], padding == 2 ? 'A' : last[2], padding ? 'A' : last[3]};
    if (!decodeBase64Groups(lastGroup, 4, tail))
        return QByteArray::fromBase64(text);

    const qsizetype pieces = std::min<qsizetype>(threads, groups * 4 / pieceFloor);
    const qsizetype step = groups / pieces;
    std::vector<std::future<bool>> parts;
    for (qsizetype i = 0; i < pieces; ++i) {
        const qsizetype from = i * step;
        const qsizetype count = i + 1 == pieces ? groups - from : step;
        const char* in = text.constData() + from * 4;
        char* out = decoded.data() + from * 3;
        parts.push_back(std::async(std::launch::async,
                                   [in, count, out] { return decodeBase64Groups(in, count * 4, out); }));
    }
    bool strict = true;
    for (auto& part : parts)
        strict = part.get() && strict;
    if (!strict)
        return QByteArray::fromBase64(text);
    std::copy(tail, tail + 3 - padding, decoded.data() + groups * 3);
    *block = std::move(decoded);
    return block->bytes(block->size());
}

// Pictures and files this large go into blocks of their own (see LargeBlock).
constexpr qint64 largeBlockBytes = qint64(1) << 20;

DecodedPicture decodeImage(QByteArray bytes)
{
    DecodedPicture result;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && size.isValid() && qint64(size.width()) * size.height() * 4 > limit) {
        result.tooLarge = size;
        return result;
    }
    // The reader fills a picture of the size and format it is about to make instead of
    // allocating one; the limit is kept for the formats deeper than four bytes a pixel.
    if (size.isValid()) {
        const QImage::Format format = reader.imageFormat();
        const qint64 bytesNeeded = format == QImage::Format_Invalid
            ? 0
            : (qint64(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4
                * size.height();
        if (bytesNeeded >= largeBlockBytes && (limit <= 0 || bytesNeeded <= limit))
            result.image = LargeBlock::image(size, format);
    }
    // Our own underlays take the fast way; anything else, or anything it cannot read whole,
    // the general reader.
    if (size.isValid() && reader.imageFormat() == QImage::Format_RGB32 && reader.format() == "png"
        && readPlainPng(bytes.constData(), std::size_t(bytes.size()), &result.image))
        return result;
    if (!reader.read(&result.image)) {
        result.image = QImage();
        result.failure = reader.errorString();
    }
    return result;
}

DecodedPicture decodePicture(const QByteArray& base64)
{
    LargeBlock block;
    return decodeImage(fromBase64(base64, &block));
}

// What is left to read of the device; a large file goes into `block`.
QByteArray readRemaining(QIODevice* device, LargeBlock* block)
{
    const qint64 expected = device->isSequential() ? 0 : device->size() - device->pos();
    if (expected < largeBlockBytes)
        return device->readAll();
    LargeBlock whole{std::size_t(expected)};
    if (whole.isNull())
        return device->readAll();
    qint64 got = 0;
    while (got < expected) {
        // A text-mode device hands over fewer bytes than it read.
        const qint64 count = device->read(whole.data() + got, expected - got);
        if (count <= 0)
            break;
        got += count;
    }
    *block = std::move(whole);
    QByteArray bytes = block->bytes(std::size_t(got));
    // The file grew since its size was taken: the rest as well.
    if (got == expected && !device->atEnd())
        bytes += device->readAll();
    return bytes;
}

// The text of the first element "background" when it is large and plain (no reference, no
// section): its bounds in the raw bytes, so it can be decoded while the rest is parsed.
bool findPlainBackground(const QByteArray& raw, qsizetype* textStart, qsizetype* textEnd)
{
    static const QByteArray openTag("<background");
    static const QByteArray closeTag("</background>");
    const qsizetype open = raw.indexOf(openTag);
    if (open < 0 || open + openTag.size() >= raw.size())
        return false;
    const char next = raw.at(open + openTag.size());
    if (next != ' ' && next != '>' && next != '\t' && next != '\n' && next != '\r')
        return false;
    const qsizetype tagEnd = raw.indexOf('>', open);
    if (tagEnd < 0 || raw.at(tagEnd - 1) == '/')
        return false;
    const qsizetype close = raw.indexOf(closeTag, tagEnd);
    if (close < 0 || close - tagEnd < 4096)
        return false;
    const QByteArrayView text(raw.constData() + tagEnd + 1, close - tagEnd - 1);
    if (text.contains('&') || text.contains('<'))
        return false;
    *textStart = tagEnd + 1;
    *textEnd = close;
    return true;
}

// Reads the children of the document's calibration into `calibration`, each into a copy, so a
// refused one leaves the last good one. True when one was refused.
bool readCalibrationChildren(const QDomElement& element, Calibration* calibration)
{
    bool refused = false;
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        Calibration candidate = *calibration;
        if (candidate.fromXml(node.toElement()))
            *calibration = candidate;
        else
            refused = true;
    }
    return refused;
}

// Values computed from finite coordinates can still overflow (a line from 1e308 to -1e308 is
// "inf" long): such an item shows "inf" as a damaged file's would. Degenerate drawings give NaN,
// which is kept as it always was.
bool hasOverflowingValues(AbstractBaseItem* item)
{
    for (unsigned i = Mesure::Centroid; i <= unsigned(Mesure::Custom); ++i)
        if (std::isinf(item->accessmesure(i)) || std::isinf(item->accessmesureP(i)))
            return true;
    return false;
}

// The items that show a picture a document names by path or holds.
bool isPictureTag(const QString& tag)
{
    return tag == QLatin1String("PixmapItem") || tag == QLatin1String("SmileyItem");
}

bool namesPicture(const QString& tag)
{
    return isPictureTag(tag) || tag == DxfItemTag;
}

// The items are in `kept` when the check kept them as text, else the children of `items`.
bool holdsPictureItems(const QDomElement& items, const DocumentItems* kept)
{
    if (kept) {
        for (qsizetype i = 0; i < kept->size(); ++i)
            if (namesPicture(kept->tagAt(i)))
                return true;
        return false;
    }
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (namesPicture(e.tagName()))
            return true;
    return false;
}

// The pictures a read hands its items, on the scene the items link to, for the read alone.
class PicturesOnScenes
{
public:
    PicturesOnScenes(AbstractScene* scene, DocumentPictures* pictures)
        : m_scenes{scene, MesureScene::mainScene()}
    {
        for (AbstractScene* s : m_scenes)
            if (s)
                s->setDocumentPictures(pictures);
    }
    ~PicturesOnScenes()
    {
        for (AbstractScene* s : m_scenes)
            if (s)
                s->setDocumentPictures(nullptr);
    }
    PicturesOnScenes(const PicturesOnScenes&) = delete;
    PicturesOnScenes& operator=(const PicturesOnScenes&) = delete;

private:
    std::array<AbstractScene*, 2> m_scenes;
};

} // namespace

struct FileParser::PreparedItems
{
    struct Entry
    {
        AbstractBaseItem* item;
        QString tag;
        bool tool;
    };
    QDomNode root;
    QPointer<MesureScene> scene;
    Calibration calibrationBefore;
    Calibration calibration;
    bool calibrationRefused = false;
    QRectF sceneRect;
    int firstId = 0;
    int endId = 0;
    QList<Entry> entries;
    QMap<QString, int> leftOut;
    QMap<QString, int> nonFinite;

    ~PreparedItems()
    {
        for (const Entry& entry : std::as_const(entries))
            delete entry.item;
    }
};

FileParser::FileParser() = default;
FileParser::~FileParser() = default;

QString FileParser::fileLabel() const
{
    return file.fileName().isEmpty() ? tr("the document") : QFileInfo(file.fileName()).fileName();
}

void FileParser::warn(const QString& text)
{
    m_warnings << text;
    askOperator({QMessageBox::Warning, tr("Loading file"), text});
}

// ---- saving ------------------------------------------------------------------------------------

namespace {

// Stands in the tree for the underlay's text until the bytes are written; no base64 text holds
// its dashes.
const QByteArray UnderlayMarker = QByteArrayLiteral("-underlay-text-written-apart-");

} // namespace

bool FileParser::saveDocument(QString path, QGraphicsScene* scene)
{
    if (!scene)
        return false;
    QDomDocument doc;
    std::future<QByteArray> pending;
    buildDocument(doc, scene, &pending);
    if (!pending.valid())
        return ioQDom::writeDocument(doc, path);
    // The underlay's text, tens of megabytes, joins the written bytes where its marker stands:
    // through the tree it would be widened, escaped and narrowed again on its way out.
    const QByteArray bytes = ioQDom::documentBytes(doc);
    QByteArray png = pending.get();
    const qsizetype at = bytes.indexOf(UnderlayMarker);
    if (png.isEmpty() || at < 0 || bytes.indexOf(UnderlayMarker, at + 1) >= 0) {
        // The picture is not of the plain form, or the marker is also some item's text: the
        // whole through the tree.
        QDomDocument whole;
        buildDocument(whole, scene, nullptr);
        return ioQDom::writeDocument(whole, path);
    }
    // The file's bytes in one block of their own, the underlay's base64 written straight into
    // its place (see LargeBlock): no text of tens of megabytes made first and then copied.
    const qsizetype text = (png.size() + 2) / 3 * 4;
    const qsizetype after = at + UnderlayMarker.size();
    const qsizetype total = bytes.size() - UnderlayMarker.size() + text;
    LargeBlock block{std::size_t(total)};
    if (block.isNull())
        return false;
    char* out = block.data();
    std::copy(bytes.constData(), bytes.constData() + at, out);
    toBase64Into(png.constData(), png.size(), out + at);
    png = QByteArray();
    std::copy(bytes.constData() + after, bytes.constData() + bytes.size(), out + at + text);
    return SafeSave::writeFile(path, block.bytes(std::size_t(total)));
}

void FileParser::buildDocument(QDomDocument& doc, QGraphicsScene* scene)
{
    buildDocument(doc, scene, nullptr);
}

void FileParser::buildDocument(QDomDocument& doc, QGraphicsScene* scene, std::future<QByteArray>* underlayText)
{
    QDomElement root = ioQDom::addRoot(doc, ioQDom::documentRoot);
    QDomElement sceneElement = ioQDom::addElement(doc, root, ioQDom::sceneTag, QString());
    sceneElement.setAttribute(ioQDom::rectAttribute, variantToString(QVariant(scene->sceneRect())));

    auto* abstract = qobject_cast<AbstractScene*>(scene);
    const QImage underlay = abstract ? abstract->getUnderlayImage() : QImage();
    const QPointF offset = abstract ? abstract->getUnderlayOffset() : QPointF();
    QDomElement background = doc.createElement(ioQDom::backgroundTag);
    sceneElement.appendChild(background);
    background.setAttribute(QStringLiteral("pos"), variantToString(QVariant(offset)));
    // The underlay is written in the plain form, which takes a fraction of the general writer's
    // time; a picture outside that form goes through the general writer.
    QByteArray png;
    if (underlayText && underlay.format() == QImage::Format_RGB32) {
        // Encoded on another thread while the items are written; empty when the plain writer
        // declines the picture.
        *underlayText = std::async(std::launch::async, [underlay] {
            QByteArray encoded;
            return writePlainPng(underlay, &encoded) ? encoded : QByteArray();
        });
        background.appendChild(doc.createTextNode(QString::fromLatin1(UnderlayMarker)));
    } else if (writePlainPng(underlay, &png)) {
        background.appendChild(doc.createTextNode(QString::fromLatin1(png.toBase64())));
    } else {
        background.appendChild(doc.createTextNode(variantToString(QVariant(underlay))));
    }
    png = QByteArray();

    if (globalCalibration) {
        QDomElement calibration = ioQDom::addElement(doc, sceneElement, ioQDom::calibrationTag, QString());
        QDomElement calib = ioQDom::addElement(doc, calibration, ioQDom::calibTag, QString());
        globalCalibration->toXml(calib);
    }

    QDomElement items = ioQDom::addElement(doc, sceneElement, ioQDom::itemsTag, QString());
    if (!abstract)
        return;
    for (QGraphicsItem* child : abstract->getOverlayItems()) {
        AbstractBaseItem* item = itemOf(child);
        if (!item)
            continue;
        QDomElement element = ioQDom::addElement(doc, items, item->getType(), QString());
        item->toXml(element);
    }
}

// ---- checking ----------------------------------------------------------------------------------

bool FileParser::checkDocument(const QString& path)
{
    m_error.clear();
    file.close();
    file.setFileName(path);
    QFile opened;
    QString reason;
    if (!RegularFile::openForReading(opened, path, &reason, QIODevice::Text)) {
        m_error = tr("%1 cannot be opened: %2").arg(path, reason);
        return false;
    }
    const bool ok = checkDevice(&opened);
    if (!ok)
        m_heap.reset();
    return ok;
}

bool FileParser::checkDevice(QIODevice* device)
{
    m_error.clear();
    m_checkedRoot = QDomNode();
    m_checkedItemsFinite = false;
    m_background = QImage();
    m_hasBackground = false;
    document = QDomDocument();
    m_predecoded.reset();
    discardPreparedItems();
    m_items.reset();
    m_heap.reset();

    // The file's bytes go as soon as neither the parse nor the base64 decoding needs them.
    auto fileBlock = std::make_shared<LargeBlock>();
    QByteArray raw;
    QString refusal;
    if (device->isSequential())
        static_cast<void>(GuardedXml::readAll(device, GuardedXml::documentBytes, &raw, &refusal)); // refusal says why
    else if (device->size() - device->pos() > GuardedXml::documentBytes)
        refusal = GuardedXml::tooLargeReason(GuardedXml::documentBytes);
    else {
        raw = readRemaining(device, fileBlock.get());
        // The file grew since its size was taken.
        if (raw.size() > GuardedXml::documentBytes)
            refusal = GuardedXml::tooLargeReason(GuardedXml::documentBytes);
    }
    if (!refusal.isEmpty()) {
        m_error = tr("%1 is not a readable document: %2").arg(fileLabel(), refusal);
        return false;
    }
    // A large underlay decodes on another thread while the rest of the file is parsed; the
    // tree then holds a marker in its place.
    qsizetype textStart = 0;
    qsizetype textEnd = 0;
    std::future<DecodedPicture> pending;
    QByteArray tree;
    const bool plainBackground = findPlainBackground(raw, &textStart, &textEnd);
    if (plainBackground) {
        // No copy: the decoding holds the file's bytes (raw, and the block raw may point into)
        // until its base64 is decoded.
        QByteArray text = QByteArray::fromRawData(raw.constData() + textStart, textEnd - textStart);
        pending = std::async(std::launch::async, [text, owner = raw, block = fileBlock]() mutable {
            LargeBlock decoded;
            const QByteArray bytes = fromBase64(text, &decoded);
            text = QByteArray();
            owner = QByteArray();
            block.reset();
            return decodeImage(bytes);
        });
        tree = raw.left(textStart) + QByteArray(DecodedMarker.data(), DecodedMarker.size()) + raw.mid(textEnd);
    }

    // The tree's parser is given nothing nested deeper than our documents ever are (five levels:
    // root, scene, items, item; calibration, calib, field).
    bool itemsFinite = false;
    DocumentShape::ItemsSection section;
    const ShapeFault shapeFault = documentShapeFault(pending.valid() ? tree : raw, maxItems, &itemsFinite, &section);
    m_checkedItemsFinite = itemsFinite;
    if (shapeFault == ShapeFault::TooDeep) {
        if (pending.valid())
            pending.wait();
        m_error = tr("%1 is not a readable document: %2").arg(fileLabel(), GuardedXml::tooDeepReason());
        return false;
    }

    // A document of more items than memory holds is refused before its tree is built: the tree
    // and the items would take several gigabytes and end the program half-way.
    if (shapeFault == ShapeFault::TooManyItems) {
        if (pending.valid())
            pending.wait();
        m_error = tr("%1 cannot be opened: it holds more than %L2 items, the most a document may hold.")
                      .arg(fileLabel())
                      .arg(maxItems);
        return false;
    }

    // The underlay's text is not part of the tree's and the items' memory; items kept as text
    // take less than their tree would.
    const qsizetype itemsText = section.plain ? section.contentEnd - section.contentStart : 0;
    m_heap = std::make_unique<DocumentHeap>(std::size_t(raw.size() - (textEnd - textStart) - itemsText)
                                                * DocumentHeap::bytesPerFileByte
                                            + std::size_t(itemsText) * DocumentHeap::bytesPerItemTextByte);

    QString message;
    int line = 0;
    int column = 0;
    const QByteArray& parsedBytes = pending.valid() ? tree : raw;
    bool parsed = false;
    if (section.plain) {
        // The tree without the items, which stay in the file's text. The items are well-formed
        // elements and cutting them out changes nothing else: where the rest does not parse, the
        // whole is parsed again for the place the parser reports.
        QByteArray cut;
        cut.reserve(parsedBytes.size() - itemsText);
        cut.append(QByteArrayView(parsedBytes).first(section.contentStart));
        cut.append(QByteArrayView(parsedBytes).sliced(section.contentEnd));
        parsed = document.setContent(cut, false, &message, &line, &column);
        if (parsed) {
            m_items = std::make_unique<DocumentItems>(parsedBytes, pending.valid() ? nullptr : fileBlock,
                                                      std::move(section.spans));
        } else {
            document = QDomDocument();
        }
    }
    if (!m_items)
        parsed = document.setContent(parsedBytes, false, &message, &line, &column);
    if (parsed && pending.valid()) {
        const QDomElement background = childElement(childElement(document.documentElement(), ioQDom::sceneTag),
                                                    ioQDom::backgroundTag);
        if (background.text() == DecodedMarker) {
            raw = QByteArray();
            fileBlock.reset();
            // The main thread builds the items while the picture decodes.
            prepareItems(document.documentElement(), !itemsFinite);
            m_predecoded = std::make_shared<DecodedPicture>(pending.get());
        } else {
            // The element found first was not the scene's underlay: the whole file as it is.
            pending.wait();
            document = QDomDocument();
            m_items.reset();
            parsed = document.setContent(raw, false, &message, &line, &column);
        }
    }
    if (!parsed) {
        document = QDomDocument();
        m_error = tr("%1 is not a readable document (line %2, column %3: %4)")
                      .arg(fileLabel())
                      .arg(line)
                      .arg(column)
                      .arg(message);
        return false;
    }
    const bool ok = checkRoot(document.documentElement());
    m_predecoded.reset();
    if (!ok) {
        discardPreparedItems();
        m_items.reset();
    }
    return ok;
}

bool FileParser::checkRoot(const QDomNode& root)
{
    const QDomElement rootElement = root.toElement();
    if (rootElement.isNull() || rootElement.tagName() != ioQDom::documentRoot) {
        m_error = tr("%1 is not a measurement document (its root is \"%2\")")
                      .arg(fileLabel(), rootElement.tagName());
        return false;
    }
    if (!root.hasChildNodes()) {
        m_error = tr("%1 holds no scene").arg(fileLabel());
        return false;
    }
    const QDomElement sceneElement = childElement(root, ioQDom::sceneTag);
    if (sceneElement.isNull()) {
        m_error = tr("%1 holds no scene").arg(fileLabel());
        return false;
    }

    const QDomElement background = childElement(sceneElement, ioQDom::backgroundTag);
    if (!background.isNull()) {
        QImage image;
        const QString text = background.text();
        const bool predecoded = m_predecoded && text == DecodedMarker;
        if (predecoded || !isNoImageText(text)) {
            const DecodedPicture picture = predecoded ? *m_predecoded : decodePicture(text.toLatin1());
            if (picture.tooLarge.isValid()) {
                m_error = tr("The background image of %1 (%2 x %3 pixels) exceeds the image size limit of %4 MB")
                              .arg(fileLabel())
                              .arg(picture.tooLarge.width())
                              .arg(picture.tooLarge.height())
                              .arg(QImageReader::allocationLimit());
                return false;
            }
            if (picture.image.isNull()) {
                m_error = tr("The background image of %1 cannot be read: %2").arg(fileLabel(), picture.failure);
                return false;
            }
            image = picture.image;
            // The decoded picture replaces its text: a large underlay is not held twice.
            QDomElement writable = background;
            while (!writable.firstChild().isNull())
                writable.removeChild(writable.firstChild());
        }
        m_background = image;
        m_hasBackground = true;
    }
    m_checkedRoot = root;
    return true;
}

// ---- reading -----------------------------------------------------------------------------------

bool FileParser::loadDocument(QString path, MesureScene* scene)
{
    m_warnings.clear();
    file.close();
    file.setFileName(path);
    QFile opened;
    QString reason;
    if (!RegularFile::openForReading(opened, path, &reason, QIODevice::Text)) {
        m_error = tr("%1 cannot be opened: %2").arg(path, reason);
        return false;
    }
    const bool ok = parseDocument(&opened, scene);
    // A whole read ends in the select mode already (associateTextItems); each change of mode
    // visits every item.
    if (scene && !ok)
        scene->setMode(QStringLiteral("Select"));
    return ok;
}

bool FileParser::parseDocument(QIODevice* device, MesureScene* scene)
{
    if (!checkDevice(device)) {
        m_heap.reset();
        return false;
    }
    return readScene(document.documentElement(), scene);
}

bool FileParser::readScene(const QDomNode& root, MesureScene* scene)
{
    const auto endOfRead = qScopeGuard([this] {
        m_items.reset();
        m_heap.reset();
    });
    if (root.isNull() || !root.hasChildNodes()) {
        m_error = tr("%1 holds no scene").arg(fileLabel());
        return false;
    }
    // Another tree than the checked one was not looked at by the pass over the bytes.
    if (root != m_checkedRoot) {
        m_checkedItemsFinite = false;
        m_items.reset();
    }
    if (root != m_checkedRoot && !checkRoot(root))
        return false;
    if (!scene) {
        m_error = tr("There is no scene to read %1 into").arg(fileLabel());
        return false;
    }

    const QDomElement sceneElement = childElement(root, ioQDom::sceneTag);
    const QDomElement background = childElement(sceneElement, ioQDom::backgroundTag);
    const QDomElement calibration = childElement(sceneElement, ioQDom::calibrationTag);
    const QDomElement items = childElement(sceneElement, ioQDom::itemsTag);

    const qint64 underlayBytes =
        m_hasBackground && !importMode ? qint64(m_background.width()) * m_background.height() * 4 : 0;
    if (!background.isNull() && m_hasBackground && !importMode) {
        bool ok = true;
        const QVariant pos = stringToVariant(background.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok);
        // The parser's decoded picture is not kept: the underlay takes its pixels as they are.
        scene->takeUnderlayImage(std::exchange(m_background, QImage()), pos.toPointF());
    }
    m_background = QImage();
    m_hasBackground = false;

    if (!importMode) {
        bool ok = true;
        const QVariant rect = stringToVariant(sceneElement.attribute(ioQDom::rectAttribute), QMetaType::QRectF, &ok);
        if (rect.isValid())
            scene->setSceneRect(rect.toRectF());
    }

    if (adoptPreparedItems(root, scene)) {
        if (!calibration.isNull() && m_prepared->calibrationRefused)
            warn(tr("The calibration in %1 cannot be used; the calibration in use is kept.").arg(fileLabel()));
        reportLeftOut(m_prepared->leftOut);
        reportNonFinite(m_prepared->nonFinite);
        m_prepared.reset();
        scene->associateTextItems();
        return true;
    }
    discardPreparedItems();

    if (!calibration.isNull() && globalCalibration && !importMode) {
        if (readCalibrationChildren(calibration, globalCalibration))
            warn(tr("The calibration in %1 cannot be used; the calibration in use is kept.").arg(fileLabel()));
    }

    QMap<QString, int> leftOut;
    QMap<QString, int> nonFinite;
    // The rows reach the table together once the items are read.
    std::optional<MesureScene::RowBatch> rows(std::in_place, *scene);
    // The scene's index is built once, after the items.
    std::optional<MesureScene::IndexAfter> index(std::in_place, *scene);
    DocumentPictureReader pictures(documentFolder(), qint64(QImageReader::allocationLimit()) * 1024 * 1024);
    pictures.take(underlayBytes);
    askAboutOutsidePictures(items, &pictures);
    auto picturesShown = std::make_unique<PicturesOnScenes>(scene, &pictures);
    // An imported item whose name the scene already holds takes Duplicate's suffix, "c", until the
    // name is its own: the results table and the texts find items by name. Imported texts follow
    // their renamed items.
    QSet<QString> heldNames;
    QHash<QString, QString> renamed;
    QList<QPointer<AbstractBaseItem>> importedTexts;
    if (importMode)
        for (QGraphicsItem* child : scene->getOverlayItems())
            if (const auto* held = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
                heldNames.insert(held->getGUIDname());
    const auto takeOwnName = [&](AbstractBaseItem* item) {
        if (!importMode)
            return;
        if (item->getType() == QLatin1String("eTextItem"))
            importedTexts << item;
        const QString name = item->getGUIDname();
        if (name.isEmpty())
            return;
        QString own = name;
        while (heldNames.contains(own))
            own += QLatin1Char('c');
        heldNames.insert(own);
        if (own != name) {
            item->setGUIDname(own);
            if (!renamed.contains(name))
                renamed.insert(name, own);
        }
    };
    const auto readItem = [&](const QDomElement& element) {
        const QString tag = element.tagName();
        if (!element.isNull() && !m_checkedItemsFinite && hasNonFiniteNumbers(element)) {
            ++nonFinite[tag];
            return;
        }
        AbstractBaseItem* item = sceneToolCreate(tag, nullptr, nextItemId(), nullptr);
        if (item) {
            item->fromXml(element);
            takeOwnName(item);
            if (tag == DxfItemTag) {
                scene->setDxfOverlay(item);
            } else {
                scene->addPrimitive(item);
                if (importMode) {
                    item->setLockstate(true);
                    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
                    item->setFlag(QGraphicsItem::ItemIsMovable, false);
                }
            }
        } else {
            item = sceneMesureCreate(tag, nullptr, nextItemId(), nullptr);
            if (item) {
                item->fromXml(element);
                takeOwnName(item);
                scene->addPrimitive(item);
            }
        }
        if (!item) {
            if (!element.isNull())
                ++leftOut[tag];
            return;
        }
        if (item->getSubType() != ItemSubTypeAnnotation) {
            item->computeMesures(nullptr);
            if (tag != DxfItemTag && hasOverflowingValues(item)) {
                // Never shown: disconnected first, so that its deletion reports nothing.
                QObject::disconnect(item, nullptr, scene, nullptr);
                delete item;
                ++nonFinite[tag];
                return;
            }
            emit scene->addRow(item);
        }
    };
    if (m_items) {
        for (qsizetype i = 0; i < m_items->size(); ++i)
            readItem(m_items->elementAt(i));
    } else {
        QDomElement itemsElement = items;
        QDomNode next;
        for (QDomNode node = items.firstChild(); !node.isNull(); node = next) {
            next = node.nextSibling();
            // Each element leaves the tree once read: the tree of a large document takes several
            // times the memory of its items, and both are not held at their whole size together.
            readItem(itemsElement.removeChild(node).toElement());
        }
    }
    rows.reset();
    picturesShown.reset();
    index.reset();
    reportLeftOut(leftOut);
    reportNonFinite(nonFinite);
    reportPictures(pictures);
    for (const QPointer<AbstractBaseItem>& text : std::as_const(importedTexts)) {
        if (!text || !renamed.contains(text->linkName()))
            continue;
        // By name: the text class belongs to the annotations, which the scene does not link.
        QString own = renamed.value(text->linkName());
        QMetaObject::invokeMethod(text.data(), "setLinkName", Q_ARG(AbstractBaseItem*, nullptr), Q_ARG(QString&, own));
    }
    scene->associateTextItems();
    return true;
}

namespace {

// "LineItem (3), CircleItem (1)": the kinds an item count names, for a warning.
QString kindsWithCounts(const QMap<QString, int>& counts)
{
    QStringList kinds;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        kinds << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    return kinds.join(QStringLiteral(", "));
}

} // namespace

QString FileParser::documentFolder() const
{
    return file.fileName().isEmpty() ? QString() : QFileInfo(file.fileName()).absolutePath();
}

void FileParser::askAboutOutsidePictures(const QDomElement& items, DocumentPictureReader* pictures)
{
    QStringList paths;
    QStringList outside;
    const auto look = [&paths, &outside, pictures](const QDomElement& e) {
        const bool drawing = e.tagName() == DxfItemTag;
        const QString stored = e.attribute(drawing ? QStringLiteral("DXFfilename") : QStringLiteral("path"));
        if (!(drawing || isPictureTag(e.tagName())) || stored.isEmpty() || stored.startsWith(QLatin1Char(':')))
            return;
        const QString path = pictures->resolve(stored);
        const QFileInfo info(path);
        if (!info.isFile() || pictures->isInsideAllowedFolders(path) || paths.contains(path))
            return;
        paths << path;
        // A link inside the folder names where it leads as well: that is the file that is read.
        const QString target = info.canonicalFilePath();
        outside << (target.isEmpty() || target == path
                        ? QDir::toNativeSeparators(path)
                        : tr("%1 (leading to %2)").arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(target)));
    };
    if (m_items) {
        for (qsizetype i = 0; i < m_items->size(); ++i)
            if (namesPicture(m_items->tagAt(i)))
                look(m_items->elementAt(i));
    } else {
        for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            look(e);
    }
    if (outside.isEmpty())
        return;
    const QMessageBox::StandardButton answer =
        askOperator({QMessageBox::Question, tr("Loading file"),
                     tr("This document names pictures outside its folder: %1. Load them?").arg(outside.join(QStringLiteral(", "))),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    pictures->setOutsideAllowed(answer == QMessageBox::Yes);
}

void FileParser::reportPictures(const DocumentPictureReader& pictures)
{
    if (!pictures.notFound().isEmpty())
        warn(tr("Pictures named by %1 were not found: %2.")
                 .arg(fileLabel(), pictures.notFound().join(QStringLiteral(", "))));
    if (!pictures.overBudget().isEmpty())
        warn(tr("The pictures of %1 take more than the %2 MB a document's pictures may take together; "
                "these are shown as placeholders: %3.")
                 .arg(fileLabel())
                 .arg(pictures.budgetBytes() / (1024 * 1024))
                 .arg(pictures.overBudget().join(QStringLiteral(", "))));
}

void FileParser::reportLeftOut(const QMap<QString, int>& leftOut)
{
    if (leftOut.isEmpty())
        return;
    warn(tr("Items of kinds this program does not know were left out of %1: %2.\n"
            "Saving the document now loses them.")
             .arg(fileLabel(), kindsWithCounts(leftOut)));
}

void FileParser::reportNonFinite(const QMap<QString, int>& refused)
{
    if (refused.isEmpty())
        return;
    warn(tr("Items whose coordinates or values are not finite numbers were left out of %1: %2.\n"
            "Saving the document now loses them.")
             .arg(fileLabel(), kindsWithCounts(refused)));
}

// ---- items built during the check --------------------------------------------------------------

// Builds the items of the tree as the read would, with the document's calibration and rectangle
// in place of the scene's, and touches neither the scene, nor the id counter, nor the calibration:
// a check that fails afterwards leaves everything as it was. Ids are numbered as the read would
// take them, from the counter's current value on.
void FileParser::prepareItems(const QDomElement& root, bool mayHoldNonFinite)
{
    discardPreparedItems();
    MesureScene* scene = MesureScene::mainScene();
    if (importMode || !scene || !globalCalibration || root.tagName() != ioQDom::documentRoot)
        return;
    const QDomElement sceneElement = childElement(root, ioQDom::sceneTag);
    if (sceneElement.isNull())
        return;
    // Without a rectangle of its own the scene keeps the one it has when the read comes: such a
    // file is read the plain way.
    bool ok = true;
    const QVariant rectValue =
        stringToVariant(sceneElement.attribute(ioQDom::rectAttribute), QMetaType::QRectF, &ok);
    if (!rectValue.isValid())
        return;

    auto prepared = std::make_unique<PreparedItems>();
    prepared->root = root;
    prepared->scene = scene;
    prepared->calibrationBefore = *globalCalibration;
    prepared->calibration = *globalCalibration;
    prepared->sceneRect = rectValue.toRectF();
    const QDomElement calibration = childElement(sceneElement, ioQDom::calibrationTag);
    if (!calibration.isNull())
        prepared->calibrationRefused = readCalibrationChildren(calibration, &prepared->calibration);

    prepared->firstId = currentItemId();
    int id = prepared->firstId;
    const QDomElement items = childElement(sceneElement, ioQDom::itemsTag);
    // Pictures are read once the operator has been asked about them, in the read itself.
    if (holdsPictureItems(items, m_items.get()))
        return;
    const auto prepareItem = [&](const QDomElement& element) {
        const QString tag = element.tagName();
        if (!element.isNull() && mayHoldNonFinite && hasNonFiniteNumbers(element)) {
            ++prepared->nonFinite[tag];
            return;
        }
        bool tool = true;
        AbstractBaseItem* item = XBaseItemToolCreate(tag, nullptr, id++, nullptr);
        if (!item) {
            tool = false;
            item = XBaseItemMesureCreate(tag, nullptr, id++, nullptr);
        }
        if (!item) {
            if (!element.isNull())
                ++prepared->leftOut[tag];
            return;
        }
        prepared->entries.append({item, tag, tool});
        item->setLinkScene(scene);
        scene->prepareReadItem(item, &prepared->calibration, prepared->sceneRect);
        item->fromXml(element);
        if (item->getSubType() != ItemSubTypeAnnotation) {
            item->computeMesures(nullptr);
            if (tag != DxfItemTag && hasOverflowingValues(item)) {
                prepared->entries.removeLast();
                delete item;
                ++prepared->nonFinite[tag];
            }
        }
    };
    if (m_items) {
        for (qsizetype i = 0; i < m_items->size(); ++i)
            prepareItem(m_items->elementAt(i));
    } else {
        for (QDomNode node = items.firstChild(); !node.isNull(); node = node.nextSibling())
            prepareItem(node.toElement());
    }
    prepared->endId = id;
    m_prepared = std::move(prepared);
}

void FileParser::discardPreparedItems()
{
    m_prepared.reset();
}

// Hands the prepared items to the scene when they were built for this root and this scene from
// what the scene has now: the same calibration to start from, the same next id, the same
// rectangle (the caller has set the underlay and the rectangle already).
bool FileParser::adoptPreparedItems(const QDomNode& root, MesureScene* scene)
{
    PreparedItems* prepared = m_prepared.get();
    if (!prepared || importMode || !globalCalibration || prepared->root != root || prepared->scene != scene
        || scene != MesureScene::mainScene() || currentItemId() != prepared->firstId
        || !(*globalCalibration == prepared->calibrationBefore) || scene->sceneRect() != prepared->sceneRect)
        return false;

    *globalCalibration = prepared->calibration;
    setItemIdCounter(prepared->endId);
    const QList<PreparedItems::Entry> entries = std::exchange(prepared->entries, {});
    const MesureScene::RowBatch rows(*scene);
    // As in a read from the tree, the scene's index is built once, after the items.
    std::optional<MesureScene::IndexAfter> index(std::in_place, *scene);
    for (const PreparedItems::Entry& entry : entries) {
        AbstractBaseItem* item = entry.item;
        if (entry.tool)
            scene->connectPrimitive(item);
        if (entry.tag == DxfItemTag)
            scene->setDxfOverlay(item);
        else
            scene->addPrimitive(item);
        if (item->getSubType() != ItemSubTypeAnnotation)
            emit scene->addRow(item);
    }
    index.reset();
    if (!entries.isEmpty())
        scene->setModified();
    return true;
}
