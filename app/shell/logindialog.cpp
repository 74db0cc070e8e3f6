/*
 * Collects an identifier and an optional password and hands them on by signal, without checking
 * the password itself. setIdentifiers() fills the box and then emits the stored hashes, so
 * acceptPW must be connected before it is called. The login button runs slotAcceptLogin(), which
 * refuses an unusable identifier and otherwise emits the entries and closes the dialog.
 */
#include "logindialog.h"

#include "scene/askoperator.h"
#include "config/configfiles.h"
#include "config/loginpasswords.h"

#include "widgora/logincombobox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent)
{
    auto *layout = new QGridLayout(this);
    // Any editable combo box serves: its current text is the chosen or typed identifier.
    identifierBox = new LoginComboBox(this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    userLabel = new QLabel(tr("User Name "), this);
    passwordLabel = new QLabel(tr("Password "), this);
    userLabel->setBuddy(identifierBox);
    passwordLabel->setBuddy(passwordEdit);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton *login = buttonBox->button(QDialogButtonBox::Ok);
    login->setText(tr("Login"));

    layout->addWidget(userLabel, 0, 0);
    layout->addWidget(identifierBox, 0, 1);
    layout->addWidget(passwordLabel, 1, 0);
    layout->addWidget(passwordEdit, 1, 1);
    layout->addWidget(buttonBox, 2, 0, 1, 2);
    setLayout(layout);

    identifierBox->setToolTip(tr("Choose Identifier or Add new entry (starting with capital letter).This defines your "
                                 "Preferences and Settings"));
    // The password itself is never shown.
    passwordEdit->setToolTip(tr("Enter Password for Administrator Mode"));

    // The button goes to this dialog's own slot and not to accept(), so a refused identifier can
    // keep the dialog open.
    connect(login, &QPushButton::clicked, this, &LoginDialog::slotAcceptLogin);
    // The last entry, "...", stands for a new identifier: choosing it empties the box for typing.
    connect(identifierBox, &QComboBox::activated, this, [this](int index) {
        if (identifierBox->itemText(index) == QLatin1String("...")) {
            identifierBox->setEditText(QString());
            identifierBox->setFocus(Qt::OtherFocusReason);
        }
    });

    setWindowTitle(tr("Login"));
    setModal(true);
    Qt::WindowFlags flags = windowFlags();
    // Without the title bar's close button the login button is the visible way on.
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint);
    flags |= Qt::CustomizeWindowHint;
    setWindowFlags(flags);
}

void LoginDialog::setIdentifiers(const QStringList &identifiers)
{
    // Inserting at the current count appends, so entries already in the box keep their indexes.
    identifierBox->insertItems(identifierBox->count(), identifiers);
    identifierBox->setCurrentIndex(0);
    QStringList hashes = LoginPasswords::load();
    // The signal passes a reference to this local list, so a receiver must be connected directly
    // and must copy what it wants to keep.
    emit acceptPW(hashes);
}

void LoginDialog::slotAcceptLogin()
{
    QString identifier = identifierBox->currentText();
    // The identifier names the user's files: an unsafe one is refused here and may be retyped.
    const QString problem = ConfigFiles::userNameProblem(identifier);
    if (!problem.isEmpty()) {
        askOperator({QMessageBox::Warning, tr("Login"), problem, QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    // The receiver gets the password in lower case, however it was typed.
    QString password = passwordEdit->text().toLower();
    int index = identifierBox->currentIndex();
    bool enabled = identifierBox->isEnabled();
    // All four go by reference to locals, so receivers may change them, but must not hold on to
    // them after the call.
    emit acceptLogin(identifier, password, index, enabled);
    passwordEdit->clear();
    password.fill(QLatin1Char(' '));
    // close() ends a shown dialog as rejected, so the result of exec() does not tell whether a
    // login took place; acceptLogin does.
    close();
}
