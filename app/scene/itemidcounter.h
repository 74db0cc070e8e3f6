#pragma once

// The main program's one item id counter, shared by every creation of an item (the scene, the
// document reader, the tool bars and clone): each creation takes the current value as the new
// item's id. Starts at 0.
int nextItemId();
// The value the next creation will take.
int currentItemId();
void setItemIdCounter(int value);
