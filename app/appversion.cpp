/*
 * Supplies the version text as a literal returned by value.
 */
#include "appversion.h"

QString optrixVersion()
{
    return QStringLiteral("0.1");
}
