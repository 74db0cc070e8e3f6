/*
 * Adds a preview label to a file dialog and refills it each time the highlighted entry changes.
 * The file is opened, its picture size read, and the picture then decoded already scaled to the
 * label. A failure to open or decode puts a text in place of the picture.
 */
#include "previewfiledialog.h"

#include "annotations/nameonlyiconprovider.h"
#include "regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

PreviewFileDialog::PreviewFileDialog(QWidget* parent, QString caption, QString directory, QString filter)
    : QFileDialog(parent, caption, QString(), filter)
{
    setObjectName(QStringLiteral("PreviewFileDialog"));
    prepareFileDialog(*this, directory);

    auto* box = new QVBoxLayout();
    labelPreview = new QLabel(tr("Preview"), this);
    labelPreview->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelPreview->setObjectName(QStringLiteral("labelPreview"));
    labelPreview->setMinimumSize(512, 512);
    box->addWidget(labelPreview);
    box->addStretch();
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addLayout(box, 1, 3, 1, 1);

    connect(this, &QFileDialog::currentChanged, this, &PreviewFileDialog::OnCurrentChanged);
}

void PreviewFileDialog::OnCurrentChanged(QString path)
{
    // A FIFO or a device would hold the dialog: only regular files are shown.
    QFile file;
    QString why;
    if (!RegularFile::openForReading(file, path, &why)) {
        labelPreview->setText(tr("not an image"));
        return;
    }
    // Decoded at the size shown: a camera picture of many megapixels is not decoded whole.
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    // Some formats cannot tell their size before decoding. The size is then invalid, and the
    // picture is scaled after reading instead.
    const QSize full = reader.size();
    // Before the layout has run, the label may be smaller than its minimum, so the larger measure
    // counts. In a 512 x 512 box a 6000 x 4000 picture is decoded at 512 x 341.
    const QSize box = labelPreview->size().expandedTo(labelPreview->minimumSize());
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        labelPreview->setText(tr("not an image"));
        return;
    }
    if (!full.isValid())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    labelPreview->setPixmap(QPixmap::fromImage(image));
}
