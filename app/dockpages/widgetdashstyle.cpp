/*
 * Draws one sample line per pen style and reports the selected row as a style number. The
 * constructor and the colour setters run populateOptions(), which ends by selecting through
 * setSelected(), so the style is reported then too.
 */
#include "widgetdashstyle.h"

#include <QImage>
#include <QPainter>
#include <QPen>

WidgetDashStyle::WidgetDashStyle(QWidget* parent, const QString& objectName)
    : WidgetBase(parent, objectName)
{
    populateOptions();
}

QString WidgetDashStyle::styleText(int style)
{
    switch (style) {
    case 1:
        return tr("Solid Line");
    case 2:
        return tr("Dash pattern");
    case 3:
        return tr("Dot pattern");
    case 4:
        return tr("Dash Dot pattern");
    case 5:
        return tr("Dash Dot Dot pattern");
    default:
        return QString();
    }
}

void WidgetDashStyle::populateOptions()
{
    clearOptions();
    // At the initial 66 by 66 this gives a picture of 32 by 9, with the line at y = 3.
    int w = (2 * (width() - 1) - 2) / 4;
    int h = (3 * (height() - 1) - 15) / 20;
    if (w <= 0)
        w = width();
    if (h <= 0)
        h = height();
    for (int style = 1; style <= 5; ++style) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(QPen(foregroundColor(), 3, Qt::PenStyle(style)));
            painter.drawLine(0, (h - 3) / 2, w, (h - 3) / 2);
        }
        addOption(QPixmap::fromImage(image), styleText(style));
        newRow();
    }
    finishConstruction(0, 0);
}

bool WidgetDashStyle::setSelected(int row, int col)
{
    const bool done = WidgetBase::setSelected(row, col);
    if (done)
        emit lineDashStyleChanged(row + 1);
    return done;
}

void WidgetDashStyle::setCurrentDashStyle(int style)
{
    // Styles 0 and 6 become rows -1 and 5, which the base refuses, so nothing changes.
    setSelected(style - 1, 0);
}

void WidgetDashStyle::setCurrentDashStyleNoEmit(int style)
{
    // The qualified call bypasses the override, so only optionSelected can follow.
    WidgetBase::setSelected(style - 1, 0);
}
