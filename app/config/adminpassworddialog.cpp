/*
 * Builds a two-field password form and keeps its OK button in step with what is typed. Both fields
 * feed updateUi() on a change, and accept() tests the same condition again before handing the
 * password to LoginPasswords. The dialog closes as accepted only after the store reports success;
 * a failure leaves it open with both entries intact, so the operator can try again.
 */
#include "adminpassworddialog.h"

#include "loginpasswords.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AdminPasswordDialog::AdminPasswordDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Administrator Password"));
    passwordEdit = new QLineEdit(this);
    repeatEdit = new QLineEdit(this);
    for (QLineEdit *edit : {passwordEdit, repeatEdit})
        edit->setEchoMode(QLineEdit::Password);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    repeatEdit->setObjectName(QStringLiteral("repeatEdit"));
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *form = new QFormLayout;
    form->addRow(tr("New password"), passwordEdit);
    form->addRow(tr("Repeat it"), repeatEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(statusLabel);
    layout->addWidget(m_buttons);

    connect(passwordEdit, &QLineEdit::textChanged, this, &AdminPasswordDialog::updateUi);
    connect(repeatEdit, &QLineEdit::textChanged, this, &AdminPasswordDialog::updateUi);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &AdminPasswordDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &AdminPasswordDialog::reject);
    // No textChanged signal has fired yet, so this call is what disables OK for the empty fields.
    updateUi();
}

void AdminPasswordDialog::updateUi()
{
    const bool same = passwordEdit->text() == repeatEdit->text();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!passwordEdit->text().isEmpty() && same);
    // The message waits for text in the second field: "abc" against "" only disables OK, "abc"
    // against "ab" also shows it. An edit also replaces a write failure reported by accept().
    statusLabel->setText(!repeatEdit->text().isEmpty() && !same ? tr("The two entries differ") : QString());
}

void AdminPasswordDialog::accept()
{
    // As a public slot this can run without the button, so a disabled OK is not enough.
    const QString password = passwordEdit->text();
    if (password.isEmpty() || password != repeatEdit->text())
        return;
    if (!LoginPasswords::setAdministrator(password)) {
        statusLabel->setText(tr("The password could not be written to %1").arg(LoginPasswords::fileName()));
        return;
    }
    passwordEdit->clear();
    repeatEdit->clear();
    QDialog::accept();
}
