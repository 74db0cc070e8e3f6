/*
 * Shows the shortcut groups as a tree and lets the operator edit the key of one selected action at
 * a time. Typing changes only the tree row and names the other holders of that key; the groups
 * themselves are written after OK has found no refused row. Cancelling therefore has nothing to
 * undo. The text each row came with stays stored beside it, which lets the check judge only what
 * was edited here.
 */
#include "settings.h"

#include "scene/askoperator.h"
#include "shortcuttable.h"
#include "ui_settings.h"

#include <QKeySequence>

namespace {

// These serve both as the captions of the top rows and as the lookup keys for the groups. The
// constructor dereferences each lookup, so each name must have a group.
const char *const groupNames[] = {"File", "Display", "Select", "Utils"};

// Both tests are needed: text that Qt cannot read as a key may give a sequence holding
// Key_unknown, which does not count as empty.
bool isKeySequence(const QString &text)
{
    const QKeySequence sequence(text);
    if (sequence.isEmpty())
        return false;
    for (int i = 0; i < sequence.count(); ++i)
        if (sequence[i].key() == Qt::Key_unknown)
            return false;
    return true;
}

} // namespace

settings::settings(QWidget *parent, ShortcutGroups *groups)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::settings>())
    , m_groups(groups)
{
    m_ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));

    connect(m_ui->pushButtonOK, &QPushButton::clicked, this, &settings::onOK);
    connect(m_ui->pushButtonCANCEL, &QPushButton::clicked, this, &settings::reject);
    connect(m_ui->pushButtonEVAL, &QPushButton::clicked, this, &settings::eval);
    m_ui->pushButtonEVAL->setEnabled(false);

    m_ui->treeWidget->setHeaderLabels({tr("Command"), tr("Shortcut")});
    m_ui->treeWidget->setColumnWidth(0, 200);
    connect(m_ui->treeWidget, &QTreeWidget::itemSelectionChanged, this, &settings::itemSelectionChanged);

    for (const char *name : groupNames)
        addGroup(QString::fromLatin1(name), *m_groups->group(QString::fromLatin1(name)));

    m_ui->lineEdit->setEnabled(false);
    connect(m_ui->lineEdit, &QLineEdit::textChanged, this, &settings::textChanged);
}

// Destroying the unique_ptr needs the complete Ui::settings, which ui_settings.h supplies here.
settings::~settings() = default;

void settings::addGroup(QString name, QMap<QString, QString> &group)
{
    auto *top = new QTreeWidgetItem(m_ui->treeWidget, QStringList{name});
    for (auto it = group.cbegin(); it != group.cend(); ++it) {
        auto *row = new QTreeWidgetItem(top, QStringList{it.key(), it.value()});
        // The text the row came with, so OK can tell edited rows from untouched ones.
        row->setData(1, Qt::UserRole, it.value());
    }
    top->setExpanded(true);
}

void settings::itemSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = m_ui->treeWidget->selectedItems();
    QTreeWidgetItem *row = selected.isEmpty() ? nullptr : selected.first();
    // Every action row is editable, also one without a key yet; group rows are not.
    if (!row || !row->parent()) {
        m_ui->lineEdit->setEnabled(false);
        m_ui->lineEdit->clear();
        m_ui->labelHeldBy->clear();
        return;
    }
    m_ui->lineEdit->setEnabled(true);
    m_ui->lineEdit->setText(row->text(1));
    // Called directly because setText() emits no textChanged when the new row has the same text as
    // the previous one, and the message would then still describe that row.
    showHolders(row->text(1));
}

void settings::textChanged(QString text)
{
    const QList<QTreeWidgetItem *> selected = m_ui->treeWidget->selectedItems();
    if (selected.isEmpty() || !selected.first()->parent())
        return;
    selected.first()->setText(1, text);
    showHolders(text);
}

// These keys only feed the message under the edit. refusedRows() compares the rows of the tree
// alone, so a key held elsewhere is reported but does not stop OK.
void settings::setKeysHeldElsewhere(const QList<QPair<QString, QKeySequence>> &held)
{
    m_heldElsewhere = held;
    showHolders(m_ui->lineEdit->isEnabled() ? m_ui->lineEdit->text() : QString());
}

