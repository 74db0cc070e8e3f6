/*
 * Keeps one lasso state per process, created on first use.
 */
#include "lassostate.h"

LassoSharedState& lassoSharedState()
{
    static LassoSharedState state;
    return state;
}

void resetLassoSharedState()
{
    lassoSharedState() = LassoSharedState();
}
