#pragma once

#include <QtGlobal>

// Functions other deliverables call carry this mark; everything else is internal to the library.
#if defined(PIXELOR_LIBRARY)
#define PIXELOR_EXPORT Q_DECL_EXPORT
#else
#define PIXELOR_EXPORT Q_DECL_IMPORT
#endif
