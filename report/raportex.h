#pragma once

#include <QString>

// Version of the report library, as shown in the about box.
QString raportexVersion();
