#pragma once

#include <QDialog>
#include <QRectF>
#include <QStringList>

#include <memory>

class AbstractBaseItem;
class QGraphicsScene;
class QGraphicsTextItem;
namespace Ui {
class SelectorDialog;
}

// Browses a folder's DXF drawings one by one with a preview; Load hands the chosen file on
// (openRequested) while the dialog is still shown, then closes it. The preview is an overlay of
// its own, unattached: browsing changes neither the document nor its overlay.
class DXFdialog : public QDialog
{
    Q_OBJECT

public:
    DXFdialog(QWidget *parent, QString &folder, QRectF sceneRect);
    ~DXFdialog() override;

    bool previewFile(QString path);
    QString currentFolder() const { return folderPath; }
    QStringList files() const { return fileList; }
    int current() const { return currentIndex; }
    QString labelText() const;
    AbstractBaseItem *preview() const { return previewItem; }
    QGraphicsScene *scene() const { return previewScene; }
    // What the preview shows in place of a drawing the reader refused; empty otherwise.
    QString refusalText() const;

Q_SIGNALS:
    void openRequested(QString path);

protected Q_SLOTS:
    void openFolder();
    void openDirFolder(QString &folder);
    void closingLOAD();
    void closingCANCEL();
    void left();
    void right();

private:
    void showRefusal(const QString &reason);

    friend class TestSelectors;
    std::unique_ptr<Ui::SelectorDialog> ui;
    AbstractBaseItem *previewItem = nullptr;
    QGraphicsTextItem *refusal = nullptr;
    QGraphicsScene *previewScene = nullptr;
    QStringList fileList;
    QString folderPath;
    int currentIndex = 0;
};

// The preview rectangle: the main scene's proportions, (0, 0, a x 320, 240 / a) with a = w / h.
QRectF selectorPreviewRect(const QRectF &mainSceneRect);
