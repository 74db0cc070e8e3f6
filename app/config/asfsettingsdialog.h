#pragma once

#include "grabdexasf.h"

#include <QDialog>

#include <memory>

namespace Ui {
class asfSettingsDialog;
}

// Edits the recorder's settings record and its preview mode in place; only OK writes them.
// The values take effect at the recorder's next recording.
class asfSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    asfSettingsDialog(QWidget *parent, _ASF_PARAMETERS_ *parameters, int *previewMode);
    ~asfSettingsDialog() override;

public Q_SLOTS:
    void onOK();
    void onCancel();

private:
    _ASF_PARAMETERS_ *m_parameters;
    int *m_previewMode;
    std::unique_ptr<Ui::asfSettingsDialog> ui;
};
