#pragma once

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

class AbstractBaseItem;
class QGraphicsItem;

// Creates a drawing tool or an annotation by class name or display name (a class name first,
// when a translation reads as one). The constructor
// receives (parent, id, params) unchanged; the caller owns the result. Null for a name that
// is no such class.
AbstractBaseItem* XBaseItemToolCreate(const QString& name, QGraphicsItem* parent, int id, void* params);
// The same for the measures built from a selection.
AbstractBaseItem* XBaseItemMesureCreate(const QString& name, QGraphicsItem* parent, int id, void* params);

// Whether the factories above build the class of a class name or display name.
bool XBaseItemToolKnown(const QString& name);
bool XBaseItemMesureKnown(const QString& name);

// Fills the class name -> display name map in the language of the installed translators and
// adds the reverse entries. Earlier reverse entries stay, so names shown before a change of
// language keep resolving. Also resets the lasso's shared state; call before any item exists.
void InitToolsNames();

// Class name -> display name, and display name -> class name.
QMap<QString, QString>* getTools_NamesRef();
QMap<QString, QString>* getTools_NamesInvRef();

// Class names of the kinds offered to the operator, in menu order.
QStringList toolsAvailableNoTr();
QStringList mesuresAvailableNoTr();
QStringList annotationsAvailableNoTr();

// Display names of the same lists; empty where a class has no display name yet.
QStringList toolsAvailable();
QStringList mesuresAvailable();
QStringList annotationsAvailable();

// Tool-bar picture of a kind given by class name or display name; the pencil for any other name.
QPixmap getIconFor(QString name);
// The file of that picture, for an icon that reads it when first drawn.
QString iconPathFor(QString name);

// Identity of the library for the about box: name, release, date, maker.
QStringList toolInterfaceVersion(void*);
