#include "logincombobox.h"

#include <QCompleter>
#include <QLineEdit>

LoginComboBox::LoginComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    // A typed name is not added to the list: the list shows the identifiers that exist.
    setInsertPolicy(QComboBox::NoInsert);
    if (QCompleter* complete = completer())
        complete->setCaseSensitivity(Qt::CaseSensitive);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &LoginComboBox::customEntered);
    connect(this, &QComboBox::textActivated, this, &LoginComboBox::itemSelected);
}

void LoginComboBox::itemSelected(QString name)
{
    if (findText(name, Qt::MatchExactly) < 0)
        emit newNameSelected(name);
}

void LoginComboBox::customEntered()
{
    const QString name = currentText();
    if (!name.isEmpty() && findText(name, Qt::MatchExactly) < 0)
        emit newNameSelected(name);
}
