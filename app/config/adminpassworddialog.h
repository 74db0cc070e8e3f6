#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Changes the administrator password: typed twice, never shown, stored as the login setting's
// first entry through LoginPasswords. Offered in the administrator mode only.
class AdminPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdminPasswordDialog(QWidget *parent = nullptr);

    QLineEdit *passwordEdit = nullptr;
    QLineEdit *repeatEdit = nullptr;
    QLabel *statusLabel = nullptr;

public slots:
    void accept() override;

private:
    void updateUi();

    QDialogButtonBox *m_buttons = nullptr;
};
