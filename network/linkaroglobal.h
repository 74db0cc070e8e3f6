#pragma once

#include <QtGlobal>

// Classes and functions other programs call carry this mark; everything else is internal.
#if defined(LINKARO_LIBRARY)
#define LINKARO_EXPORT Q_DECL_EXPORT
#else
#define LINKARO_EXPORT Q_DECL_IMPORT
#endif
