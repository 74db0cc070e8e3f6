#pragma once

#include <QList>
#include <QPointF>

// State shared by every lasso item of the process: the lasso constructor adds one to
// liveCount and the destructor takes one; the last one to go empties pointLists.
struct LassoSharedState
{
    int liveCount = 0;
    // 0 direct mode, 1 segmentation only.
    int mode = 0;
    QList<QList<QPointF>> pointLists;
};

LassoSharedState& lassoSharedState();

// Back to no live lasso, direct mode, no point lists.
void resetLassoSharedState();
