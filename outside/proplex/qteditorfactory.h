#pragma once

#include "qtpropertymanager.h"

#include <QAbstractSpinBox>

// Editors for the value managers. Each editor writes the manager's value as the user changes
// it and follows the manager while it is open.

class QtCheckBoxFactory : public QtAbstractEditorFactory<QtBoolPropertyManager>
{
    Q_OBJECT
public:
    using QtAbstractEditorFactory::QtAbstractEditorFactory;
    using QtAbstractEditorFactory::createEditor;

protected:
    QWidget *createEditor(QtBoolPropertyManager *manager, QtProperty *property, QWidget *parent) override;
};

class QtSpinBoxFactory : public QtAbstractEditorFactory<QtIntPropertyManager>
{
    Q_OBJECT
public:
    using QtAbstractEditorFactory::QtAbstractEditorFactory;
    using QtAbstractEditorFactory::createEditor;

protected:
    QWidget *createEditor(QtIntPropertyManager *manager, QtProperty *property, QWidget *parent) override;
};

class QtDoubleSpinBoxFactory : public QtAbstractEditorFactory<QtDoublePropertyManager>
{
    Q_OBJECT
public:
    using QtAbstractEditorFactory::QtAbstractEditorFactory;
    using QtAbstractEditorFactory::createEditor;

protected:
    QWidget *createEditor(QtDoublePropertyManager *manager, QtProperty *property, QWidget *parent) override;
};

class QtLineEditFactory : public QtAbstractEditorFactory<QtStringPropertyManager>
{
    Q_OBJECT
public:
    using QtAbstractEditorFactory::QtAbstractEditorFactory;
    using QtAbstractEditorFactory::createEditor;

protected:
    QWidget *createEditor(QtStringPropertyManager *manager, QtProperty *property, QWidget *parent) override;
};

class QtEnumEditorFactory : public QtAbstractEditorFactory<QtEnumPropertyManager>
{
    Q_OBJECT
public:
    using QtAbstractEditorFactory::QtAbstractEditorFactory;
    using QtAbstractEditorFactory::createEditor;

protected:
    QWidget *createEditor(QtEnumPropertyManager *manager, QtProperty *property, QWidget *parent) override;
};

// A spin box over 64-bit integers (QSpinBox holds int only).
class QtLongSpinBox : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit QtLongSpinBox(QWidget *parent = nullptr);
    qint64 value() const { return m_value; }
    void setRange(qint64 minimum, qint64 maximum);
    void setSingleStep(qint64 step) { m_step = step > 0 ? step : 1; }
    void stepBy(int steps) override;

public slots:
    void setValue(qint64 value);

signals:
    void valueChanged(qint64 value);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    StepEnabled stepEnabled() const override;

private:
    void commitText();
    qint64 m_value = 0, m_minimum = std::numeric_limits<qint64>::min(), m_maximum = std::numeric_limits<qint64>::max();
    qint64 m_step = 1;
};
