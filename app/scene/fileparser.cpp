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
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(device, false, &message, &line, &column)) {
        document = QDomDocument();
        m_error = tr("%1 is not a readable document (line %2, column %3: %4)")
                      .arg(fileLabel())
                      .arg(line)
                      .arg(column)
                      .arg(message);
        return false;
    }
    return checkRoot(document.documentElement());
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
        if (!isNoImageText(text)) {
            QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
            if (limit > 0 && size.isValid() && qint64(size.width()) * size.height() * 4 > limit) {
                m_error = tr("The background image of %1 (%2 x %3 pixels) exceeds the image size limit of %4 MB")
                              .arg(fileLabel())
                              .arg(size.width())
                              .arg(size.height())
                              .arg(QImageReader::allocationLimit());
                return false;
            }
            if (!reader.read(&image)) {
                m_error = tr("The background image of %1 cannot be read: %2")
                              .arg(fileLabel(), reader.errorString());
                return false;
            }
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
