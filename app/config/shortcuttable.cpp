/*
 * Holds the built-in shortcut table and moves key texts between it, the four maps, an XML element
 * and the program's actions. One constant table drives this: its flags decide which names get an
 * action and which are taken from a file. The defaults go in first, so that names a file does not
 * restore still have a value. Binding comes last, as it alone touches the actions: a change to the
 * maps shows in the program only after the next bind.
 */
#include "shortcuttable.h"

#include <QAction>
#include <QDomElement>
#include <QKeySequence>

namespace {

struct DefaultShortcut
{
    // Must be one of the four names that group() knows, since insertDefaults uses the result as it
    // comes.
    const char *group;
    const char *name;
    const char *keys;
    // False leaves the name in the maps and in the written element, but bind gives it no action.
    bool bound;
    // False makes read skip the name: SaveImage keeps the text already in its group, whatever the
    // element says.
    bool restored;
};

// "Update" and "Speech" have no action; "SaveExImage" really is the bare modifier "Ctrl".
const DefaultShortcut defaults[] = {
    {"File", "About", "", true, true},
    {"File", "Update", "", false, true},
    {"File", "ReadDoc", "Ctrl+R", true, true},
    {"File", "ImportDoc", "", true, true},
    {"File", "GUIReadDoc", "", true, false},
    {"File", "GUIImportDoc", "", true, false},
    {"File", "GUIReadDXF", "", true, false},
    {"File", "SaveDoc", "Ctrl+S", true, true},
    {"File", "SaveDXF", "", true, false},
    {"File", "SaveExImage", "Ctrl", true, true},
    {"File", "SaveImage", "Ctrl+I", true, false},
    {"File", "SaveExPDF", "", true, true},
    {"File", "CSV", "", true, true},
    {"File", "XLS", "", true, true},
    {"File", "PrintExDoc", "Ctrl+P", true, true},
    {"File", "DialogCalibration", "F3", true, true},
    {"File", "TableView", "F1", true, true},
    {"File", "Exit", "Ctrl+Q", true, true},
    {"Select", "ResetSelection", "F2", true, true},
    {"Select", "SelectAll", "Ctrl+A", true, true},
    {"Select", "Duplicate", "Ctrl+D", true, true},
    {"Select", "Template", "", true, true},
    {"Select", "TemplateArea", "", true, true},
    {"Select", "Undelete", "Ctrl+Z", true, true},
    {"Select", "ClearTools", "", true, true},
    {"Select", "ClearConstructors", "", true, false},
    {"Select", "ClearNotes", "", true, true},
    {"Select", "SelectPoints", "", true, true},
    {"Select", "SelectGenPoints", "", true, true},
    {"Select", "SelectTools", "Ctrl+T", true, true},
    {"Select", "SelectNotes", "Ctrl+N", true, true},
    {"Select", "SelectMesures", "Ctrl+M", true, true},
    {"Select", "CreateNotes", "Ctrl+G", true, true},
    {"Select", "TextHS", "Ctrl+H", true, true},
    {"Display", "FullScale", "Ctrl+F", true, true},
    {"Display", "FitScale", "Ctrl+E", true, true},
    {"Display", "ZoomPlus", "Ctrl+J", true, true},
    {"Display", "ZoomMinus", "Ctrl+K", true, true},
    {"Display", "ToolBarSH", "", true, true},
    {"Display", "ToolBarFloat", "", true, true},
    {"Display", "AlternateView", "F4", true, true},
    {"Display", "MM-Fullscreen", "F5", true, true},
    {"Display", "V-Workshop", "", true, true},
    {"Utils", "Config", "", true, true},
    {"Utils", "Shortcuts", "", true, true},
    {"Utils", "Functors", "", true, true},
    {"Utils", "ToolBars", "", true, false},
    {"Utils", "Components", "", true, false},
    {"Utils", "Speech", "", false, false},
    {"Utils", "Email", "", true, true},
};

} // namespace

