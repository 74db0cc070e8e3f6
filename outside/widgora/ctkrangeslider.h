#pragma once

#include <QSlider>

// A slider with two handles that bound a range: the lower handle never passes the upper one.
// Values follow the operator's drag only when tracking is on (the default); positions always.
class ctkRangeSlider : public QSlider
{
    Q_OBJECT
public:
    explicit ctkRangeSlider(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit ctkRangeSlider(QWidget* parent = nullptr);

    int minimumValue() const { return m_minimumValue; }
    int maximumValue() const { return m_maximumValue; }
    int minimumPosition() const { return m_minimumPosition; }
    int maximumPosition() const { return m_maximumPosition; }

    // Which handle is held, or 0.
    enum Handle { NoHandle = 0, MinimumHandle = 1, MaximumHandle = 2 };

public Q_SLOTS:
    void setMinimumValue(int value);
    void setMaximumValue(int value);
    void setValues(int lower, int upper);
    void setMinimumPosition(int position);
    void setMaximumPosition(int position);
    void setPositions(int lower, int upper);

Q_SIGNALS:
    void minimumValueChanged(int value);
    void maximumValueChanged(int value);
    void valuesChanged(int lower, int upper);
    void minimumPositionChanged(int position);
    void maximumPositionChanged(int position);
    void positionsChanged(int lower, int upper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    QRect handleRect(int value) const;
    int valueAt(QPoint point) const;
    void clampToRange();

    int m_minimumValue = 0;
    int m_maximumValue = 100;
    int m_minimumPosition = 0;
    int m_maximumPosition = 100;
    Handle m_held = NoHandle;
};
