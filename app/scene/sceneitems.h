#pragma once

#include "framework/abstractbaseitem.h"

#include <QGraphicsItem>
#include <QString>

// What the scene's sources share about the items they walk.

// The tool name of the selection mode.
inline const QString selectMode = QStringLiteral("Select");

// The measurement or annotation item behind a graphics item, or null for any other item.
inline AbstractBaseItem* asBaseItem(QGraphicsItem* item)
{
    return item ? qobject_cast<AbstractBaseItem*>(item->toGraphicsObject()) : nullptr;
}
