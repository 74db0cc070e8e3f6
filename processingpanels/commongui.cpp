/*
 * Builds the shared settings pop-up once, with its sliders and labels as children of the pop-up,
 * and lays them out in a grid of three columns.
 */
#include "commongui.h"

#include <widgora/ctkpopupwidget.h>
#include <widgora/ctkrangeslider.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

void commonGUI::build(QWidget* anchor)
{
    if (popup)
        return;
    popup = new ctkPopupWidget(anchor);
    grid = new QGridLayout();
    for (QSlider*& s : slider)
        s = new QSlider(Qt::Horizontal, popup);
    rangeSlider = new ctkRangeSlider(Qt::Horizontal, popup);
    for (int i = 0; i < 4; ++i) {
        valueLabel[i] = new QLabel(popup);
        nameLabel[i] = new QLabel(popup);
    }
    grid->addWidget(rangeSlider, 0, 0);
    // Row 0 belongs to the range slider, so slider[i] shares its row with valueLabel[i + 1] and
    // nameLabel[i + 1].
    for (int i = 0; i < 3; ++i)
        grid->addWidget(slider[i], i + 1, 0);
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(valueLabel[i], i, 1);
        grid->addWidget(nameLabel[i], i, 2);
    }
    popup->setOrientation(Qt::Horizontal);
    popup->setEffectDuration(20);
    popup->setAutoShow(true);
    popup->setAutoHide(true);
    hLayout = new QHBoxLayout(popup);
    hLayout->addLayout(grid, 0);
}
