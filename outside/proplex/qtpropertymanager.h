#pragma once

#include "qtpropertybrowser.h"

#include <QHash>
#include <QStringList>

#include <limits>

// The managers keep a value per property and emit valueChanged only when it changes.

// What every value manager holds: one record per property, made when the property is added and
// dropped when it goes. Each manager's destructor clears its properties while the records are
// still there: open editors may write on their way out.
template <class Record>
class QtRecordPropertyManager : public QtAbstractPropertyManager
{
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;

protected:
    void initializeProperty(QtProperty *property) override { m_data[property] = Record(); }
    void uninitializeProperty(QtProperty *property) override { m_data.remove(property); }

    // Stores a new plain value; true, after propertyChanged, when it changed.
    bool store(QtProperty *property, const Record &value)
    {
        const auto it = m_data.find(property);
        if (it == m_data.end() || *it == value)
            return false;
        *it = value;
        emit propertyChanged(property);
        return true;
    }

    QHash<const QtProperty *, Record> m_data;
};

// A number within a range, with the step the editors use.
template <class T>
struct QtRangedRecord
{
    T value = 0;
    T minimum = std::numeric_limits<T>::lowest();
    T maximum = std::numeric_limits<T>::max();
    T step = 1;
};

template <class Record>
class QtRangedPropertyManager : public QtRecordPropertyManager<Record>
{
    using T = decltype(Record::value);

public:
    using QtRecordPropertyManager<Record>::QtRecordPropertyManager;
    T value(const QtProperty *property) const { return this->m_data.value(property).value; }
    T minimum(const QtProperty *property) const { return this->m_data.value(property).minimum; }
    T maximum(const QtProperty *property) const { return this->m_data.value(property).maximum; }
    T singleStep(const QtProperty *property) const { return this->m_data.value(property).step; }
    // Steps below 1 are ignored.
    void setSingleStep(QtProperty *property, T step)
    {
        const auto it = this->m_data.find(property);
        if (it != this->m_data.end() && step > 0)
            it->step = step;
    }

protected:
    // Brings the value within the range and stores it; true, after propertyChanged, when it changed.
    bool storeBounded(QtProperty *property, T &value)
    {
        const auto it = this->m_data.find(property);
        if (it == this->m_data.end())
            return false;
        value = qBound(it->minimum, value, it->maximum);
        if (it->value == value)
            return false;
        it->value = value;
        emit this->propertyChanged(property);
        return true;
    }
};


class QtGroupPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    using QtAbstractPropertyManager::QtAbstractPropertyManager;

protected:
    bool hasValue(const QtProperty *) const override { return false; }
    void initializeProperty(QtProperty *) override {}
};

class QtBoolPropertyManager : public QtRecordPropertyManager<bool>
{
    Q_OBJECT
public:
    using QtRecordPropertyManager::QtRecordPropertyManager;
    ~QtBoolPropertyManager() override { clear(); }
    bool value(const QtProperty *property) const { return m_data.value(property); }

public slots:
    void setValue(QtProperty *property, bool value);

signals:
    void valueChanged(QtProperty *property, bool value);

protected:
    QString valueText(const QtProperty *property) const override;
};

// 64-bit values: camera integers go beyond 32 bits.
using QtIntRecord = QtRangedRecord<qint64>;

class QtIntPropertyManager : public QtRangedPropertyManager<QtIntRecord>
{
    Q_OBJECT
public:
    using QtRangedPropertyManager::QtRangedPropertyManager;
    ~QtIntPropertyManager() override { clear(); }
    void setRange(QtProperty *property, qint64 minimum, qint64 maximum);

public slots:
    // Values are kept within the range.
    void setValue(QtProperty *property, qint64 value);

signals:
    void valueChanged(QtProperty *property, qint64 value);
    void rangeChanged(QtProperty *property, qint64 minimum, qint64 maximum);

protected:
    QString valueText(const QtProperty *property) const override;
};

struct QtDoubleRecord : QtRangedRecord<double>
{
    int decimals = 2;
};

class QtDoublePropertyManager : public QtRangedPropertyManager<QtDoubleRecord>
{
    Q_OBJECT
public:
    using QtRangedPropertyManager::QtRangedPropertyManager;
    ~QtDoublePropertyManager() override { clear(); }
    int decimals(const QtProperty *property) const { return m_data.value(property).decimals; }
    void setRange(QtProperty *property, double minimum, double maximum);
    void setDecimals(QtProperty *property, int decimals);

public slots:
    void setValue(QtProperty *property, double value);

signals:
    void valueChanged(QtProperty *property, double value);

protected:
    QString valueText(const QtProperty *property) const override;
};

class QtStringPropertyManager : public QtRecordPropertyManager<QString>
{
    Q_OBJECT
public:
    using QtRecordPropertyManager::QtRecordPropertyManager;
    ~QtStringPropertyManager() override { clear(); }
    QString value(const QtProperty *property) const { return m_data.value(property); }

public slots:
    void setValue(QtProperty *property, const QString &value);

signals:
    void valueChanged(QtProperty *property, const QString &value);

protected:
    QString valueText(const QtProperty *property) const override { return value(property); }
};

// A choice among names; -1 is no choice.
struct QtEnumRecord
{
    int value = -1;
    QStringList names;
};

class QtEnumPropertyManager : public QtRecordPropertyManager<QtEnumRecord>
{
    Q_OBJECT
public:
    using QtRecordPropertyManager::QtRecordPropertyManager;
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
};
