#pragma once

#include "variantcodec.h"

#include <QDomElement>
#include <QString>

// An attribute of a stored element, read through the value codec; an attribute that is missing or
// does not parse gives T's empty value.
template <typename T>
T attributeValue(const QDomElement& e, const QString& name)
{
    bool ok = false;
    return stringToVariant(e.attribute(name), QMetaType::fromType<T>(), &ok).template value<T>();
}
