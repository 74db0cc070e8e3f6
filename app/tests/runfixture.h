#pragma once

#include "framework/abstractbaseitem.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"

#include <QImage>
#include <QList>
#include <QPainter>

// What the tests of processing runs share: a picture to run on and the items a run left.

// Two dark discs on a light ground.
inline QImage twoDiscs()
{
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(qRgb(220, 215, 210));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 35, 30));
    p.drawEllipse(QPointF(70, 80), 40, 40);
    p.drawEllipse(QPointF(170, 100), 30, 30);
    return image;
}

// The items of the scene's item layer, in their order there.
inline QList<AbstractBaseItem*> items(MesureScene* scene)
{
    QList<AbstractBaseItem*> list;
    for (QGraphicsItem* child : scene->itemsLayer()->childItems())
        if (auto* item = qobject_cast<AbstractBaseItem*>(child->toGraphicsObject()))
            list << item;
    return list;
}
