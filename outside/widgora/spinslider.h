#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

// A slider and a spin box that show one value, with a unit text beside them. The slider runs
// over the spin box's range times the multiplier. _valueChanged reports the operator's changes
// only (mouse, keys, wheel on either part); a value set by the program is reported by nothing,
// so filling the widget from stored settings never writes them back.
class SpinSlider : public QWidget
{
    Q_OBJECT
public:
    explicit SpinSlider(QWidget* parent = nullptr);
    ~SpinSlider() override;

    void setSliderMultiplier(int multiplier);
    void setStep(int step);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setUnitText(const QString& text);

    int value() const;
    QString unitText() const;
    QSlider* slider() const { return m_slider; }

    // Public, as its callers set it directly.
    QSpinBox* spinBox = nullptr;

Q_SIGNALS:
    void _valueChanged(int value);

private:
    friend class OperatorInput;
    void syncSlider(int value);
    void fromSlider(int position);

    QSlider* m_slider = nullptr;
    QLabel* m_unit = nullptr;
    int m_multiplier = 1;
    // Above zero while one of the parts handles an event of the operator's.
    int m_operatorDepth = 0;
};
