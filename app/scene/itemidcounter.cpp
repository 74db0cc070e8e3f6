#include "itemidcounter.h"

namespace {
// Everything that creates items runs on the GUI thread, so no lock.
int itemIdCounter = 0;
} // namespace

int nextItemId()
{
    return itemIdCounter++;
}

int currentItemId()
{
    return itemIdCounter;
}

void setItemIdCounter(int value)
{
    itemIdCounter = value;
}
