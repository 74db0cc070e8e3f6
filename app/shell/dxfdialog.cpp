/*
 * Steps through a folder's DXF drawings and shows the current one in the selector's own scene. A
 * folder, whether passed to the constructor or picked with the folder button, is listed by the
 * base class and its first file is previewed; the arrows move the index and preview again. Each
 * preview fills a parameter record, builds a fresh item from it and lets endEdition() decide
 * whether the drawing or a refusal text is shown.
 */
#include "dxfdialog.h"

#include "ui_selectordialog.h"

#include "framework/abstractbaseitem.h"
#include "calibration.h"
#include "annotations/dxfitem.h"
#include "dxfsetupparams.h"
#include "framework/itemfactory.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"

#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsTextItem>

DXFdialog::DXFdialog(QWidget *parent, QString &folder, QRectF sceneRect)
    : FileSelectorDialog(parent, QStringLiteral("DXFDialog"), tr("DXF Selector"), tr("Current DXF :"),
                         sceneRect)
{
    openDirFolder(folder);
}

DXFdialog::~DXFdialog()
{
    // Deleting an item also takes it out of its scene, so the scene, a child of the dialog deleted
    // later, does not delete it again.
    delete previewItem;
}

void DXFdialog::openFolder()
{
    QString folder = askFolder(tr("Select DXF Directory"));
    // A cancelled choice comes back empty, and openDirFolder() then leaves the list and the
    // preview as they are.
    openDirFolder(folder);
}

void DXFdialog::openDirFolder(QString &folder)
{
    if (folder.isEmpty())
        return;
    folderPath = QDir(folder).absolutePath();
    // constFirst() needs a non-empty list, which a true result guarantees.
    if (listFolder(folder, QLatin1String("dxf")))
        previewFile(fileList.constFirst());
}

void DXFdialog::closingLOAD()
{
    if (fileList.isEmpty())
        return;
    emit openRequested(currentFile());
    accept();
}

void DXFdialog::closingCANCEL()
{
    reject();
}

void DXFdialog::left()
{
    // step() stays true at either end of the list, so the same file is then previewed again.
    if (step(-1))
        previewFile(currentFile());
}

void DXFdialog::right()
{
    if (step(1))
        previewFile(currentFile());
}

bool DXFdialog::previewFile(QString path)
{
    // Both pointers are cleared before anything can fail, so an early return leaves neither
    // pointing at a deleted item.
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
    // The width makes a long reason wrap inside the preview instead of running out of it.
    refusal->setTextWidth(previewScene->sceneRect().width());
    refusal->setDefaultTextColor(Qt::red);
    refusal->setPos(previewScene->sceneRect().topLeft());
}
