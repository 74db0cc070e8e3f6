/*
 * Shows modal dialogs for a device's controls and for its capture format, then applies the
 * operator's choice to the engine. Both functions fill their widgets from the current state, pass
 * the dialog to one shared, replaceable runner, and write back only after acceptance and only what
 * differs. Replacing the runner lets a caller answer the dialogs in code instead of showing them.
 * The Grabdex members at the end simply forward to the CDSUtils functions.
 */
#include "dsutils.h"
#include "grabdex.h"

#include "capture/capturedevice.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QString>
#include <QVBoxLayout>

#include <linux/videodev2.h>

namespace {

// A function-local static is built on first use, so it does not depend on the initialisation order
// of other globals. The reference it returns lets setDialogRunner replace the stored function.
std::function<int(QDialog &)> &dialogRunner()
{
    static std::function<int(QDialog &)> runner = [](QDialog &dialog) { return dialog.exec(); };
    return runner;
}

QDialogButtonBox *addButtons(QDialog &dialog, QVBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace

void CDSUtils::setDialogRunner(std::function<int(QDialog &)> runner)
{
    // An empty function brings back the default that calls exec(), so the stored runner can be
    // called without a check.
    dialogRunner() = runner ? std::move(runner) : [](QDialog &dialog) { return dialog.exec(); };
}

HRESULT CDSUtils::DisplayFilterProperties(QWidget *owner, Grabdex *grabber)
{
    auto *device = grabber ? static_cast<CaptureDevice *>(grabber->getVideoCaptureRef()) : nullptr;
    if (!device)
        return E_POINTER;
    QDialog dialog(owner);
    dialog.setObjectName("cameraControlsDialog");
    dialog.setWindowTitle(QString::fromStdString(device->name()));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    // Keeps a copy of each control as it was when the dialog opened, the baseline for finding what
    // the operator changed.
    std::vector<std::pair<CaptureControl, QSpinBox *>> boxes;
    for (const CaptureControl &c : device->controls()) {
        auto *box = new QSpinBox(&dialog);
        // The decimal control id serves as object name, so a dialog runner can find a box by its
        // id.
        box->setObjectName(QString::number(c.id));
        box->setRange(c.minimum, c.maximum);
        // A step of 0 would leave the arrows of the box without effect, so it is raised to 1.
        box->setSingleStep(std::max(1, c.step));
        box->setValue(c.value);
        form->addRow(QString::fromStdString(c.name), box);
        boxes.emplace_back(c, box);
    }
    addButtons(dialog, layout);
    // Cancelling counts as success: the caller gets S_OK and nothing is written.
    if (dialogRunner()(dialog) != QDialog::Accepted)
        return S_OK;
    HRESULT hr = S_OK;
    // Unchanged controls are not written. A refused write does not end the loop; the others are
    // still tried and the result becomes E_FAIL.
    for (const auto &[control, box] : boxes)
        if (box->value() != control.value && !device->setControl(control.id, box->value()))
            hr = E_FAIL;
    grabber->UpdateInitProcs();
    return hr;
}

HRESULT CDSUtils::DisplayPinProperties(QWidget *owner, Grabdex *grabber)
{
    if (!grabber || !grabber->getVideoCaptureRef())
        return E_POINTER;
    QDialog dialog(owner);
    dialog.setObjectName("captureFormatDialog");
    dialog.setWindowTitle(QObject::tr("Capture format"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *formats = new QComboBox(&dialog);
    formats->setObjectName("formats");
    for (int i = 0; i < grabber->getNumFormats(); ++i) {
        unsigned short name[256];
        if (grabber->getFormatName(i, name, 256))
            formats->addItem(QString::fromUtf16(reinterpret_cast<const char16_t *>(name)));
    }
    int current = 0;
    GUID type = GUID_NULL;
    if (grabber->getCurrentFormat(current, type) >= 0)
        formats->setCurrentIndex(current);
    layout->addWidget(formats);
    addButtons(dialog, layout);
    if (dialogRunner()(dialog) != QDialog::Accepted || formats->currentIndex() == current)
        return S_OK;
    // Read before the format changes, so that Run is called afterwards only for a graph that was
    // running, and also when setFormat failed.
    const bool wasRunning = grabber->IsGraphRunning();
    HRESULT hr = grabber->setFormat(nullptr, formats->currentIndex());
    if (wasRunning)
        grabber->Run();
    return hr;
}

HRESULT Grabdex::DisplayPinProperties(QWidget *owner) { return CDSUtils::DisplayPinProperties(owner, this); }
HRESULT Grabdex::DisplayFilterProperties(QWidget *owner) { return CDSUtils::DisplayFilterProperties(owner, this); }
