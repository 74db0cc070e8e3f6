/*
 * Copies a recorder settings record into widgets and, on OK, copies the widgets back. The
 * constructor does the first half, onOK() the second, and the two must treat the same fields in
 * the same way. Between them the record and the preview mode stay untouched, so Cancel has nothing
 * to undo. Both pointers are borrowed from the caller and must stay valid while the dialog is in
 * use.
 */
#include "asfsettingsdialog.h"

#include "ui_asfsettingsdialog.h"

#include <QSpinBox>

#include <algorithm>

namespace {

// The record is unsigned: a value beyond a box's range is clamped, not wrapped.
void showValue(QSpinBox *box, uint32_t value)
{
    // The comparison is done unsigned: 4294967295 in a box that ends at 100 shows 100, while a
    // direct cast to int would give -1. The box's maximum must not be negative, or the cast would
    // make it a huge limit.
    box->setValue(int(std::min<uint32_t>(value, uint32_t(box->maximum()))));
}

} // namespace

asfSettingsDialog::asfSettingsDialog(QWidget *parent, _ASF_PARAMETERS_ *parameters, int *previewMode)
    : QDialog(parent), m_parameters(parameters), m_previewMode(previewMode),
      ui(std::make_unique<Ui::asfSettingsDialog>())
{
    ui->setupUi(this);

    // What the boxes show is what OK stores, so a value clamped here is also clamped in the record
    // after OK.
    showValue(ui->spinBoxWidth, m_parameters->width);
    showValue(ui->spinBoxHeight, m_parameters->height);
    showValue(ui->spinBoxFps, m_parameters->fps);
    showValue(ui->spinBoxBitRate, m_parameters->bitRate);
    showValue(ui->spinBoxQuality, m_parameters->quality);
    showValue(ui->spinBoxComplexity, m_parameters->complexity);

    ui->comboBoxRenderer->addItem(tr("0:embedded"));
    ui->comboBoxRenderer->addItem(tr("1:windowless"));
    // The entries must be in the box before this line, as an index without an entry selects
    // nothing.
    ui->comboBoxRenderer->setCurrentIndex(*m_previewMode);
    // An embedded preview stays embedded.
    if (*m_previewMode == 0)
        ui->comboBoxRenderer->setEnabled(false);

    // QT_TR_NOOP only marks the texts; tr() in the loop translates them when the dialog is built.
    // The record holds the position in this list, not the minutes: 2 means "10 min".
    static const char *const limits[] = {QT_TR_NOOP("1 min"),  QT_TR_NOOP("5 min"),  QT_TR_NOOP("10 min"),
                                         QT_TR_NOOP("15 min"), QT_TR_NOOP("20 min"), QT_TR_NOOP("30 min"),
                                         QT_TR_NOOP("45 min"), QT_TR_NOOP("60 min")};
    for (const char *text : limits)
        ui->comboBoxLimitTime->addItem(tr(text));
    // An index beyond the list selects nothing (and OK stores -1).
    ui->comboBoxLimitTime->setCurrentIndex(int(std::min<uint32_t>(m_parameters->recordingLimit, 0x7fffffff)));

    // Only the value 1 ticks a box. Another non-zero value shows as unticked, and OK then stores
    // 0.
    ui->checkBoxAdjust->setChecked(m_parameters->autoAdjustGeometry == 1);
    ui->checkBoxOptimize->setChecked(m_parameters->autoOptimize == 1);
    ui->checkBoxSound->setChecked(m_parameters->recordSound == 1);

    // Why OK refused the values, once it did.
    ui->labelRefusal->hide();

    ui->pushButtonFOLDER->setText(tr("MoviesLocation"));
    ui->pushButtonFOLDER->setEnabled(false);

    connect(ui->pushButtonOK, &QPushButton::clicked, this, &asfSettingsDialog::onOK);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &asfSettingsDialog::onCancel);
}

asfSettingsDialog::~asfSettingsDialog() = default;

// Optional: while no check is set, onOK() takes the size as entered.
void asfSettingsDialog::setSizeCheck(SizeCheck check)
{
    m_sizeCheck = std::move(check);
}

void asfSettingsDialog::onOK()
{
    // The camera's own size replaces the one set here when the geometry is adjusted.
    const uint32_t width = uint32_t(ui->spinBoxWidth->value());
    const uint32_t height = uint32_t(ui->spinBoxHeight->value());
    uint32_t nextWidth = 0, nextHeight = 0;
    // The order matters: a ticked adjust box or an empty check ends the test before the call, as
    // calling an empty std::function would throw.
    if (!ui->checkBoxAdjust->isChecked() && m_sizeCheck && !m_sizeCheck(width, height, nextWidth, nextHeight)) {
        QString text = tr("The recorder's encoder cannot record %1 x %2 pixels.").arg(width).arg(height);
        if (nextWidth != 0)
            text += QLatin1Char(' ') + tr("The nearest size it takes is %1 x %2.").arg(nextWidth).arg(nextHeight);
        ui->labelRefusal->setText(text);
        ui->labelRefusal->show();
        // Returning ahead of the first write keeps the record whole, so Cancel after a refusal
        // still leaves the old values.
        return;
    }
    *m_previewMode = ui->comboBoxRenderer->currentIndex();
    m_parameters->width = uint32_t(ui->spinBoxWidth->value());
    m_parameters->height = uint32_t(ui->spinBoxHeight->value());
    m_parameters->fps = uint32_t(ui->spinBoxFps->value());
    m_parameters->bitRate = uint32_t(ui->spinBoxBitRate->value());
    m_parameters->quality = uint32_t(ui->spinBoxQuality->value());
    m_parameters->complexity = uint32_t(ui->spinBoxComplexity->value());
    // With nothing selected, -1 is stored as 4294967295; the constructor limits that to
    // 0x7fffffff, so the next opening selects nothing again.
    m_parameters->recordingLimit = uint32_t(ui->comboBoxLimitTime->currentIndex());
    m_parameters->autoAdjustGeometry = ui->checkBoxAdjust->isChecked() ? 1 : 0;
    m_parameters->autoOptimize = ui->checkBoxOptimize->isChecked() ? 1 : 0;
    m_parameters->recordSound = ui->checkBoxSound->isChecked() ? 1 : 0;
    accept();
}

void asfSettingsDialog::onCancel()
{
    reject();
}
