/*
 * Returns the item library's version as a fixed string literal.
 */
#include "figuron.h"

QString figuronVersion()
{
    return QStringLiteral("0.1");
}
