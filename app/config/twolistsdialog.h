#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

// The shape the functors, components and tool-bars dialogs share: a left and a right sorted list,
// arrows between them, and Reset/Apply/Cancel. One entry of either list is remembered for the arrows; a
// refill forgets it, since clearing a list deletes its entries.
class TwoListsDialog : public QDialog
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
        // Object names of the two labels, when the form gives them.
        const char *leftLabelName = nullptr;
        const char *rightLabelName = nullptr;
        // The empty box of row 0 spans from this column to the last.
        int topBoxColumn = 0;
    };

    TwoListsDialog(QWidget *parent, const Texts &texts);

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
    // When the remembered entry is one of `list`: deletes it (which takes it out of the list),
    // forgets it, disables the arrow that moved it and gives its text. Otherwise nothing.
    std::optional<QString> takeRemembered(QListWidget *list);

    QListWidgetItem *m_remembered = nullptr;
};
