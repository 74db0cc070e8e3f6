/*
 * Builds two lists from the functor map, where a key's value is its state: zero leaves it only in
 * the basic list, anything else also puts it among the chosen. Moving an entry rewrites that value
 * straight away, so accepting has nothing left to store, while rejecting puts the snapshot back.
 */
#include "functorsdialog.h"

#include "userconfig.h"

#include <QListWidget>
#include <QToolButton>

functorsdialog::functorsdialog(QWidget *parent, UserConfig *config)
    : TwoListsDialog(parent, {"FunctorsDialog", "FunctorsDialog", QSize(629, 464),
                              QT_TRANSLATE_NOOP("FunctorsDialog", "Customize Functors"),
                              QT_TRANSLATE_NOOP("FunctorsDialog", "Current Functors"),
                              QT_TRANSLATE_NOOP("FunctorsDialog", "Choosen Functors"),
                              QT_TRANSLATE_NOOP("FunctorsDialog", "Restore All"), QSize(16, 16),
                              QSize(16, 16), "label_3", "label", 1})
    , m_config(config)
{
    for (auto it = m_config->functorMap.cbegin(); it != m_config->functorMap.cend(); ++it) {
        m_snapshot.insert(it.key(), it.value());
        BasicLists->addItem(it.key());
    }
    fillChosenList();
}

void functorsdialog::fillChosenList()
{
    // Clearing the list deletes its entries, the remembered one among them.
    if (m_remembered && m_remembered->listWidget() == currentLists)
        m_remembered = nullptr;
    currentLists->clear();
    for (auto it = m_config->functorMap.cbegin(); it != m_config->functorMap.cend(); ++it)
        if (it.value() != 0)
            currentLists->addItem(it.key());
}

// Does nothing without a remembered entry. One whose text is already among the chosen is ignored
// and stays remembered, which keeps the list free of duplicates.
void functorsdialog::right()
{
    if (!m_remembered)
        return;
    const QString key = m_remembered->text();
    if (!currentLists->findItems(key, Qt::MatchExactly).isEmpty())
        return;
    m_config->functorMap.insert(key, 1);
    currentLists->addItem(key);
    m_remembered = nullptr;
}

// Stores 0 instead of removing the key, so the constructor still finds the functor for the basic
// list next time.
void functorsdialog::left()
{
    if (const std::optional<QString> key = takeRemembered(currentLists))
        m_config->functorMap.insert(*key, 0);
}

void functorsdialog::reset()
{
    m_config->FunctorsReset();
    m_snapshot = m_config->functorMap;
    fillChosenList();
}

void functorsdialog::closingOK()
{
    accept();
}

void functorsdialog::reject()
{
    // Escape lands here as well as Cancel: both leave the map as it was at the snapshot.
    m_config->functorMap = m_snapshot;
    QDialog::reject();
}
