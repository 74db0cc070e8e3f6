/*
 * Fills five fields from the report header file when the dialog is built and writes them back on
 * apply. The dialog is accepted only after a successful write, while cancel leaves the file alone.
 * Lines are known by position alone, so the constructor and closingOK must keep the same order.
 */
#include "reportdialog.h"

#include "config/configfiles.h"
#include "scene/askoperator.h"
#include "ui_reportdialog.h"

reportDialog::reportDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::reportDialog>())
{
    m_ui->setupUi(this);
    Qt::WindowFlags flags = windowFlags();
    flags &= ~(Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
    // With this hint Qt takes the title bar hints as given instead of adding its defaults.
    flags |= Qt::CustomizeWindowHint;
    setWindowFlags(flags);

    m_header.clear();
    // A missing header file leaves the fields empty.
    static_cast<void>(readReportHeader(m_header));
    // value() answers an empty string past the end of the list, so a short header needs no check.
    m_ui->lineEditCOMPANY->setText(m_header.value(0));
    m_ui->lineEditADDRESS1->setText(m_header.value(1));
    m_ui->lineEditADDRESS2->setText(m_header.value(2));
    m_ui->lineEditSTATE->setText(m_header.value(3));
    m_ui->lineEditCOMMENT->setText(m_header.value(4));
    m_ui->lineEditCOMPANY->setFocus();

    connect(m_ui->pushButtonAPPLY, &QPushButton::pressed, this, &reportDialog::closingOK);
    connect(m_ui->pushButtonCANCEL, &QPushButton::pressed, this, &reportDialog::cancel);
}

reportDialog::~reportDialog() = default;

void reportDialog::closingOK()
{
    m_header.clear();
    m_header << m_ui->lineEditCOMPANY->text() << m_ui->lineEditADDRESS1->text() << m_ui->lineEditADDRESS2->text()
             << m_ui->lineEditSTATE->text() << m_ui->lineEditCOMMENT->text();
    if (!writeReportHeader(m_header)) {
        askOperator({QMessageBox::Warning, tr("WARNING"),
                     tr("The report header could not be saved in reportcfg.cfg; the previous header is kept.")});
        return;
    }
    accept();
}

void reportDialog::cancel()
{
    reject();
}
