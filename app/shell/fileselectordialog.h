#pragma once

#include <QDialog>
#include <QRectF>
#include <QStringList>

#include <memory>

class QGraphicsScene;
namespace Ui {
class SelectorDialog;
}

// The preview rectangle: the main scene's proportions, (0, 0, a x 320, 240 / a) with a = w / h.
QRectF selectorPreviewRect(const QRectF &mainSceneRect);

// What the document and DXF selectors share: the form, a folder's files of one suffix, stepping
// through them with the arrows, and the preview scene. Each selector keeps its own slots (and so
// its texts' translation context); the buttons reach them through the virtuals below.
class FileSelectorDialog : public QDialog
{
public:
    ~FileSelectorDialog() override;

    QStringList files() const { return fileList; }
    int current() const { return currentIndex; }
    QString labelText() const;
    QGraphicsScene *scene() const { return previewScene; }

protected:
    FileSelectorDialog(QWidget *parent, const QString &formName, const QString &title, const QString &label,
                       const QRectF &mainSceneRect);

    virtual void openFolder() = 0;
    virtual void closingLOAD() = 0;
    virtual void closingCANCEL() = 0;
    virtual void left() = 0;
    virtual void right() = 0;

    // The operator's folder, or empty when cancelled.
    QString askFolder(const QString &caption);
    // Lists the folder's files with the suffix (any case); with one at least, starts at the first
    // and enables the arrows. False, and the arrows as they were, when none is there.
    bool listFolder(const QString &folder, QLatin1String suffix);
    // Moves by one file within the list; false while the list is empty.
    bool step(int by);
    QString currentFile() const { return fileList.at(currentIndex); }

    std::unique_ptr<Ui::SelectorDialog> ui;
    QGraphicsScene *previewScene = nullptr;
    QStringList fileList;
    int currentIndex = 0;
};
