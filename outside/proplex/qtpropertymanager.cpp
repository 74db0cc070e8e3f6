/*
 * Applies new values and ranges to the records the managers keep per property, and announces what
 * changed. A setter looks up the property's record, limits or refuses the input, stores it, and
 * then emits propertyChanged before valueChanged; the enum names setter emits them the other way
 * round. Calls for a property without a record do nothing. Slots run synchronously inside the
 * emits, so a record may be gone by the time an emit returns.
 */
#include "qtpropertymanager.h"

#include <cmath>

void QtBoolPropertyManager::setValue(QtProperty *property, bool value)
{
    if (store(property, value))
        emit valueChanged(property, value);
}

QString QtBoolPropertyManager::valueText(const QtProperty *property) const
{
    return value(property) ? tr("True") : tr("False");
}

void QtIntPropertyManager::setValue(QtProperty *property, qint64 value)
{
    // storeBounded takes the value by reference and clamps it, so the signal carries the stored
    // number: 5000 in a range of 16 to 4096 is announced as 4096.
    if (storeBounded(property, value))
        emit valueChanged(property, value);
}

void QtIntPropertyManager::setRange(QtProperty *property, qint64 minimum, qint64 maximum)
{
    auto it = m_data.find(property);
    if (it == m_data.end())
        return;
    // Crossed limits collapse onto the minimum: 10 to 5 becomes 10 to 10, which keeps the bounds
    // ordered for qBound.
    if (maximum < minimum)
        maximum = minimum;
    if (it->minimum == minimum && it->maximum == maximum)
        return;
    it->minimum = minimum;
    it->maximum = maximum;
    emit rangeChanged(property, minimum, maximum);
    // A slot may have added or removed properties meanwhile: the iterator is found again.
    it = m_data.find(property);
    if (it == m_data.end())
        return;
    const qint64 bounded = qBound(minimum, it->value, maximum);
    if (bounded != it->value) {
        it->value = bounded;
        emit propertyChanged(property);
        emit valueChanged(property, bounded);
    }
}

QString QtIntPropertyManager::valueText(const QtProperty *property) const
{
    return QString::number(value(property));
}

void QtDoublePropertyManager::setValue(QtProperty *property, double value)
{
    // NaN compares false with every number, so clamping could not place it in the range; it is
    // refused first.
    if (!std::isnan(value) && storeBounded(property, value))
        emit valueChanged(property, value);
}

void QtDoublePropertyManager::setRange(QtProperty *property, double minimum, double maximum)
{
    const auto it = m_data.find(property);
    if (it == m_data.end())
        return;
    if (maximum < minimum)
        maximum = minimum;
    it->minimum = minimum;
    it->maximum = maximum;
    const double bounded = qBound(minimum, it->value, maximum);
    if (bounded != it->value) {
        it->value = bounded;
        emit propertyChanged(property);
        emit valueChanged(property, bounded);
    }
}

void QtDoublePropertyManager::setDecimals(QtProperty *property, int decimals)
{
    const auto it = m_data.find(property);
    if (it != m_data.end())
        it->decimals = qBound(0, decimals, 13);
}

QString QtDoublePropertyManager::valueText(const QtProperty *property) const
{
    return QString::number(value(property), 'f', decimals(property));
}

void QtStringPropertyManager::setValue(QtProperty *property, const QString &value)
{
    if (store(property, value))
        emit valueChanged(property, value);
}

void QtEnumPropertyManager::setValue(QtProperty *property, int value)
{
    const auto it = m_data.find(property);
    // The index -1 passes as no choice; with two names, 2 is refused.
    if (it == m_data.end() || value < -1 || value >= it->names.size() || it->value == value)
        return;
    it->value = value;
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtEnumPropertyManager::setEnumNames(QtProperty *property, const QStringList &names)
{
    auto it = m_data.find(property);
    if (it == m_data.end() || it->names == names)
        return;
    it->names = names;
    emit enumNamesChanged(property, names);
    it = m_data.find(property);
    if (it == m_data.end())
        return;
    const int value = names.isEmpty() ? -1 : 0;
    if (it->value != value) {
        it->value = value;
        emit valueChanged(property, value);
    }
    // Emitted even when the index stays 0, because the text under that index may be another one
    // now.
    emit propertyChanged(property);
}

QString QtEnumPropertyManager::valueText(const QtProperty *property) const
{
    const QtEnumRecord d = m_data.value(property);
    // A property without a record gives the default one, whose -1 ends in an empty text.
    return d.value >= 0 && d.value < d.names.size() ? d.names.at(d.value) : QString();
}
