/*
 * Builds the editing widget for a property and ties it to the property's manager in both
 * directions. follow() shows the manager's value and repeats later changes, and writeBack() or a
 * lambda sends the user's input to setValue(). Limits, steps, decimals and enum names are read
 * once, when the editor is made. The order in each function matters: limits or names first, then
 * follow(), then the write-back connection, so that setting up an editor does not change the
 * property. QtLongSpinBox, the integer editor, is implemented below.
 */
#include "qteditorfactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

// Each editor shows its property's value, follows it while open (without echoing it back) and dies
// with the property.
template <class Editor, class Manager, class Value, class Shower, class Shown>
static void follow(Editor *editor, Manager *manager, QtProperty *property,
                   void (Manager::*changed)(QtProperty *, Value), void (Shower::*show)(Shown))
{
    (editor->*show)(manager->value(property));
    // The editor is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted widget.
    QObject::connect(manager, changed, editor, [editor, property, show](QtProperty *p, Value value) {
        if (p != property)
            return;
        // Without the block, showing the value would emit the editor's change signal and write the
        // value back to the manager.
        const QSignalBlocker block(editor);
        (editor->*show)(value);
    });
    // deleteLater() waits for the event loop, so an editor whose own signal led to the destruction
    // can finish its handler first.
    QObject::connect(manager, &QtAbstractPropertyManager::propertyDestroyed, editor, [editor, property](QtProperty *p) {
        if (p == property)
            editor->deleteLater();
    });
}

// What the operator enters in the editor becomes the property's value.
template <class Editor, class Sender, class Value, class Manager>
static void writeBack(Editor *editor, void (Sender::*edited)(Value), Manager *manager, QtProperty *property)
{
    QObject::connect(editor, edited, manager,
                     [manager, property](Value v) { manager->setValue(property, v); });
}

QWidget *qtCreatePropertyEditor(QtBoolPropertyManager *manager, QtProperty *property, QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    follow(box, manager, property, &QtBoolPropertyManager::valueChanged, &QCheckBox::setChecked);
    writeBack(box, &QCheckBox::toggled, manager, property);
    return box;
}

QWidget *qtCreatePropertyEditor(QtIntPropertyManager *manager, QtProperty *property, QWidget *parent)
{
    auto *box = new QtLongSpinBox(parent);
    // With a range of 5 to 10 this moves the box from 0 to 5 and emits valueChanged(5). Nothing is
    // connected yet, so the manager keeps its value.
    box->setRange(manager->minimum(property), manager->maximum(property));
    box->setSingleStep(manager->singleStep(property));
    follow(box, manager, property, &QtIntPropertyManager::valueChanged, &QtLongSpinBox::setValue);
    writeBack(box, &QtLongSpinBox::valueChanged, manager, property);
    return box;
}

QWidget *qtCreatePropertyEditor(QtDoublePropertyManager *manager, QtProperty *property, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    // Decimals come before the range because QDoubleSpinBox rounds the limits to the decimals in
    // force.
    box->setDecimals(manager->decimals(property));
    box->setRange(manager->minimum(property), manager->maximum(property));
    box->setSingleStep(manager->singleStep(property));
    follow(box, manager, property, &QtDoublePropertyManager::valueChanged, &QDoubleSpinBox::setValue);
    // Typing 12.5 then reports one value when the entry is finished, not 1 and 12 on the way.
    box->setKeyboardTracking(false);
    writeBack(box, &QDoubleSpinBox::valueChanged, manager, property);
    return box;
}

QWidget *qtCreatePropertyEditor(QtStringPropertyManager *manager, QtProperty *property, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    follow(edit, manager, property, &QtStringPropertyManager::valueChanged, &QLineEdit::setText);
    // editingFinished carries no value, so writeBack() does not fit and the text is read here.
    QObject::connect(edit, &QLineEdit::editingFinished, manager,
                     [manager, property, edit] { manager->setValue(property, edit->text()); });
    return edit;
}

QWidget *qtCreatePropertyEditor(QtEnumPropertyManager *manager, QtProperty *property, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    // Filling an empty combo box selects index 0 and emits currentIndexChanged; this must stay
    // ahead of writeBack() or opening the editor would set the property to 0.
    box->addItems(manager->enumNames(property));
    follow(box, manager, property, &QtEnumPropertyManager::valueChanged, &QComboBox::setCurrentIndex);
    writeBack(box, &QComboBox::currentIndexChanged, manager, property);
    return box;
}

// ---- QtLongSpinBox

QtLongSpinBox::QtLongSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
{
    setKeyboardTracking(false);
    lineEdit()->setText(QStringLiteral("0"));
    connect(this, &QAbstractSpinBox::editingFinished, this, &QtLongSpinBox::commitText);
}

void QtLongSpinBox::setRange(qint64 minimum, qint64 maximum)
{
    // A maximum below the minimum is raised to it: (10, 3) becomes 10 to 10. Setting the value
    // again pulls it into the new range.
    m_minimum = minimum;
    m_maximum = qMax(minimum, maximum);
    setValue(m_value);
}

void QtLongSpinBox::setValue(qint64 value)
{
    value = qBound(m_minimum, value, m_maximum);
    const bool changed = value != m_value;
    m_value = value;
    // Rewritten even when the value is unchanged, so a typed 007 turns into 7.
    lineEdit()->setText(QString::number(value));
    if (changed)
        emit valueChanged(value);
}

void QtLongSpinBox::stepBy(int steps)
{
    // Saturating: a step beyond either end stops at it.
    qint64 delta = 0;
    const qint64 v = m_value;
    qint64 target = v;
    // m_step is positive, so the sign of steps tells which end an overflow ran past. Without
    // overflow setValue() clamps: 95 plus a step of 10 in 0 to 100 gives 105, then 100.
    if (__builtin_mul_overflow(qint64(steps), m_step, &delta) || __builtin_add_overflow(v, delta, &target))
        target = steps > 0 ? m_maximum : m_minimum;
    setValue(target);
}

QValidator::State QtLongSpinBox::validate(QString &input, int &) const
{
    if (input.isEmpty() || input == QLatin1String("-") || input == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    const qint64 v = input.toLongLong(&ok);
    if (!ok)
        return QValidator::Invalid;
    // Out of range is Intermediate, not Invalid, or the 1 of 15 could not be typed in a range of
    // 10 to 20.
    return v >= m_minimum && v <= m_maximum ? QValidator::Acceptable : QValidator::Intermediate;
}

void QtLongSpinBox::fixup(QString &input) const
{
    input = QString::number(m_value);
}

QAbstractSpinBox::StepEnabled QtLongSpinBox::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (m_value > m_minimum)
        e |= StepDownEnabled;
    if (m_value < m_maximum)
        e |= StepUpEnabled;
    return e;
}

void QtLongSpinBox::commitText()
{
    // Fails on an empty text, a lone sign or a number beyond 64 bits; the last value is then shown
    // again.
    bool ok = false;
    const qint64 v = text().toLongLong(&ok);
    if (ok)
        setValue(v);
    else
        lineEdit()->setText(QString::number(m_value));
}
