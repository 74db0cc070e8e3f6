#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;
class UserConfig;

// Chooses which functors the processing tool bar offers. Moves write into the functor map at once;
// Cancel and Escape return it to the snapshot taken at opening or at the last "Restore All".
class functorsdialog : public QDialog
{
    Q_OBJECT
public:
    explicit functorsdialog(QWidget *parent, UserConfig *config);

    void fillChosenList();

public slots:
    void closingOK();
    void closingCANCEL();
    void reset();
    void left();
    void right();
    void BasicItemClicked(QListWidgetItem *item);
    void CurrentItemClicked(QListWidgetItem *item);
    void reject() override;

private:
    UserConfig *m_config;
    QMap<QString, int> m_snapshot;
    QListWidgetItem *m_remembered = nullptr;
    bool m_rememberedInCurrent = false;

    QListWidget *BasicLists;
    QListWidget *currentLists;
    QToolButton *toolButtonLEFT;
    QToolButton *toolButtonRIGHT;
    QPushButton *defaultButton;
    QPushButton *applyButton;
    QPushButton *cancelButton;
};
