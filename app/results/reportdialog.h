#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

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
    std::unique_ptr<Ui::reportDialog> m_ui;
    QStringList m_header;
};
