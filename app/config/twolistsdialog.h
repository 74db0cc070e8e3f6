#pragma once

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

// The shape the components and tool-bars dialogs share: a left and a right sorted list, arrows
// between them, and Reset/Apply/Cancel. One entry of either list is remembered for the arrows; a
// refill forgets it, since clearing a list deletes its entries.
class twolistsdialog : public QDialog
{
    Q_OBJECT
public:
    struct Texts
    {
        const char *context;
        const char *objectName;
        QSize size;
        const char *title;
        const char *leftLabel;
        const char *rightLabel;
        const char *defaultButton;
        QSize leftMinimum;
        QSize rightMinimum;
    };

    twolistsdialog(QWidget *parent, const Texts &texts);

    QListWidget *BasicLists;
    QListWidget *currentLists;
    QToolButton *toolButtonLEFT;
    QToolButton *toolButtonRIGHT;
    QPushButton *defaultButton;
    QPushButton *applyButton;
    QPushButton *cancelButton;

public slots:
    virtual void closingOK() = 0;
    void closingCANCEL();
    virtual void reset() = 0;
    virtual void left() = 0;
    virtual void right() = 0;
    void BasicItemClicked(QListWidgetItem *item);
    void CurrentItemClicked(QListWidgetItem *item);

protected:
    // Before the lists are cleared and filled again.
    void forgetRemembered();

    QListWidgetItem *m_remembered = nullptr;
};
