/*
 * Previews the documents of a folder in a scene with two layers, one for the background and one
 * for the items. left() and right() move through the file list and call previewDocument(), which
 * checks the file before readPreview() replaces what is shown. Everything in a preview is a child
 * of one of the layers, so clearPreview() can drop it all and keep the layers for the next one.
 */
#include "cvndialog.h"

#include "ui_selectordialog.h"

#include "framework/abstractbaseitem.h"
#include "guardedxml.h"
#include "ioqdom.h"
#include "framework/itemfactory.h"
#include "variantcodec.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"

#include <QDomDocument>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QTimer>

CVNdialog::CVNdialog(QWidget *parent, QString &folder, QRectF sceneRect, int mode)
    : FileSelectorDialog(parent, QStringLiteral("DocumentDialog"), tr("Document Selector"),
                         tr("Current Document :"), sceneRect)
{
    importMode = mode != 0;
    backgroundLayer = new GroupLayer();
    itemsLayer = new GroupLayer();
    previewScene->addItem(backgroundLayer);
    previewScene->addItem(itemsLayer);
    ui->graphicsView->setMouseTracking(false);
    openDirFolder(folder);
    // The first preview runs from the event loop, after the constructor has returned.
    QTimer::singleShot(100, this, &CVNdialog::left);
}

void CVNdialog::clearPreview()
{
    // childItems() returns a copy of the list, so deleting the children does not disturb the loop.
    // The background pixmap is one of them, hence the pointer reset below.
    qDeleteAll(itemsLayer->childItems());
    qDeleteAll(backgroundLayer->childItems());
    backgroundItem = nullptr;
}

void CVNdialog::openFolder()
{
    QString folder = askFolder(tr("Select Document Directory"));
    openDirFolder(folder);
}

void CVNdialog::openDirFolder(QString &folder)
{
    // A folder dialog that was cancelled gives an empty name, and the present preview stays.
    if (folder.isEmpty())
        return;
    clearPreview();
    if (listFolder(folder, QLatin1String("cvn")))
        QTimer::singleShot(100, this, &CVNdialog::left);
}

void CVNdialog::closingLOAD()
{
    // With no file to hand on, the dialog stays open.
    if (fileList.isEmpty())
        return;
    const QString path = currentFile();
    if (importMode)
        emit importRequested(path);
    else
        emit openRequested(path);
    accept();
}

void CVNdialog::closingCANCEL()
{
    reject();
}

void CVNdialog::left()
{
    if (step(-1))
        previewDocument(currentFile());
}

void CVNdialog::right()
{
    if (step(1))
        previewDocument(currentFile());
}

bool CVNdialog::previewDocument(QString path)
{
    // A damaged document is not shown: the preview and its name stay those of the last one.
    QByteArray bytes;
    QDomDocument doc;
    if (!GuardedXml::readFile(path, GuardedXml::documentBytes, &bytes, nullptr)
        || !GuardedXml::setContent(&doc, bytes, GuardedXml::documentBytes, nullptr))
        return false;
    // The raw text is released once parsed, so it is not held while images and items are built.
    bytes = QByteArray();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != ioQDom::documentRoot)
        return false;
    readPreview(root);
    ui->graphicsView->fitInView(previewScene->sceneRect(), Qt::KeepAspectRatio);
    ui->labelNAME->setText(path);
    return true;
}

void CVNdialog::readPreview(const QDomNode &root)
{
    if (root.isNull())
        return;
    clearPreview();
    if (!root.hasChildNodes())
        return;
    // A missing element gives a null one, whose own children are null too, so a document without a
    // scene simply shows an empty preview.
    const QDomElement sceneElement = root.firstChildElement(ioQDom::sceneTag);
    const QDomElement background = sceneElement.firstChildElement(ioQDom::backgroundTag);
    const QDomElement itemsElement = sceneElement.firstChildElement(ioQDom::itemsTag);
    bool ok = false;
    // In import mode the document's background is left out and only its items are shown.
    if (!background.isNull() && !importMode) {
        const QImage image = stringToVariant(background.text(), QMetaType::QImage, &ok).value<QImage>();
        const QPointF pos = stringToVariant(background.attribute(QStringLiteral("pos")), QMetaType::QPointF, &ok).toPointF();
        backgroundItem = new QGraphicsPixmapItem(QPixmap::fromImage(image), backgroundLayer);
        backgroundItem->setPos(pos);
    }
    if (!sceneElement.isNull() && sceneElement.hasAttribute(ioQDom::rectAttribute))
        previewScene->setSceneRect(
            stringToVariant(sceneElement.attribute(ioQDom::rectAttribute), QMetaType::QRectF, &ok).toRectF());
    int n = 0;
    for (QDomElement e = itemsElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Made by the factory and only linked: the main scene neither watches these nor is modified.
        AbstractBaseItem *item = XBaseItemToolCreate(e.tagName(), nullptr, ++n, nullptr);
        // A tag unknown to the first factory is tried with the second, under a new number. If the
        // first element is known to the first factory and the next only to the second, they get 1
        // and 3: numbers never repeat but may skip.
        if (!item)
            item = XBaseItemMesureCreate(e.tagName(), nullptr, ++n, nullptr);
        // An element that neither factory knows is passed over, and the rest are still shown.
        if (!item)
            continue;
        item->setLinkScene(MesureScene::mainScene());
        item->fromXml(e);
        const bool on = true;
        // Both states are set after fromXml(), so they have the last word over whatever the
        // document stored.
        item->setLockstate(on);
        item->setPreviewstate(on);
        // From here the layer owns the item, and clearPreview() deletes it.
        item->setParentItem(itemsLayer);
    }
}
