#pragma once

#include "fileselectordialog.h"

class AbstractBaseItem;
class QGraphicsTextItem;

// Browses a folder's DXF drawings one by one with a preview; Load hands the chosen file on
// (openRequested) while the dialog is still shown, then closes it. The preview is an overlay of
// its own, unattached: browsing changes neither the document nor its overlay.
class DXFdialog : public FileSelectorDialog
{
    Q_OBJECT

public:
    DXFdialog(QWidget *parent, QString &folder, QRectF sceneRect);
    ~DXFdialog() override;

    bool previewFile(QString path);
    QString currentFolder() const { return folderPath; }
    AbstractBaseItem *preview() const { return previewItem; }
    // What the preview shows in place of a drawing the reader refused; empty otherwise.
    QString refusalText() const;

Q_SIGNALS:
    void openRequested(QString path);

protected Q_SLOTS:
    void openFolder() override;
    void openDirFolder(QString &folder);
    void closingLOAD() override;
    void closingCANCEL() override;
    void left() override;
    void right() override;

private:
    void showRefusal(const QString &reason);

    friend class TestSelectors;
    AbstractBaseItem *previewItem = nullptr;
    QGraphicsTextItem *refusal = nullptr;
    QString folderPath;
};
