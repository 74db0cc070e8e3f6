#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class reportDialog;
}

// Edits the five header lines of every printed report (company, two address lines, state,
// comment), kept in the report header file. A write that fails keeps the dialog open.
class reportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit reportDialog(QWidget* parent = nullptr);
    ~reportDialog() override;

private Q_SLOTS:
    void closingOK();
    void cancel();

private:
    Ui::reportDialog* m_ui = nullptr;
    QStringList m_header;
};
