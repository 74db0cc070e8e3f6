#pragma once

#include "framework/abstractbaseitem.h"
#include "framework/abstractscene.h"
#include "framework/itemfactory.h"

#include <QGraphicsSceneMouseEvent>
#include <QList>
#include <QPointF>

// Drives a drawing tool the way the scene does: made by name, linked, calibrated, then a press,
// the moves and a release, with the constrained state taken from Control before the press.
namespace tooldriver {

inline void fill(QGraphicsSceneMouseEvent& event, const QPointF& scenePos, Qt::KeyboardModifiers modifiers)
{
    event.setScenePos(scenePos);
    event.setPos(scenePos);
    event.setButton(Qt::LeftButton);
    event.setButtons(event.type() == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    event.setModifiers(modifiers);
}

inline void press(AbstractBaseItem* item, const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    item->setConstrainstate(m.testFlag(Qt::ControlModifier));
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMousePress);
    fill(e, p, m);
    item->mousePress(&e);
}

inline void move(AbstractBaseItem* item, const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMouseMove);
    fill(e, p, m);
    item->mouseMove(&e);
}

inline int release(AbstractBaseItem* item, const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QGraphicsSceneMouseEvent e(QEvent::GraphicsSceneMouseRelease);
    fill(e, p, m);
    return item->mouseRelease(&e);
}

struct Context
{
    double factor = 1.0;
    int sceneWidth = 640;
    int sceneHeight = 480;
    int mode = 1;
};

inline AbstractBaseItem* create(AbstractScene& scene, const QString& name, const Context& context = {})
{
    AbstractBaseItem* item = XBaseItemToolCreate(name, nullptr, 1, nullptr);
    if (!item)
        return nullptr;
    item->setLinkScene(&scene);
    item->setCalibrationFactor(context.factor);
    item->setSceneWidth(context.sceneWidth);
    item->setSceneHeight(context.sceneHeight);
    item->setmodeEdition(context.mode);
    scene.addItem(item);
    return item;
}

// Press at the first point, move through the others, release at the last. Returns the item
// when the release finishes it and endEdition keeps it; otherwise the item is deleted.
inline AbstractBaseItem* draw(AbstractScene& scene, const QString& name, const QList<QPointF>& path,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier, const Context& context = {})
{
    AbstractBaseItem* item = create(scene, name, context);
    if (!item || path.isEmpty())
        return item;
    press(item, path.first(), modifiers);
    for (qsizetype i = 1; i < path.size(); ++i)
        move(item, path.at(i), modifiers);
    const int answer = release(item, path.last(), modifiers);
    if ((answer == 1 || answer == 3) && !item->endEdition()) {
        delete item;
        return nullptr;
    }
    return item;
}

} // namespace tooldriver
