/*
 * Declares one editor-making overload per value manager and the factories that lead a browser to
 * them. A browser calls the two-argument createEditor() of the factory base, which casts the
 * property's manager to the expected class and passes it to the override here; that picks the
 * overload by the manager's static type. QtLongSpinBox is the editor used for integer properties.
 */
#pragma once

#include "qtpropertymanager.h"

#include <QAbstractSpinBox>

// Editors for the value managers. Each editor writes the manager's value as the user changes
// it and follows the manager while it is open.

// The editor of each value manager's properties.
QWidget *qtCreatePropertyEditor(QtBoolPropertyManager *manager, QtProperty *property, QWidget *parent);
QWidget *qtCreatePropertyEditor(QtIntPropertyManager *manager, QtProperty *property, QWidget *parent);
QWidget *qtCreatePropertyEditor(QtDoublePropertyManager *manager, QtProperty *property, QWidget *parent);
QWidget *qtCreatePropertyEditor(QtStringPropertyManager *manager, QtProperty *property, QWidget *parent);
QWidget *qtCreatePropertyEditor(QtEnumPropertyManager *manager, QtProperty *property, QWidget *parent);

// A factory of the editors above for one manager class.
template <class Manager>
class QtValueEditorFactory : public QtAbstractEditorFactory<Manager>
{
public:
    using QtAbstractEditorFactory<Manager>::QtAbstractEditorFactory;
    using QtAbstractEditorFactory<Manager>::createEditor;

protected:
    // The using-declaration above keeps the two-argument createEditor() visible, which this
    // override would otherwise hide.
    QWidget *createEditor(Manager *manager, QtProperty *property, QWidget *parent) override
    {
        return qtCreatePropertyEditor(manager, property, parent);
    }
};

// Q_OBJECT sits in concrete classes such as this one because moc does not support class templates.
class QtCheckBoxFactory : public QtValueEditorFactory<QtBoolPropertyManager>
{
    Q_OBJECT
public:
    using QtValueEditorFactory::QtValueEditorFactory;
};

class QtSpinBoxFactory : public QtValueEditorFactory<QtIntPropertyManager>
{
    Q_OBJECT
public:
    using QtValueEditorFactory::QtValueEditorFactory;
};

class QtDoubleSpinBoxFactory : public QtValueEditorFactory<QtDoublePropertyManager>
{
    Q_OBJECT
public:
    using QtValueEditorFactory::QtValueEditorFactory;
};

class QtLineEditFactory : public QtValueEditorFactory<QtStringPropertyManager>
{
    Q_OBJECT
public:
    using QtValueEditorFactory::QtValueEditorFactory;
};

class QtEnumEditorFactory : public QtValueEditorFactory<QtEnumPropertyManager>
{
    Q_OBJECT
public:
    using QtValueEditorFactory::QtValueEditorFactory;
};

// A spin box over 64-bit integers (QSpinBox holds int only).
class QtLongSpinBox : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit QtLongSpinBox(QWidget *parent = nullptr);
    qint64 value() const { return m_value; }
    void setRange(qint64 minimum, qint64 maximum);
    // A step of zero or less becomes 1; stepBy() relies on a positive step to find its direction.
    void setSingleStep(qint64 step) { m_step = step > 0 ? step : 1; }
    void stepBy(int steps) override;

public slots:
    void setValue(qint64 value);

signals:
    // Emitted when the clamped value differs from the old one, not for every setValue() call.
    void valueChanged(qint64 value);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    StepEnabled stepEnabled() const override;

private:
    void commitText();
    // The value stays within the two limits: setRange() and setValue() both clamp it.
    qint64 m_value = 0, m_minimum = std::numeric_limits<qint64>::min(), m_maximum = std::numeric_limits<qint64>::max();
    qint64 m_step = 1;
};
