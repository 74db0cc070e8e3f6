#pragma once

#include <QFileDialog>
#include <QString>

class QLabel;

// An open-file dialog that shows the highlighted file, scaled, beside the file list. It is Qt's
// own dialog: the preview goes into the dialog's grid, which a native dialog does not have.
class PreviewFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    PreviewFileDialog(QWidget* parent, QString caption, QString directory, QString filter);

    QLabel* previewLabel() const { return labelPreview; }

protected Q_SLOTS:
    void OnCurrentChanged(QString path);

private:
    QLabel* labelPreview = nullptr;
};
