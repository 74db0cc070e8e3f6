#pragma once

#include <QObject>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QSlider;
class QWidget;
class ctkPopupWidget;
class ctkRangeSlider;

// The one settings panel the filters with a live preview share: a pop-up beside the tool bar's
// run button with a range slider and three sliders, each with a value and a name label. Each
// filter's Settings sets the controls up for itself and connects them to its worker.
class commonGUI : public QObject
{
    Q_OBJECT
public:
    commonGUI() = default;

    // Creates the widgets on the first call, as a pop-up of that anchor for good; later calls
    // (other anchors included) leave the panel as it is.
    void build(QWidget* anchor);

    ctkPopupWidget* popup = nullptr;
    QHBoxLayout* hLayout = nullptr;
    QGridLayout* grid = nullptr;
    QSlider* slider[3] = {};
    ctkRangeSlider* rangeSlider = nullptr;
    QLabel* valueLabel[4] = {};  // range slider first, then the three sliders
    QLabel* nameLabel[4] = {};
};

// The process's panel, made by processingSetUserName; null before.
commonGUI* processingPanel();
