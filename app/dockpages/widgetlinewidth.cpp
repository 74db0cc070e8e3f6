/*
 * Draws one bar per offered line width and reports the width that belongs to the selected row. The
 * table in widths() fixes both the row order and the values, so rows and widths are converted
 * through it in both directions.
 */
#include "widgetlinewidth.h"

#include <QImage>
#include <QPainter>

namespace {

// Picture size for a widget of the given size; a size that comes out empty takes the widget's.
QSize pictureSize(const QSize& widget)
{
    int w = (2 * (widget.width() - 1) - 2) / 4;
    int h = (3 * (widget.height() - 1) - 15) / 20;
    if (w <= 0)
        w = widget.width();
    if (h <= 0)
        h = widget.height();
    return QSize(w, h);
}

} // namespace

const QList<int>& WidgetLineWidth::widths()
{
    static const QList<int> table{1, 2, 3, 5, 8};
    return table;
}

WidgetLineWidth::WidgetLineWidth(QWidget* parent, const QString& objectName)
    : WidgetBase(parent, objectName)
{
    populateOptions();
}

void WidgetLineWidth::populateOptions()
{
    clearOptions();
    const QSize size = pictureSize(this->size());
    for (int width : widths()) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // Centred in height: in a picture 9 high, width 5 starts at 2 and width 8 at 0.
            painter.fillRect(QRect(0, (size.height() - width) / 2, size.width(), width), foregroundColor());
        }
        addOption(QPixmap::fromImage(image), QString::number(width));
        newRow();
    }
    finishConstruction(0, 0);
}

bool WidgetLineWidth::setSelected(int row, int col)
{
    const bool done = WidgetBase::setSelected(row, col);
    // Success means that the row exists, and rows are built one per table entry, so the lookup
    // stays in range: row 3 gives 5.
    if (done)
        emit lineWidthChanged(widths().at(row));
    return done;
}

void WidgetLineWidth::setCurrentLineWidth(int width)
{
    const int row = int(widths().indexOf(width));
    if (row >= 0)
        setSelected(row, 0);
}

void WidgetLineWidth::setCurrentLineWidthNoEmit(int width)
{
    // A width missing from the table gives -1 and is dropped here.
    const int row = int(widths().indexOf(width));
    if (row >= 0)
        WidgetBase::setSelected(row, 0);
}
