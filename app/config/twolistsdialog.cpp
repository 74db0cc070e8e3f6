/*
 * Builds the common window of the two-list dialogs and keeps track of the entry last clicked. A
 * click in either list replaces the single remembered entry and enables the one arrow that can act
 * on it; the arrows then call the derived dialog, which uses that entry. The lists are left empty
 * here: the derived dialog fills them, and what Apply and Reset do is also up to it.
 */
#include "twolistsdialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// The texts are read only during construction, so a temporary will do; the widgets are children of
// the dialog and are deleted with it.
TwoListsDialog::TwoListsDialog(QWidget *parent, const Texts &texts)
    : QDialog(parent)
{
    // The dialog's own texts in its context; the shared buttons' in this class's.
    auto tr_ = [&](const char *text) { return QCoreApplication::translate(texts.context, text); };
    setObjectName(QLatin1String(texts.objectName));
    resize(texts.size);
    setWindowTitle(tr_(texts.title));
    setModal(true);
    // The window asks for no close button or system menu, which leaves Apply and Cancel as the
    // visible ways out.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));

    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(8, 8, 8, 8);
    // Column 0 gives a span of 3 and column 1 a span of 2, so topBoxColumn must lie in 0 to 2.
    grid->addLayout(new QHBoxLayout(), 0, texts.topBoxColumn, 1, 3 - texts.topBoxColumn);
    auto *leftLabel = new QLabel(tr_(texts.leftLabel), this);
    auto *rightLabel = new QLabel(tr_(texts.rightLabel), this);
    if (texts.leftLabelName)
        leftLabel->setObjectName(QLatin1String(texts.leftLabelName));
    if (texts.rightLabelName)
        rightLabel->setObjectName(QLatin1String(texts.rightLabelName));
    grid->addWidget(leftLabel, 2, 0);
    grid->addWidget(rightLabel, 2, 2);

    BasicLists = new QListWidget(this);
    BasicLists->setObjectName(QStringLiteral("BasicLists"));
    grid->addWidget(BasicLists, 3, 0);

    auto *arrows = new QVBoxLayout();
    toolButtonLEFT = new QToolButton(this);
    toolButtonLEFT->setObjectName(QStringLiteral("toolButtonLEFT"));
    toolButtonLEFT->setIcon(QIcon(QStringLiteral(":/left.png")));
    toolButtonLEFT->setMinimumSize(texts.leftMinimum);
    toolButtonRIGHT = new QToolButton(this);
    toolButtonRIGHT->setObjectName(QStringLiteral("toolButtonRIGHT"));
    toolButtonRIGHT->setIcon(QIcon(QStringLiteral(":/right.png")));
    toolButtonRIGHT->setMinimumSize(texts.rightMinimum);
    for (QToolButton *button : {toolButtonLEFT, toolButtonRIGHT}) {
        button->setText(tr("..."));
        button->setIconSize(QSize(48, 48));
        button->setMaximumSize(48, 48);
        arrows->addWidget(button);
    }
    arrows->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(arrows, 3, 1);

    currentLists = new QListWidget(this);
    currentLists->setObjectName(QStringLiteral("currentLists"));
    grid->addWidget(currentLists, 3, 2);

    auto *buttons = new QHBoxLayout();
    defaultButton = new QPushButton(tr_(texts.defaultButton), this);
    defaultButton->setObjectName(QStringLiteral("defaultButton"));
    applyButton = new QPushButton(tr("Apply"), this);
    applyButton->setObjectName(QStringLiteral("applyButton"));
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(defaultButton);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 4, 0, 1, 3);

    setTabOrder(currentLists, defaultButton);
    setTabOrder(defaultButton, applyButton);
    setTabOrder(applyButton, cancelButton);

    // Through the virtual slots, so each dialog's own reset, arrows and Apply run.
    connect(cancelButton, &QPushButton::pressed, this, &TwoListsDialog::closingCANCEL);
    // The pressed signal comes as the mouse button goes down, so the action runs before the
    // release.
    connect(applyButton, &QPushButton::pressed, this, [this] { closingOK(); });
    connect(defaultButton, &QPushButton::pressed, this, [this] { reset(); });
    connect(toolButtonLEFT, &QToolButton::pressed, this, [this] { left(); });
    connect(toolButtonRIGHT, &QToolButton::pressed, this, [this] { right(); });
    // A click sets the remembered entry; moving through a list with the keyboard does not.
    connect(BasicLists, &QListWidget::itemClicked, this, &TwoListsDialog::BasicItemClicked);
    connect(currentLists, &QListWidget::itemClicked, this, &TwoListsDialog::CurrentItemClicked);

    // Sorting is on before any entry exists, so later additions land in their sorted place
    // whatever order they come in.
    BasicLists->setSortingEnabled(true);
    currentLists->setSortingEnabled(true);
    // Nothing is remembered yet, so neither arrow has an entry to act on.
    toolButtonLEFT->setEnabled(false);
    toolButtonRIGHT->setEnabled(false);
}

void TwoListsDialog::closingCANCEL()
{
    reject();
}

void TwoListsDialog::BasicItemClicked(QListWidgetItem *item)
{
    // The list widget owns the entry, so this pointer must be dropped whenever the entry is
    // deleted.
    m_remembered = item;
    toolButtonLEFT->setEnabled(false);
    toolButtonRIGHT->setEnabled(true);
}

void TwoListsDialog::CurrentItemClicked(QListWidgetItem *item)
{
    m_remembered = item;
    toolButtonLEFT->setEnabled(true);
    toolButtonRIGHT->setEnabled(false);
}

std::optional<QString> TwoListsDialog::takeRemembered(QListWidget *list)
{
    // The owner check keeps an arrow from removing an entry of the other list.
    if (!m_remembered || m_remembered->listWidget() != list)
        return std::nullopt;
    // Copied before the delete, after which the entry can no longer be read.
    const QString text = m_remembered->text();
    delete m_remembered;
    m_remembered = nullptr;
    (list == currentLists ? toolButtonLEFT : toolButtonRIGHT)->setEnabled(false);
    return text;
}

void TwoListsDialog::forgetRemembered()
{
    m_remembered = nullptr;
    toolButtonLEFT->setEnabled(false);
    toolButtonRIGHT->setEnabled(false);
}
