#include "itemconstructors.h"

// Measures built from a selection; a class joins with one line once it exists.
const QHash<QString, ItemConstructor>& mesureConstructors()
{
    static const QHash<QString, ItemConstructor> table{
    };
    return table;
}
