/*
 * Holds the one current table host, unowned and null until set.
 */
#include "tablehost.h"

namespace {
TableHost* g_tableHost = nullptr;
}

TableHost* tableHost()
{
    return g_tableHost;
}

void setTableHost(TableHost* host)
{
    g_tableHost = host;
}
