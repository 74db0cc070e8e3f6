/*
 * Moves plug-in file names between two lists and hands the left one to the plug-in list on
 * confirmation. reset() fills both sides from m_plugins, left() and right() move the name
 * remembered for the other side, and closingOK() alone stores the result.
 */
#include "componentsdialog.h"

#include "settingscontext.h"

#include <QListWidget>
#include <QToolButton>

namespace {

QString fileNamePart(const QString &path)
{
    // Without a slash lastIndexOf() gives -1, so mid(0) returns the whole text; "lib/a.so" gives
    // "a.so".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

componentsdialog::componentsdialog(QWidget *parent, CameraPluginList *plugins)
    : TwoListsDialog(parent, {"ComponentsDialog", "ComponentsDialog", QSize(629, 464),
                              QT_TRANSLATE_NOOP("ComponentsDialog", "CustomizeVideo Components"),
                              QT_TRANSLATE_NOOP("ComponentsDialog", "Discarded Components"),
                              QT_TRANSLATE_NOOP("ComponentsDialog", "Detected Components"),
                              QT_TRANSLATE_NOOP("ComponentsDialog", "Reset"), QSize(16, 16), QSize(16, 16)})
    , m_plugins(plugins)
{
    // Needs the lists made by the base class and m_plugins, which must not be null.
    reset();
}

void componentsdialog::reset()
{
    // Dropped first, so that no choice from the old contents carries over to the refilled lists.
    forgetRemembered();
    BasicLists->clear();
    currentLists->clear();
    for (int i = 0; i < m_plugins->count(); ++i)
        currentLists->addItem(fileNamePart(m_plugins->pluginPathAt(i)));
    for (const QString &entry : m_plugins->excludeList())
        BasicLists->addItem(fileNamePart(entry));
}

void componentsdialog::left()
{
    if (const std::optional<QString> name = takeRemembered(currentLists))
        BasicLists->addItem(*name);
}

void componentsdialog::right()
{
    if (const std::optional<QString> name = takeRemembered(BasicLists))
        currentLists->addItem(*name);
}

void componentsdialog::closingOK()
{
    QStringList excluded;
    for (int i = 0; i < BasicLists->count(); ++i)
        excluded << BasicLists->item(i)->text();
    m_plugins->setExcludeList(excluded);
    accept();
}
