#pragma once

#include "grabdexasf.h"

#include <QDialog>

#include <functional>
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

    // Whether the recorder records pictures of a size; when not, the nearest larger size it
    // takes (0 x 0 when none is near). Set: OK refuses a size it does not take, unless the
    // camera's own size is to be used, and says why in the dialog.
    using SizeCheck = std::function<bool(uint32_t width, uint32_t height, uint32_t &nextWidth, uint32_t &nextHeight)>;
    void setSizeCheck(SizeCheck check);

public Q_SLOTS:
    void onOK();
    void onCancel();

private:
    _ASF_PARAMETERS_ *m_parameters;
    int *m_previewMode;
    SizeCheck m_sizeCheck;
    std::unique_ptr<Ui::asfSettingsDialog> ui;
};
