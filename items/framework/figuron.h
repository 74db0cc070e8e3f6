#pragma once

#include <QString>

// Version of the item library, as shown in the about box.
QString figuronVersion();
