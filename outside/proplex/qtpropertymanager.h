#pragma once

#include "qtpropertybrowser.h"

#include <QHash>
#include <QStringList>

#include <limits>

// The managers keep a value per property and emit valueChanged only when it changes.

class QtGroupPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;

protected:
    bool hasValue(const QtProperty *) const override { return false; }
    void initializeProperty(QtProperty *) override {}
};

class QtBoolPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;
    // Properties go while the values are still there: open editors may write on their way out.
    ~QtBoolPropertyManager() override { clear(); }
    bool value(const QtProperty *property) const { return m_values.value(property); }

public slots:
    void setValue(QtProperty *property, bool value);

signals:
    void valueChanged(QtProperty *property, bool value);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override { m_values[property] = false; }
    void uninitializeProperty(QtProperty *property) override { m_values.remove(property); }

private:
    QHash<const QtProperty *, bool> m_values;
};

// 64-bit values: camera integers go beyond 32 bits.
class QtIntPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;
    // Properties go while the values are still there: open editors may write on their way out.
    ~QtIntPropertyManager() override { clear(); }
    qint64 value(const QtProperty *property) const { return m_data.value(property).value; }
    qint64 minimum(const QtProperty *property) const { return m_data.value(property).minimum; }
    qint64 maximum(const QtProperty *property) const { return m_data.value(property).maximum; }
    qint64 singleStep(const QtProperty *property) const { return m_data.value(property).step; }
    void setRange(QtProperty *property, qint64 minimum, qint64 maximum);
    void setSingleStep(QtProperty *property, qint64 step);

public slots:
    // Values are kept within the range.
    void setValue(QtProperty *property, qint64 value);

signals:
    void valueChanged(QtProperty *property, qint64 value);
    void rangeChanged(QtProperty *property, qint64 minimum, qint64 maximum);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override { m_data[property] = Data(); }
    void uninitializeProperty(QtProperty *property) override { m_data.remove(property); }

private:
    struct Data
    {
        qint64 value = 0;
        qint64 minimum = std::numeric_limits<qint64>::min();
        qint64 maximum = std::numeric_limits<qint64>::max();
        qint64 step = 1;
    };
    QHash<const QtProperty *, Data> m_data;
};

class QtDoublePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;
    // Properties go while the values are still there: open editors may write on their way out.
    ~QtDoublePropertyManager() override { clear(); }
    double value(const QtProperty *property) const { return m_data.value(property).value; }
    double minimum(const QtProperty *property) const { return m_data.value(property).minimum; }
    double maximum(const QtProperty *property) const { return m_data.value(property).maximum; }
    double singleStep(const QtProperty *property) const { return m_data.value(property).step; }
    int decimals(const QtProperty *property) const { return m_data.value(property).decimals; }
    void setRange(QtProperty *property, double minimum, double maximum);
    void setSingleStep(QtProperty *property, double step);
    void setDecimals(QtProperty *property, int decimals);

public slots:
    void setValue(QtProperty *property, double value);

signals:
    void valueChanged(QtProperty *property, double value);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override { m_data[property] = Data(); }
    void uninitializeProperty(QtProperty *property) override { m_data.remove(property); }

private:
    struct Data
    {
        double value = 0;
        double minimum = -std::numeric_limits<double>::max();
        double maximum = std::numeric_limits<double>::max();
        double step = 1;
        int decimals = 2;
    };
    QHash<const QtProperty *, Data> m_data;
};

class QtStringPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;
    // Properties go while the values are still there: open editors may write on their way out.
    ~QtStringPropertyManager() override { clear(); }
    QString value(const QtProperty *property) const { return m_values.value(property); }

public slots:
    void setValue(QtProperty *property, const QString &value);

signals:
    void valueChanged(QtProperty *property, const QString &value);

protected:
    QString valueText(const QtProperty *property) const override { return value(property); }
    void initializeProperty(QtProperty *property) override { m_values[property] = QString(); }
    void uninitializeProperty(QtProperty *property) override { m_values.remove(property); }

private:
    QHash<const QtProperty *, QString> m_values;
};

// A choice among names; -1 is no choice.
class QtEnumPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;
    // Properties go while the values are still there: open editors may write on their way out.
    ~QtEnumPropertyManager() override { clear(); }
    int value(const QtProperty *property) const { return m_data.value(property).value; }
    QStringList enumNames(const QtProperty *property) const { return m_data.value(property).names; }
    // New names choose the first of them (none when empty).
    void setEnumNames(QtProperty *property, const QStringList &names);

public slots:
    // Values outside the names, but -1, are ignored.
    void setValue(QtProperty *property, int value);

signals:
    void valueChanged(QtProperty *property, int value);
    void enumNamesChanged(QtProperty *property, const QStringList &names);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override { m_data[property] = Data(); }
    void uninitializeProperty(QtProperty *property) override { m_data.remove(property); }

private:
    struct Data
    {
        int value = -1;
        QStringList names;
    };
    QHash<const QtProperty *, Data> m_data;
};
