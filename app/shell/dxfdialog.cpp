#include "dxfdialog.h"

#include "ui_selectordialog.h"

#include "abstractbaseitem.h"
#include "calibration.h"
#include "dxfitem.h"
#include "dxfsetupparams.h"
#include "itemfactory.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QDir>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGraphicsTextItem>

QRectF selectorPreviewRect(const QRectF &mainSceneRect)
{
    const double a = mainSceneRect.height() > 0 ? mainSceneRect.width() / mainSceneRect.height() : 1.0;
    return QRectF(0, 0, a * 320, 240 / a);
}

DXFdialog::DXFdialog(QWidget *parent, QString &folder, QRectF sceneRect)
    : QDialog(parent), ui(std::make_unique<Ui::SelectorDialog>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DXFDialog"));
    setWindowTitle(tr("DXF Selector"));
    ui->labelNAME->setText(tr("Current DXF :"));
    setModal(true);
    setWindowFlags((windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                                      | Qt::WindowSystemMenuHint))
                   | Qt::CustomizeWindowHint);
    connect(ui->toolButtonFOLDER, &QToolButton::pressed, this, &DXFdialog::openFolder);
    connect(ui->cancelButton, &QPushButton::pressed, this, &DXFdialog::closingCANCEL);
    connect(ui->LOADButton, &QPushButton::pressed, this, &DXFdialog::closingLOAD);
    connect(ui->toolButtonLEFT, &QToolButton::pressed, this, &DXFdialog::left);
    connect(ui->toolButtonRIGHT, &QToolButton::pressed, this, &DXFdialog::right);
    ui->toolButtonLEFT->setEnabled(false);
    ui->toolButtonRIGHT->setEnabled(false);
    previewScene = new QGraphicsScene(selectorPreviewRect(sceneRect), this);
    ui->graphicsView->setScene(previewScene);
    openDirFolder(folder);
}

DXFdialog::~DXFdialog()
{
    delete previewItem;
    ui->graphicsView->setScene(nullptr);
}

QString DXFdialog::labelText() const
{
    return ui->labelNAME->text();
}

void DXFdialog::openFolder()
{
    const QString caption = tr("Select DXF Directory");
    QString folder = askOperatorOpenFile(caption, QString(), QString(), [&] {
        return QFileDialog::getExistingDirectory(this, caption, QString(),
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks
                                                     | QFileDialog::DontUseNativeDialog);
    });
    openDirFolder(folder);
}

void DXFdialog::openDirFolder(QString &folder)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    folderPath = dir.absolutePath();
    fileList.clear();
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                   QDir::Name | QDir::IgnoreCase))
        if (info.suffix().toLower() == QLatin1String("dxf"))
            fileList << info.absoluteFilePath();
    if (fileList.isEmpty())
        return;
    currentIndex = 0;
    ui->toolButtonLEFT->setEnabled(true);
    ui->toolButtonRIGHT->setEnabled(true);
    previewFile(fileList.constFirst());
}

void DXFdialog::closingLOAD()
{
    if (fileList.isEmpty())
        return;
    emit openRequested(fileList.at(currentIndex));
    accept();
}

void DXFdialog::closingCANCEL()
{
    reject();
}

void DXFdialog::left()
{
    if (fileList.isEmpty())
        return;
    currentIndex = std::max(currentIndex - 1, 0);
    previewFile(fileList.at(currentIndex));
}

void DXFdialog::right()
{
    if (fileList.isEmpty())
        return;
    currentIndex = std::min(currentIndex + 1, int(fileList.size()) - 1);
    previewFile(fileList.at(currentIndex));
}

bool DXFdialog::previewFile(QString path)
{
    delete previewItem;
    previewItem = nullptr;
    delete refusal;
    refusal = nullptr;
    ui->labelNAME->setText(path);
    DXFSetupParams record;
    record.mode = 1;
    record.path = path;
    record.width = ui->graphicsView->sceneRect().width();
    record.height = ui->graphicsView->sceneRect().height();
    record.layerColor = Qt::red;
    if (const Calibration *c = globalCalibration) {
        record.calibUnit = c->pixelsPerCalibrationUnit;
        record.calibRadius = c->circleRadiusAbs;
        record.calibPixels = c->pixelsPerMM;
    }
    // Made by the factory and only linked: the main scene neither watches it nor is modified.
    previewItem = XBaseItemToolCreate(QStringLiteral("DXFItem"), nullptr, 0, &record);
    if (!previewItem)
        return false;
    previewItem->setLinkScene(MesureScene::mainScene());
    if (!previewItem->endEdition()) {
        // The reader's reason takes the preview's place, as Read Doc names it in its warning.
        const auto *overlay = qobject_cast<DXFItem *>(previewItem);
        showRefusal(overlay ? overlay->errorString() : QString());
        delete previewItem;
        previewItem = nullptr;
        return false;
    }
    previewScene->addItem(previewItem);
    return true;
}

QString DXFdialog::refusalText() const
{
    return refusal ? refusal->toPlainText() : QString();
}

void DXFdialog::showRefusal(const QString &reason)
{
    QString text = tr("This drawing cannot be read.");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    refusal = previewScene->addText(text);
    refusal->setTextWidth(previewScene->sceneRect().width());
    refusal->setDefaultTextColor(Qt::red);
    refusal->setPos(previewScene->sceneRect().topLeft());
}
