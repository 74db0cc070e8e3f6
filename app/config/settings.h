#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <memory>

struct ShortcutGroups;
class QTreeWidgetItem;

namespace Ui {
class settings;
}

// Edits the key texts of the shortcut table as a tree of its four groups. Edits stay in the tree
// until OK, which refuses texts that are no key or another action's key, naming their rows.
class settings : public QDialog
{
    Q_OBJECT
public:
    settings(QWidget *parent, ShortcutGroups *groups);
    ~settings() override;

    void addGroup(QString name, QMap<QString, QString> &group);
    // The rows whose edited text is refused, as "name: text"; empty when OK may close.
    QStringList refusedRows() const;

private slots:
    void itemSelectionChanged();
    void textChanged(QString text);
    void onOK();
    void reset();
    void eval();
    void updateSettings();

private:
    std::unique_ptr<Ui::settings> m_ui;
    ShortcutGroups *m_groups;
};
