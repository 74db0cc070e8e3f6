#pragma once

#include <QHash>
#include <QString>

class AbstractBaseItem;
class QGraphicsItem;

// A class of the item library as the factory builds it: (parent, id, params) handed on unchanged.
using ItemConstructor = AbstractBaseItem* (*)(QGraphicsItem* parent, int id, void* params);

template <class Item>
AbstractBaseItem* constructItem(QGraphicsItem* parent, int id, void* params)
{
    return new Item(parent, id, params);
}

// The classes each factory can build, by class name, as the rows of itemKinds() list them.
const QHash<QString, ItemConstructor>& toolConstructors();
const QHash<QString, ItemConstructor>& mesureConstructors();
