/*
 * Builds items by name and answers what names, menus and pictures they have, all from the rows of
 * itemKinds(). Lookups first turn the given text into a class name, then search a table keyed by
 * class name. Those tables are built once on first use, while the display names and their reverse
 * map are filled by InitToolsNames(). Until that has run, class names resolve but display names do
 * not.
 */
#include "itemfactory.h"

#include "abstractbaseitem.h"
#include "itemkinds.h"
#include "lassostate.h"

#include <QCoreApplication>
#include <QHash>

namespace {

QString pencilPicture()
{
    return QStringLiteral(":/pencil.png");
}

// Class name -> picture, the pencil where a kind has none.
const QHash<QString, QString>& pictures()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const ItemKind& kind : itemKinds())
            t.insert(QString::fromLatin1(kind.name),
                     kind.picture ? QString::fromLatin1(kind.picture) : pencilPicture());
        return t;
    }();
    return table;
}

QHash<QString, ItemConstructor> constructors(bool mesures)
{
    QHash<QString, ItemConstructor> table;
    for (const ItemKind& kind : itemKinds()) {
        // Splits the kinds in two: measures go in one table and everything else in the other, so
        // annotations are built through the tool functions.
        if ((kind.menu == ItemMenu::Mesures) == mesures)
            table.insert(QString::fromLatin1(kind.name), kind.construct);
    }
    return table;
}

QMap<QString, QString>& toolsNames()
{
    static QMap<QString, QString> Tools_Names;
    return Tools_Names;
}

QMap<QString, QString>& toolsNamesInv()
{
    static QMap<QString, QString> Tools_NamesInv;
    return Tools_NamesInv;
}

// A class name stands for its class, even where another class is shown by that text; a display
// name known to the reverse map stands for its class; any other text is taken as it is.
QString resolvedName(const QString& name)
{
    if (pictures().contains(name))
        return name;
    const QString className = toolsNamesInv().value(name);
    return className.isEmpty() ? name : className;
}

AbstractBaseItem* create(const QHash<QString, ItemConstructor>& table, const QString& name,
                         QGraphicsItem* parent, int id, void* params)
{
    // An unknown name yields a null constructor, and create() then returns null without building
    // anything.
    const ItemConstructor make = table.value(resolvedName(name));
    return make ? make(parent, id, params) : nullptr;
}

QStringList classNames(ItemMenu menu)
{
    QStringList list;
    for (const ItemKind& kind : itemKinds()) {
        if (kind.menu == menu)
            list << QString::fromLatin1(kind.name);
    }
    return list;
}

// Keeps the order and length of classes, so entry i of both lists is the same kind; a class
// without a display name gives an empty string rather than being skipped.
QStringList displayNames(const QStringList& classes)
{
    QStringList list;
    list.reserve(classes.size());
    for (const QString& name : classes)
        list << toolsNames().value(name);
    return list;
}

} // namespace

const QHash<QString, ItemConstructor>& toolConstructors()
{
    static const QHash<QString, ItemConstructor> table = constructors(false);
    return table;
}

const QHash<QString, ItemConstructor>& mesureConstructors()
{
    static const QHash<QString, ItemConstructor> table = constructors(true);
    return table;
}

AbstractBaseItem* XBaseItemToolCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    return create(toolConstructors(), name, parent, id, params);
}

AbstractBaseItem* XBaseItemMesureCreate(const QString& name, QGraphicsItem* parent, int id, void* params)
{
    return create(mesureConstructors(), name, parent, id, params);
}

bool XBaseItemToolKnown(const QString& name)
{
    // Asks the same table with the same name resolution as XBaseItemToolCreate(), so the answer
    // matches what that call can build, without constructing an item.
    return toolConstructors().contains(resolvedName(name));
}

bool XBaseItemMesureKnown(const QString& name)
{
    return mesureConstructors().contains(resolvedName(name));
}

// Fills the forward map first, since the reverse map is derived from it. A kind whose naming is
// neither of the two cases gets no entry in either. Translation happens here, so a language
// installed later shows only after another call.
void InitToolsNames()
{
    resetLassoSharedState();

    QMap<QString, QString>& names = toolsNames();
    names.clear();
    for (const ItemKind& kind : itemKinds()) {
        const QString className = QString::fromLatin1(kind.name);
        if (kind.naming == ItemNaming::Translated)
            names.insert(className, QCoreApplication::translate("NAMES", kind.name));
        else if (kind.naming == ItemNaming::ClassName)
            names.insert(className, className);
    }

    // Walked in key order, so of two kinds sharing a display name the later class name wins.
    QMap<QString, QString>& inverse = toolsNamesInv();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        inverse.insert(it.value(), it.key());
}

QMap<QString, QString>* getTools_NamesRef()
{
    // The live map, not a copy: a change made through the pointer shows in the next list of
    // display names.
    return &toolsNames();
}

QMap<QString, QString>* getTools_NamesInvRef()
{
    // Also live: resolvedName() reads it, so edits change which class a display name builds.
    return &toolsNamesInv();
}

QStringList toolsAvailableNoTr()
{
    return classNames(ItemMenu::Tools);
}

QStringList mesuresAvailableNoTr()
{
    return classNames(ItemMenu::Mesures);
}

QStringList annotationsAvailableNoTr()
{
    return classNames(ItemMenu::Annotations);
}

QStringList toolsAvailable()
{
    return displayNames(toolsAvailableNoTr());
}

QStringList mesuresAvailable()
{
    return displayNames(mesuresAvailableNoTr());
}

QStringList annotationsAvailable()
{
    return displayNames(annotationsAvailableNoTr());
}

QPixmap getIconFor(QString name)
{
    return QPixmap(iconPathFor(name));
}

QString iconPathFor(QString name)
{
    // The fallback here serves names that match no kind; a known kind without a picture already
    // has the pencil in the table.
    return pictures().value(resolvedName(name), pencilPicture());
}

QStringList toolInterfaceVersion(void*)
{
    return {QStringLiteral("GraphicsObjects"), QStringLiteral("r01010"), QStringLiteral("2020.01.13"),
            QStringLiteral("Corvane")};
}
