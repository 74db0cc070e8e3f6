#pragma once

#include "fileselectordialog.h"

class GroupLayer;
class QDomNode;
class QGraphicsPixmapItem;

// Browses a folder's measurement documents one by one with a preview of their background and
// items; Load hands the chosen one on (openRequested, or importRequested in import mode) while
// the dialog is still shown. Preview items are made by the factory and kept here: browsing
// changes neither the document nor its modified flag.
class CVNdialog : public FileSelectorDialog
{
    Q_OBJECT

public:
    CVNdialog(QWidget *parent, QString &folder, QRectF sceneRect, int importMode);

    bool previewDocument(QString path);
    void readPreview(const QDomNode &root);
    GroupLayer *items() const { return itemsLayer; }
    GroupLayer *background() const { return backgroundLayer; }

Q_SIGNALS:
    void openRequested(QString path);
    void importRequested(QString path);

protected Q_SLOTS:
    void openDirFolder(QString &folder);
    void openFolder() override;
    void closingLOAD() override;
    void closingCANCEL() override;
    void left() override;
    void right() override;

private:
    void clearPreview();

    GroupLayer *backgroundLayer = nullptr;
    GroupLayer *itemsLayer = nullptr;
    QGraphicsPixmapItem *backgroundItem = nullptr;
    bool importMode = false;
};
