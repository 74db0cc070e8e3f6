#pragma once

#include "framework/abstractbaseitem.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"

#include <QList>

// The items of the scene's item layer, in their order there.
inline QList<AbstractBaseItem*> items(const MesureScene* scene)
{
    QList<AbstractBaseItem*> list;
    for (QGraphicsItem* child : scene->itemsLayer()->childItems())
        if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
            list << item;
    return list;
}
