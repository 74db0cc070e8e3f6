#pragma once

#include "autopointparams.h"

class AbstractBaseItem;

// Fills a creation record from an item before a conversion: size, the item as source, its
// centroid, radii and rectangle (its bounding rectangle when the item rectangle is empty);
// lists, map and text emptied. A null item leaves the source null and the geometry zero.
void fillAutoPointParams(_AUTOPOINTPARAMS& record, AbstractBaseItem* item);
