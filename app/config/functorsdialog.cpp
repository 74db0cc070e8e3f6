#include "functorsdialog.h"

#include "userconfig.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

functorsdialog::functorsdialog(QWidget *parent, UserConfig *config)
    : QDialog(parent)
    , m_config(config)
{
    setObjectName(QStringLiteral("FunctorsDialog"));
    resize(629, 464);
    setWindowTitle(tr("Customize Functors"));
    setModal(true);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));

    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addLayout(new QHBoxLayout(), 0, 1, 1, 2);

    auto *label3 = new QLabel(tr("Current Functors"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(label3, 2, 0);
    auto *label = new QLabel(tr("Choosen Functors"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 2, 2);

    BasicLists = new QListWidget(this);
    BasicLists->setObjectName(QStringLiteral("BasicLists"));
    grid->addWidget(BasicLists, 3, 0);

    auto *arrows = new QVBoxLayout();
    toolButtonLEFT = new QToolButton(this);
    toolButtonLEFT->setObjectName(QStringLiteral("toolButtonLEFT"));
    toolButtonRIGHT = new QToolButton(this);
    toolButtonRIGHT->setObjectName(QStringLiteral("toolButtonRIGHT"));
    for (auto [button, icon] : {std::pair{toolButtonLEFT, ":/left.png"}, std::pair{toolButtonRIGHT, ":/right.png"}}) {
        button->setText(tr("..."));
        button->setIcon(QIcon(QLatin1String(icon)));
        button->setIconSize(QSize(48, 48));
        button->setMinimumSize(16, 16);
        button->setMaximumSize(48, 48);
        arrows->addWidget(button);
    }
    arrows->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(arrows, 3, 1);

    currentLists = new QListWidget(this);
    currentLists->setObjectName(QStringLiteral("currentLists"));
    grid->addWidget(currentLists, 3, 2);

    auto *buttons = new QHBoxLayout();
    defaultButton = new QPushButton(tr("Restore All"), this);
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

    connect(cancelButton, &QPushButton::pressed, this, &functorsdialog::closingCANCEL);
    connect(applyButton, &QPushButton::pressed, this, &functorsdialog::closingOK);
    connect(defaultButton, &QPushButton::pressed, this, &functorsdialog::reset);
    connect(toolButtonLEFT, &QToolButton::pressed, this, &functorsdialog::left);
    connect(toolButtonRIGHT, &QToolButton::pressed, this, &functorsdialog::right);
    connect(BasicLists, &QListWidget::itemClicked, this, &functorsdialog::BasicItemClicked);
    connect(currentLists, &QListWidget::itemClicked, this, &functorsdialog::CurrentItemClicked);

    BasicLists->setSortingEnabled(true);
    currentLists->setSortingEnabled(true);
    toolButtonLEFT->setEnabled(false);
    toolButtonRIGHT->setEnabled(false);

    m_snapshot.clear();
    for (auto it = m_config->functorMap.cbegin(); it != m_config->functorMap.cend(); ++it) {
        m_snapshot.insert(it.key(), it.value());
        BasicLists->addItem(it.key());
    }
    fillChosenList();
}

void functorsdialog::fillChosenList()
{
    if (m_rememberedInCurrent)
        m_remembered = nullptr;
    currentLists->clear();
    for (auto it = m_config->functorMap.cbegin(); it != m_config->functorMap.cend(); ++it)
        if (it.value() != 0)
            currentLists->addItem(it.key());
}

void functorsdialog::BasicItemClicked(QListWidgetItem *item)
{
    m_remembered = item;
    m_rememberedInCurrent = false;
    toolButtonLEFT->setEnabled(false);
    toolButtonRIGHT->setEnabled(true);
}

void functorsdialog::CurrentItemClicked(QListWidgetItem *item)
{
    m_remembered = item;
    m_rememberedInCurrent = true;
    toolButtonLEFT->setEnabled(true);
    toolButtonRIGHT->setEnabled(false);
}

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

void functorsdialog::left()
{
    if (!m_remembered || !m_rememberedInCurrent)
        return;
    m_config->functorMap.insert(m_remembered->text(), 0);
    delete m_remembered;
    m_remembered = nullptr;
    toolButtonLEFT->setEnabled(false);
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

void functorsdialog::closingCANCEL()
{
    reject();
}

void functorsdialog::reject()
{
    // Escape lands here as well as Cancel: both leave the map as it was at the snapshot.
    m_config->functorMap = m_snapshot;
    QDialog::reject();
}
