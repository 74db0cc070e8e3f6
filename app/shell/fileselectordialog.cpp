/*
 * Holds the common part of the file selectors: it sets up the form, lists a folder's files of one
 * suffix and moves an index through them. The buttons call the virtual slots, where a derived
 * dialog uses askFolder(), listFolder(), step() and currentFile() to do its work. fileList and
 * currentIndex are the shared state, and currentFile() may be called only while the list has
 * files.
 */
#include "fileselectordialog.h"

#include "ui_selectordialog.h"

#include "scene/askoperator.h"

#include <QDir>
#include <QFileDialog>
#include <QGraphicsScene>

#include <algorithm>

QRectF selectorPreviewRect(const QRectF &mainSceneRect)
{
    // A scene without height counts as square, which avoids dividing by zero. A scene of 1600 x
    // 1200 gives a = 1.333 and a rectangle of about 426.7 x 180.
    const double a = mainSceneRect.height() > 0 ? mainSceneRect.width() / mainSceneRect.height() : 1.0;
    return QRectF(0, 0, a * 320, 240 / a);
}

FileSelectorDialog::FileSelectorDialog(QWidget *parent, const QString &formName, const QString &title,
                                       const QString &label, const QRectF &mainSceneRect)
    : QDialog(parent), ui(std::make_unique<Ui::SelectorDialog>())
{
    ui->setupUi(this);
    setObjectName(formName);
    setWindowTitle(title);
    ui->labelNAME->setText(label);
    setModal(true);
    setWindowFlags((windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint
                                      | Qt::WindowSystemMenuHint))
                   | Qt::CustomizeWindowHint);
    // Through the virtuals, so each selector's own slots run.
    connect(ui->toolButtonFOLDER, &QToolButton::pressed, this, &FileSelectorDialog::openFolder);
    connect(ui->cancelButton, &QPushButton::pressed, this, &FileSelectorDialog::closingCANCEL);
    connect(ui->LOADButton, &QPushButton::pressed, this, &FileSelectorDialog::closingLOAD);
    connect(ui->toolButtonLEFT, &QToolButton::pressed, this, &FileSelectorDialog::left);
    connect(ui->toolButtonRIGHT, &QToolButton::pressed, this, &FileSelectorDialog::right);
    // The arrows stay off until listFolder() has found a file.
    ui->toolButtonLEFT->setEnabled(false);
    ui->toolButtonRIGHT->setEnabled(false);
    previewScene = new QGraphicsScene(selectorPreviewRect(mainSceneRect), this);
    ui->graphicsView->setScene(previewScene);
}

FileSelectorDialog::~FileSelectorDialog()
{
    // The view lets go of the scene while both still exist; the dialog's children are deleted
    // after this body.
    ui->graphicsView->setScene(nullptr);
}

QString FileSelectorDialog::labelText() const
{
    return ui->labelNAME->text();
}

QString FileSelectorDialog::askFolder(const QString &caption)
{
    return askOperatorOpenFile(caption, QString(), QString(), [&] {
        return runFolderDialog(this, caption, QString());
    });
}

bool FileSelectorDialog::listFolder(const QString &folder, QLatin1String suffix)
{
    // Emptied first, so a folder without matches leaves no files of the previous one behind.
    fileList.clear();
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                   QDir::Name | QDir::IgnoreCase))
        if (info.suffix().toLower() == suffix)
            fileList << info.absoluteFilePath();
    if (fileList.isEmpty())
        return false;
    currentIndex = 0;
    ui->toolButtonLEFT->setEnabled(true);
    ui->toolButtonRIGHT->setEnabled(true);
    return true;
}

bool FileSelectorDialog::step(int by)
{
    if (fileList.isEmpty())
        return false;
    // With three files and the index at 2, a step of 1 asks for 3 and is held at 2.
    currentIndex = std::clamp(currentIndex + by, 0, int(fileList.size()) - 1);
    return true;
}
