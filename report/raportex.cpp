/*
 * Supplies the version text as a literal built at compile time.
 */
#include "raportex.h"

QString raportexVersion()
{
    return QStringLiteral("0.1");
}
