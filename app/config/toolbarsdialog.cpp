/*
 * Lets the user pick optional tool-bar pages by name from a left list into a right one. The dialog
 * works on copies of the page flags: the arrows and Reset change the copies and the right list
 * together, and only Apply carries them to the settings, so Cancel leaves those untouched.
 */
#include "toolbarsdialog.h"

#include "usersettings.h"

#include <QListWidget>
#include <QToolButton>

toolbarsdialog::toolbarsdialog(QWidget *parent, UserSettings *settings)
    : TwoListsDialog(parent, {"ToolBarsDialog", "ToolBarsDialog", QSize(617, 440),
                              QT_TRANSLATE_NOOP("ToolBarsDialog", "Customize Toolbars Access"),
                              QT_TRANSLATE_NOOP("ToolBarsDialog", "Available Optional Toolbars"),
                              QT_TRANSLATE_NOOP("ToolBarsDialog", "ChoosenToolbars"),
                              QT_TRANSLATE_NOOP("ToolBarsDialog", "Restore All"), QSize(32, 32), QSize(32, 16)})
    , m_settings(settings)
    , m_libImages(settings->BarLibImages)
    , m_multifocus(settings->BarMultifocus)
    , m_wShed(settings->BarWShed)
    // Not offered here: kept as they are, so Apply does not switch those pages off.
    , m_hardness(settings->BarHardness)
    , m_colony(settings->BarColony)
{
    BasicLists->clear();
    BasicLists->addItem(tr("LibImages"));
    BasicLists->addItem(tr("WShed"));
    BasicLists->addItem(tr("MFocus"));
    fillChosen();
}

// The translated text on show is the key, so the texts here must match those put into the lists;
// an unknown text gives null.
qint32 *toolbarsdialog::flagOf(const QString &name)
{
    if (name == tr("LibImages"))
        return &m_libImages;
    if (name == tr("MFocus"))
        return &m_multifocus;
    if (name == tr("WShed"))
        return &m_wShed;
    if (name == tr("Hardness"))
        return &m_hardness;
    if (name == tr("Colony"))
        return &m_colony;
    return nullptr;
}

void toolbarsdialog::fillChosen()
{
    forgetRemembered();
    currentLists->clear();
    // Only the value 1 counts as chosen: a flag of 2 is not listed, yet Apply writes it back as 2
    // unless it is changed here.
    if (m_libImages == 1)
        currentLists->addItem(tr("LibImages"));
    if (m_wShed == 1)
        currentLists->addItem(tr("WShed"));
    if (m_multifocus == 1)
        currentLists->addItem(tr("MFocus"));
}

void toolbarsdialog::reset()
{
    m_libImages = 1;
    m_multifocus = 1;
    m_wShed = 1;
    fillChosen();
}

void toolbarsdialog::left()
{
    if (const std::optional<QString> name = takeRemembered(currentLists))
        if (qint32 *flag = flagOf(*name))
            *flag = 0;
}

void toolbarsdialog::right()
{
    if (!m_remembered || m_remembered->listWidget() != BasicLists)
        return;
    // Entries are copied to the right, not moved, so a name already there must be refused.
    if (!currentLists->findItems(m_remembered->text(), Qt::MatchExactly).isEmpty())
        return;
    currentLists->addItem(m_remembered->text());
    if (qint32 *flag = flagOf(m_remembered->text()))
        *flag = 1;
    // Forgotten last, as the steps above still read its text; the next addition needs a new click
    // on the left.
    m_remembered = nullptr;
}

void toolbarsdialog::closingOK()
{
    m_settings->BarLibImages = m_libImages;
    m_settings->BarMultifocus = m_multifocus;
    m_settings->BarWShed = m_wShed;
    m_settings->BarHardness = m_hardness;
    m_settings->BarColony = m_colony;
    accept();
}
