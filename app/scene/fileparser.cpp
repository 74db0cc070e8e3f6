#include "fileparser.h"

#include "abstractbaseitem.h"
#include "askoperator.h"
#include "calibration.h"
#include "globalcalibration.h"
#include "ioqdom.h"
#include "itemidcounter.h"
#include "mesurescene.h"
#include "results/tableview.h"
#include "variantcodec.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>

#include <future>

struct DecodedPicture
{
    QImage image;
    QSize tooLarge;  // valid: the picture exceeds the allocation limit
    QString failure; // the reader's reason when it did not decode
};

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

DecodedPicture decodePicture(const QByteArray& base64)
{
    DecodedPicture result;
    QByteArray bytes = QByteArray::fromBase64(base64);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && size.isValid() && qint64(size.width()) * size.height() * 4 > limit) {
        result.tooLarge = size;
        return result;
    }
    if (!reader.read(&result.image)) {
        result.image = QImage();
        result.failure = reader.errorString();
    }
    return result;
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

} // namespace

FileParser::FileParser() = default;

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

bool FileParser::saveDocument(QString path, QGraphicsScene* scene)
{
    if (!scene)
        return false;
    QDomDocument doc;
    buildDocument(doc, scene);
    return ioQDom::writeDocument(doc, path);
}

void FileParser::buildDocument(QDomDocument& doc, QGraphicsScene* scene)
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
    background.appendChild(doc.createTextNode(variantToString(QVariant(underlay))));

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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = tr("%1 cannot be opened: %2").arg(path, file.errorString());
        return false;
    }
    const bool ok = checkDevice(&file);
    file.close();
    return ok;
}

bool FileParser::checkDevice(QIODevice* device)
{
    m_error.clear();
    m_checkedRoot = QDomNode();
    m_background = QImage();
    m_hasBackground = false;
    document = QDomDocument();
    m_predecoded.reset();

    const QByteArray raw = device->readAll();
    // A large underlay decodes on another thread while the rest of the file is parsed; the
    // tree then holds a marker in its place.
    qsizetype textStart = 0;
    qsizetype textEnd = 0;
    std::future<DecodedPicture> pending;
    QByteArray tree;
    if (findPlainBackground(raw, &textStart, &textEnd)) {
        // No copy: raw outlives the decoding, which is joined before this function returns.
        const QByteArray text = QByteArray::fromRawData(raw.constData() + textStart, textEnd - textStart);
        pending = std::async(std::launch::async, [text] { return decodePicture(text); });
        tree = raw.left(textStart) + QByteArray(DecodedMarker.data(), DecodedMarker.size()) + raw.mid(textEnd);
    }

    QString message;
    int line = 0;
    int column = 0;
    bool parsed = document.setContent(pending.valid() ? tree : raw, false, &message, &line, &column);
    if (parsed && pending.valid()) {
        const QDomElement background = childElement(childElement(document.documentElement(), ioQDom::sceneTag),
                                                    ioQDom::backgroundTag);
        if (background.text() == DecodedMarker) {
            m_predecoded = std::make_shared<DecodedPicture>(pending.get());
        } else {
            // The element found first was not the scene's underlay: the whole file as it is.
            pending.wait();
            document = QDomDocument();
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
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_error = tr("%1 cannot be opened: %2").arg(path, file.errorString());
        return false;
    }
    const bool ok = parseDocument(&file, scene);
    file.close();
    if (scene)
        scene->setMode(QStringLiteral("Select"));
    return ok;
}

bool FileParser::parseDocument(QIODevice* device, MesureScene* scene)
{
    if (!checkDevice(device))
        return false;
    return readScene(document.documentElement(), scene);
}

bool FileParser::readScene(const QDomNode& root, MesureScene* scene)
{
    if (root.isNull() || !root.hasChildNodes()) {
        m_error = tr("%1 holds no scene").arg(fileLabel());
        return false;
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

    if (!background.isNull() && m_hasBackground && !importMode) {
        bool ok = true;
        const QVariant pos = stringToVariant(background.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok);
        scene->setUnderlayImage(&m_background, pos.toPointF());
    }
    m_background = QImage();
    m_hasBackground = false;

    if (!importMode) {
        bool ok = true;
        const QVariant rect = stringToVariant(sceneElement.attribute(ioQDom::rectAttribute), QMetaType::QRectF, &ok);
        if (rect.isValid())
            scene->setSceneRect(rect.toRectF());
    }

    if (!calibration.isNull() && globalCalibration && !importMode) {
        bool refused = false;
        for (QDomNode node = calibration.firstChild(); !node.isNull(); node = node.nextSibling()) {
            // Each child is read into a copy, so a refused one leaves the last good one.
            Calibration candidate = *globalCalibration;
            if (candidate.fromXml(node.toElement()))
                *globalCalibration = candidate;
            else
                refused = true;
        }
        if (refused)
            warn(tr("The calibration in %1 cannot be used; the calibration in use is kept.").arg(fileLabel()));
    }

    QMap<QString, int> leftOut;
    tableview* table = resultsTable();
    for (QDomNode node = items.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        const QString tag = element.tagName();
        AbstractBaseItem* item = sceneToolCreate(tag, nullptr, nextItemId(), nullptr);
        if (item) {
            item->fromXml(element);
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
                scene->addPrimitive(item);
            }
        }
        if (!item) {
            if (!element.isNull())
                ++leftOut[tag];
            continue;
        }
        if (item->getSubType() != ItemSubTypeAnnotation) {
            item->computeMesures(nullptr);
            if (table)
                table->AddRow(item);
        }
    }
    if (!leftOut.isEmpty()) {
        QStringList kinds;
        for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it)
            kinds << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
        warn(tr("Items of kinds this program does not know were left out of %1: %2.\n"
                "Saving the document now loses them.")
                 .arg(fileLabel(), kinds.join(QStringLiteral(", "))));
    }
    scene->associateTextItems();
    return true;
}
