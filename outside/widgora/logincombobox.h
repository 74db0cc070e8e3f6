#pragma once

#include <QComboBox>

// An editable combo box of identifiers: the operator picks one or types a new one, and
// currentText gives what was picked or typed.
class LoginComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LoginComboBox(QWidget* parent = nullptr);

Q_SIGNALS:
    // A name that is not in the list was typed and confirmed.
    void newNameSelected(QString name);

public Q_SLOTS:
    void itemSelected(QString name);
    void customEntered();
};
