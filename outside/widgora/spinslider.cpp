/*
 * Keeps a slider and a spin box on one value, which the spin box holds. A slider move goes through
 * fromSlider to the spin box, whose valueChanged handler realigns the slider and emits
 * _valueChanged if m_operatorDepth is above zero. The Tracked parts raise that depth around their
 * event handling, which tells operator input from program calls.
 */
#include "spinslider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <utility>

// Counts the events a part is handling: any value change while one runs is the operator's. The
// program's own setValue calls never pass through a part's event handler.
class OperatorInput
{
public:
    // A count and not a flag, since one part's event can run inside another's.
    explicit OperatorInput(SpinSlider* owner) : m_owner(owner) { ++m_owner->m_operatorDepth; }
    ~OperatorInput() { --m_owner->m_operatorDepth; }
    // A copy would lower the depth twice for one raise.
    OperatorInput(const OperatorInput&) = delete;
    OperatorInput& operator=(const OperatorInput&) = delete;

private:
    SpinSlider* m_owner;
};

namespace {

// A part whose events count as the operator's input to its spin slider.
template <class Part>
class Tracked : public Part
{
public:
    template <class... Args>
    explicit Tracked(SpinSlider* owner, Args&&... args)
        : Part(std::forward<Args>(args)...)
        , m_owner(owner)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        // Lives until Part::event returns, so signals emitted directly during it see the raised
        // depth.
        OperatorInput input(m_owner);
        return Part::event(e);
    }

private:
    SpinSlider* m_owner;
};

// Typed text reaches the spin box's value through its line edit, which has the focus.
class TrackedSpinBox : public Tracked<QSpinBox>
{
public:
    // The owner is passed twice: once for counting, once as the spin box's parent.
    explicit TrackedSpinBox(SpinSlider* owner)
        : Tracked(owner, owner)
    {
        setLineEdit(new Tracked<QLineEdit>(owner));
    }
};

} // namespace

SpinSlider::SpinSlider(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_slider = new Tracked<QSlider>(this, Qt::Horizontal, this);
    spinBox = new TrackedSpinBox(this);
    m_unit = new QLabel(this);
    m_unit->setMinimumWidth(70);
    row->addWidget(m_unit);
    row->addWidget(m_slider, 1);
    row->addWidget(spinBox);
    connect(m_slider, &QSlider::valueChanged, this, &SpinSlider::fromSlider);
    connect(spinBox, &QSpinBox::valueChanged, this, [this](int value) {
        // Done before the emit, so receivers find both parts in step.
        syncSlider(value);
        if (m_operatorDepth > 0)
            emit _valueChanged(value);
    });
    syncSlider(spinBox->value());
}

SpinSlider::~SpinSlider() = default;

void SpinSlider::syncSlider(int value)
{
    // Unblocked, a position clamped by setRange would come back through fromSlider and overwrite
    // the spin box's value.
    const QSignalBlocker block(m_slider);
    m_slider->setRange(spinBox->minimum() * m_multiplier, spinBox->maximum() * m_multiplier);
    m_slider->setValue(value * m_multiplier);
}

void SpinSlider::fromSlider(int position)
{
    // Division drops the remainder: with multiplier 10, position 78 gives 7. If that changes the
    // spin box, syncSlider puts the slider on 70.
    spinBox->setValue(position / m_multiplier);
}

void SpinSlider::setSliderMultiplier(int multiplier)
{
    // fromSlider divides by this, so it stays at least 1.
    m_multiplier = qMax(1, multiplier);
    syncSlider(spinBox->value());
}

void SpinSlider::setStep(int step)
{
    spinBox->setSingleStep(step);
    // Uses the current multiplier, so setSliderMultiplier has to be called before this.
    m_slider->setSingleStep(step * m_multiplier);
    m_slider->setPageStep(step * m_multiplier * 10);
}

void SpinSlider::setMinimum(int minimum)
{
    spinBox->setMinimum(minimum);
    // Needed when the value stays the same, as then no valueChanged updates the slider's range.
    syncSlider(spinBox->value());
}

void SpinSlider::setMaximum(int maximum)
{
    spinBox->setMaximum(maximum);
    syncSlider(spinBox->value());
}

void SpinSlider::setUnitText(const QString& text)
{
    m_unit->setText(text);
}

int SpinSlider::value() const
{
    return spinBox->value();
}

QString SpinSlider::unitText() const
{
    return m_unit->text();
}
