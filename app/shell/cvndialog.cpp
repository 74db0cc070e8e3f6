#include "cvndialog.h"

#include "ui_selectordialog.h"

#include "abstractbaseitem.h"
#include "dxfdialog.h"
#include "guardedxml.h"
#include "ioqdom.h"
#include "itemfactory.h"
#include "variantcodec.h"
#include "scene/askoperator.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"

#include <QDir>
#include <QDomDocument>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QTimer>

CVNdialog::CVNdialog(QWidget *parent, QString &folder, QRectF sceneRect, int mode)
    : QDialog(parent), ui(std::make_unique<Ui::SelectorDialog>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DocumentDialog"));
    setWindowTitle(tr("Document Selector"));
    ui->labelNAME->setText(tr("Current Document :"));
    setModal(true);
    setWindowFlags((windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                                      | Qt::WindowSystemMenuHint))
                   | Qt::CustomizeWindowHint);
    connect(ui->toolButtonFOLDER, &QToolButton::pressed, this, &CVNdialog::openFolder);
    connect(ui->cancelButton, &QPushButton::pressed, this, &CVNdialog::closingCANCEL);
    connect(ui->LOADButton, &QPushButton::pressed, this, &CVNdialog::closingLOAD);
    connect(ui->toolButtonLEFT, &QToolButton::pressed, this, &CVNdialog::left);
    connect(ui->toolButtonRIGHT, &QToolButton::pressed, this, &CVNdialog::right);
    ui->toolButtonLEFT->setEnabled(false);
    ui->toolButtonRIGHT->setEnabled(false);
    importMode = mode != 0;
    backgroundLayer = new GroupLayer();
    itemsLayer = new GroupLayer();
    previewScene = new QGraphicsScene(this);
    previewScene->addItem(backgroundLayer);
    previewScene->addItem(itemsLayer);
    previewScene->setSceneRect(selectorPreviewRect(sceneRect));
    ui->graphicsView->setScene(previewScene);
    ui->graphicsView->setMouseTracking(false);
    openDirFolder(folder);
    QTimer::singleShot(100, this, &CVNdialog::left);
}

CVNdialog::~CVNdialog()
{
    ui->graphicsView->setScene(nullptr);
}

QString CVNdialog::labelText() const
{
    return ui->labelNAME->text();
}

void CVNdialog::clearPreview()
{
    qDeleteAll(itemsLayer->childItems());
    qDeleteAll(backgroundLayer->childItems());
    backgroundItem = nullptr;
}

void CVNdialog::openFolder()
{
    const QString caption = tr("Select Document Directory");
    QString folder = askOperatorOpenFile(caption, QString(), QString(), [&] {
        return QFileDialog::getExistingDirectory(this, caption, QString(),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks
                                                     | QFileDialog::DontUseNativeDialog);
    });
    openDirFolder(folder);
}

void CVNdialog::openDirFolder(QString &folder)
{
    if (folder.isEmpty())
        return;
    clearPreview();
    fileList.clear();
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                   QDir::Name | QDir::IgnoreCase))
        if (info.suffix().toLower() == QLatin1String("cvn"))
            fileList << info.absoluteFilePath();
    if (fileList.isEmpty())
        return;
    currentIndex = 0;
    ui->toolButtonLEFT->setEnabled(true);
    ui->toolButtonRIGHT->setEnabled(true);
    QTimer::singleShot(100, this, &CVNdialog::left);
}

void CVNdialog::closingLOAD()
{
    if (fileList.isEmpty())
        return;
    const QString path = fileList.at(currentIndex);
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
    if (fileList.isEmpty())
        return;
    currentIndex = std::max(currentIndex - 1, 0);
    previewDocument(fileList.at(currentIndex));
}

void CVNdialog::right()
{
    if (fileList.isEmpty())
        return;
    currentIndex = std::min(currentIndex + 1, int(fileList.size()) - 1);
    previewDocument(fileList.at(currentIndex));
}

bool CVNdialog::previewDocument(QString path)
{
    // A damaged document is not shown: the preview and its name stay those of the last one.
    QByteArray bytes;
    QDomDocument doc;
    if (!GuardedXml::readFile(path, GuardedXml::documentBytes, &bytes, nullptr)
        || !GuardedXml::setContent(&doc, bytes, GuardedXml::documentBytes, nullptr))
        return false;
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
    const QDomElement sceneElement = root.firstChildElement(ioQDom::sceneTag);
    const QDomElement background = sceneElement.firstChildElement(ioQDom::backgroundTag);
    const QDomElement itemsElement = sceneElement.firstChildElement(ioQDom::itemsTag);
    bool ok = false;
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
        if (!item)
            item = XBaseItemMesureCreate(e.tagName(), nullptr, ++n, nullptr);
        if (!item)
            continue;
        item->setLinkScene(MesureScene::mainScene());
        item->fromXml(e);
        const bool on = true;
        item->setLockstate(on);
        item->setPreviewstate(on);
        item->setParentItem(itemsLayer);
    }
}
