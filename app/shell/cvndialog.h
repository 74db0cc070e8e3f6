#pragma once

#include <QDialog>
#include <QRectF>
#include <QStringList>

#include <memory>

class GroupLayer;
class QDomNode;
class QGraphicsPixmapItem;
class QGraphicsScene;
namespace Ui {
class SelectorDialog;
}

// Browses a folder's measurement documents one by one with a preview of their background and
// items; Load hands the chosen one on (openRequested, or importRequested in import mode) while
// the dialog is still shown. Preview items are made by the factory and kept here: browsing
// changes neither the document nor its modified flag.
class CVNdialog : public QDialog
{
    Q_OBJECT

public:
    CVNdialog(QWidget *parent, QString &folder, QRectF sceneRect, int importMode);
    ~CVNdialog() override;

    bool previewDocument(QString path);
    void readPreview(const QDomNode &root);
    QStringList files() const { return fileList; }
    int current() const { return currentIndex; }
    QString labelText() const;
    QGraphicsScene *scene() const { return previewScene; }
    GroupLayer *items() const { return itemsLayer; }
    GroupLayer *background() const { return backgroundLayer; }

Q_SIGNALS:
    void openRequested(QString path);
    void importRequested(QString path);

protected Q_SLOTS:
    void openDirFolder(QString &folder);
    void openFolder();
    void closingLOAD();
    void closingCANCEL();
    void left();
    void right();

private:
    void clearPreview();

    std::unique_ptr<Ui::SelectorDialog> ui;
    QGraphicsScene *previewScene = nullptr;
    GroupLayer *backgroundLayer = nullptr;
    GroupLayer *itemsLayer = nullptr;
    QGraphicsPixmapItem *backgroundItem = nullptr;
    QStringList fileList;
    int currentIndex = 0;
    bool importMode = false;
};
