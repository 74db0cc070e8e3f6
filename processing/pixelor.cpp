/*
 * Supplies the library version as a string fixed at build time.
 */
#include "pixelor.h"

QString pixelorVersion()
{
    return QStringLiteral("0.1");
}