// The match is case-sensitive, and any other name gives null. The pointer leads into this object,
// so callers change the map itself.
QMap<QString, QString> *ShortcutGroups::group(const QString &groupName)
{
    if (groupName == QLatin1String("File"))
        return &File;
    if (groupName == QLatin1String("Select"))
        return &Select;
    if (groupName == QLatin1String("Display"))
        return &Display;
    if (groupName == QLatin1String("Utils"))
        return &Utils;
    return nullptr;
}

void ShortcutGroups::clear()
{
    File.clear();
    Select.clear();
    Display.clear();
    Utils.clear();
}

// Names outside the table stay, so a full return to the defaults needs clear first.
void ShortcutGroups::insertDefaults()
{
    for (const DefaultShortcut &d : defaults)
        group(QLatin1String(d.group))->insert(QLatin1String(d.name), QLatin1String(d.keys));
}

namespace {

// The defaults' group and name pairs that have the flag, in the table's order.
QList<QPair<QString, QString>> namesWith(bool DefaultShortcut::*flag)
{
    QList<QPair<QString, QString>> list;
    for (const DefaultShortcut &d : defaults)
        if (d.*flag)
            list.append({QLatin1String(d.group), QLatin1String(d.name)});
    return list;
}

} // namespace

const QList<QPair<QString, QString>> &ShortcutGroups::boundNames()
{
    static const QList<QPair<QString, QString>> names = [] {
        QList<QPair<QString, QString>> list = namesWith(&DefaultShortcut::bound);
        // AsDXF is no row of the table: it has no default text and read does not fill it, so bind
        // adds it to Select with an empty text.
        list.append({QStringLiteral("Select"), QStringLiteral("AsDXF")});
        return list;
    }();
    return names;
}

const QList<QPair<QString, QString>> &ShortcutGroups::restoredNames()
{
    static const QList<QPair<QString, QString>> names = namesWith(&DefaultShortcut::restored);
    return names;
}

void ShortcutGroups::read(const QDomElement &element)
{
    for (const auto &[groupName, name] : restoredNames())
        group(groupName)->insert(name, element.attribute(name));
}

void ShortcutGroups::write(QDomElement &element) const
{
    // The counts are the maps' sizes at this moment: with only the defaults mSelect is 16, and 17
    // once bind has added AsDXF. The read method does not use them. The entries of all groups then
    // share the one element, so a name used in two groups would keep only the text written last.
    element.setAttribute(QStringLiteral("mFile"), QString::number(File.size()));
    element.setAttribute(QStringLiteral("mDisplay"), QString::number(Display.size()));
    element.setAttribute(QStringLiteral("mSelect"), QString::number(Select.size()));
    element.setAttribute(QStringLiteral("mUtils"), QString::number(Utils.size()));
    for (const QMap<QString, QString> *g : {&File, &Display, &Select, &Utils})
        for (auto it = g->cbegin(); it != g->cend(); ++it)
            element.setAttribute(it.key(), it.value());
}

void ShortcutGroups::bind(const std::function<QAction *(const QString &)> &actionByName)
{
    for (const auto &[groupName, name] : boundNames()) {
        QMap<QString, QString> *g = group(groupName);
        const QString keys = g->value(name);
        if (!g->contains(name))
            g->insert(name, QString());
        QAction *action = actionByName ? actionByName(name) : nullptr;
        if (!action)
            continue;
        // An empty text gives an empty sequence, which takes away a shortcut set earlier.
        QKeySequence sequence(keys);
        // One key the toolkit does not know empties the whole sequence, which also ends the loop
        // as its count becomes 0. The map keeps the text as it was.
        for (int i = 0; i < sequence.count(); ++i)
            if (sequence[i].key() == Qt::Key_unknown)
                sequence = QKeySequence();
        action->setShortcut(sequence);
    }
}
