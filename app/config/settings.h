#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>

struct ShortcutGroups;
class QTreeWidgetItem;

namespace Ui {
class settings;
}

// Edits the key texts of the shortcut table as a tree of its four groups. Edits stay in the tree
// until OK, which refuses texts that are no key or another row's key, naming their rows. A key
// that an action outside the table holds is kept as typed, and named beside the field.
class settings : public QDialog
{
    Q_OBJECT
public:
    settings(QWidget *parent, ShortcutGroups *groups);
    ~settings() override;

    void addGroup(QString name, QMap<QString, QString> &group);
    // The rows whose edited text is refused, as "name: text"; empty when OK may close.
    QStringList refusedRows() const;
    // The window's actions outside the table that hold a key, by the names the operator sees.
    void setKeysHeldElsewhere(const QList<QPair<QString, QKeySequence>> &held);

private slots:
    void itemSelectionChanged();
    void textChanged(QString text);
    void onOK();
    void reset();
    void eval();
    void updateSettings();

private:
    void showHolders(const QString &text);

    QList<QPair<QString, QKeySequence>> m_heldElsewhere;
    std::unique_ptr<Ui::settings> m_ui;
    ShortcutGroups *m_groups;
};