// Said while the key is typed, before OK: two actions of one window on one key both stop working.
void settings::showHolders(const QString &text)
{
    const QKeySequence typed(text);
    QStringList holders;
    if (!text.isEmpty() && isKeySequence(text)) {
        const QList<QTreeWidgetItem *> selected = m_ui->treeWidget->selectedItems();
        const QTreeWidgetItem *own = selected.isEmpty() ? nullptr : selected.first();
        for (int g = 0; g < m_ui->treeWidget->topLevelItemCount(); ++g) {
            const QTreeWidgetItem *top = m_ui->treeWidget->topLevelItem(g);
            for (int c = 0; c < top->childCount(); ++c) {
                const QTreeWidgetItem *row = top->child(c);
                // The edited row is left out, or it would name itself. Only exact matches count:
                // "Ctrl+K" and "Ctrl+K, Ctrl+C" are not reported as the same key.
                if (row != own && !row->text(1).isEmpty()
                    && QKeySequence(row->text(1)).matches(typed) == QKeySequence::ExactMatch)
                    holders << row->text(0);
            }
        }
        for (const auto &[name, key] : std::as_const(m_heldElsewhere))
            if (key.matches(typed) == QKeySequence::ExactMatch)
                holders << name;
    }
    m_ui->labelHeldBy->setText(holders.isEmpty() ? QString()
                                                 : tr("%1 is already held by: %2")
                                                       .arg(typed.toString(QKeySequence::NativeText),
                                                            holders.join(QStringLiteral(", "))));
}

// Compares the texts as they stand now, so two actions that swap their keys both pass. If two rows
// are edited to the same key, both are listed; if one takes the key of an untouched row, only the
// edited one is. Rows are told apart by address, so equal names do not matter.
QStringList settings::refusedRows() const
{
    struct Row
    {
        QString name;
        QString text;
        bool edited;
    };
    QList<Row> rows;
    for (int g = 0; g < m_ui->treeWidget->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *top = m_ui->treeWidget->topLevelItem(g);
        for (int c = 0; c < top->childCount(); ++c) {
            const QTreeWidgetItem *row = top->child(c);
            rows.append({row->text(0), row->text(1), row->text(1) != row->data(1, Qt::UserRole).toString()});
        }
    }
    QStringList refused;
    for (const Row &row : rows) {
        // Empty texts and untouched rows pass: the table may hold both from before.
        if (!row.edited || row.text.isEmpty())
            continue;
        bool ok = isKeySequence(row.text);
        for (const Row &other : rows)
            if (ok && &other != &row && !other.text.isEmpty()
                && QKeySequence(other.text).matches(QKeySequence(row.text)) == QKeySequence::ExactMatch)
                ok = false;
        if (!ok)
            refused << row.name + QStringLiteral(": ") + row.text;
    }
    return refused;
}

void settings::onOK()
{
    // A single refused row holds back the whole write, and the dialog stays open with the edits
    // intact.
    const QStringList refused = refusedRows();
    if (!refused.isEmpty()) {
        askOperator({QMessageBox::Warning, tr("Settings"),
                     tr("These shortcuts are no key or belong to another action:\n%1").arg(refused.join(QLatin1Char('\n'))),
                     QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    updateSettings();
    accept();
}

// Clearing also runs textChanged(), so a selected action row loses its shortcut text in the tree.
void settings::reset()
{
    m_ui->lineEdit->clear();
}

// Nothing to evaluate: its button stays disabled.
void settings::eval() {}

// Writes edited and untouched rows alike, and an emptied shortcut is stored as an empty text under
// its action. Conflicts are not checked here, so refusedRows() has to come first.
void settings::updateSettings()
{
    for (int g = 0; g < m_ui->treeWidget->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *top = m_ui->treeWidget->topLevelItem(g);
        QMap<QString, QString> *group = nullptr;
        for (const char *name : groupNames)
            if (top->text(0) == QLatin1String(name))
                group = m_groups->group(top->text(0));
        if (!group)
            continue;
        for (int c = 0; c < top->childCount(); ++c)
            group->insert(top->child(c)->text(0), top->child(c)->text(1));
    }
}
