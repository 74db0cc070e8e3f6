#pragma once

#include "widgora/logincombobox.h"

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks under which identifier to work and, with a password, for the administrator mode.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

    // Appends the identifiers (the first stays selected), then hands over the login entries.
    void setIdentifiers(const QStringList &identifiers);

    LoginComboBox *identifierBox = nullptr;
    QLineEdit *passwordEdit = nullptr;

signals:
    void acceptLogin(QString &identifier, QString &password, int &index, bool &enabled);
    // The stored login entries, as salted hashes.
    void acceptPW(QStringList &hashes);

public slots:
    void slotAcceptLogin();

private:
    QLabel *userLabel = nullptr;
    QLabel *passwordLabel = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
