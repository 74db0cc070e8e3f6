/*
 * Shows the recorder's settings in a dialog and writes them back on OK. The window's recorder
 * holds the state: applyDefaults changes its encoder settings, fillValues copies them to the
 * fields, and onOK copies the fields back. Reset repeats the first two steps. The dialog reads the
 * window's private members, so the window and its recorder must exist while it is open.
 */
#include "record.h"

#include "camerarecorder.h"
#include "grabdexcamera.h"
#include "qtcallbackimpl.h"

#include <QIntValidator>

record::record(QWidget *, GrabdexCamera *window) : QDialog(nullptr, Qt::WindowFlags()), m_window(window)
{
    setupUi(this);
    Qt::WindowFlags flags = windowFlags();
    flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint);
    setWindowFlags(flags | Qt::CustomizeWindowHint);
    setModal(false);

    applyDefaults();

    // Ranges and list entries must be in place before fillValues, because a spin box clamps a
    // value to its range and a combo box cannot select an entry it lacks. The longest duration is
    // 1:59:59.
    spinBoxHOURS->setRange(0, 1);
    spinBoxMINUTES->setRange(0, 59);
    spinBoxSECONDS->setRange(0, 59);
    spinBoxFILESIZE->setRange(1, 16384);
    spinBoxGOPSIZE->setRange(1, 512);
    spinBoxFPS->setRange(1, 60);
    comboBoxCODEC->addItem(QStringLiteral("H264"), 0);
    comboBoxCODEC->addItem(QStringLiteral("WMV3"), 1);
    comboBoxPROFILE->addItem(QStringLiteral("H264VProfile_Base"), 66);
    comboBoxPROFILE->addItem(QStringLiteral("H264VProfile_Main"), 77);
    comboBoxPROFILE->addItem(QStringLiteral("H264VProfile_High"), 100);

    m_bandwidthValidator = new QIntValidator(1, 40000, this);
    lineEditBANDWIDTH->setValidator(m_bandwidthValidator);
    fillValues();

    connect(pushButtonRESET, &QPushButton::clicked, this, &record::onRESET);
    connect(pushButtonCANCEL, &QPushButton::clicked, this, &record::onCANCEL);
    connect(pushButtonOK, &QPushButton::clicked, this, &record::onOK);
    connect(checkBoxFILESIZE, &QCheckBox::stateChanged, this, &record::onStateChanged);
    // An empty or out-of-range bandwidth would record at rate 0.
    connect(lineEditBANDWIDTH, &QLineEdit::textChanged, this, &record::updateOk);
    comboBoxCODEC->setEnabled(false);
    spinBoxFILESIZE->setEnabled(false);
    // The text was filled in before textChanged was connected, so the button's first state has to
    // be set here.
    updateOk();
}

// Writes straight into the recorder, not the fields, so the defaults stay there even after Cancel.
// fillValues must follow to show them.
void record::applyDefaults()
{
    const QSize size = m_window->heldFrameSize();
    CameraRecorder::setDefaults(m_window->m_recorder->params, size.width(), size.height(), m_window->expectedFps());
}

void record::updateOk()
{
    pushButtonOK->setEnabled(m_window->m_state != 1 && lineEditBANDWIDTH->hasAcceptableInput());
}

void record::fillValues()
{
    const CameraRecorder &r = *m_window->m_recorder;
    spinBoxFILESIZE->setValue(r.sizeLimitMB);
    // The duration the recording will last: an empty one (never set) shows as one minute, which
    // OK then keeps.
    const bool none = r.hours == 0 && r.minutes == 0 && r.seconds == 0;
    spinBoxHOURS->setValue(r.hours);
    spinBoxMINUTES->setValue(none ? 1 : r.minutes);
    spinBoxSECONDS->setValue(r.seconds);
    spinBoxGOPSIZE->setValue(int(r.params.gopSize));
    spinBoxFPS->setValue(r.params.fps);
    // The field holds thousands and the recorder units: a rate of 8000000 shows as 8000, and onOK
    // multiplies it by 1000 again.
    lineEditBANDWIDTH->setText(QString::number(r.params.bitRate / 1000));
    // These indexes follow the order in which the constructor adds the profiles; a value other
    // than 66 or 77 shows as High.
    comboBoxPROFILE->setCurrentIndex(r.params.profile == 66 ? 0 : r.params.profile == 77 ? 1 : 2);
    comboBoxCODEC->setCurrentIndex(r.codec);
    comboBoxPROFILE->setEnabled(r.codec == CameraRecorder::kH264);
    spinBoxGOPSIZE->setEnabled(r.codec == CameraRecorder::kH264);
}

void record::onOK()
{
    CameraRecorder &r = *m_window->m_recorder;
    // The limit acts in the frame callback ahead of both recorder and window, so it also thins the
    // live picture, not just the movie.
    m_window->m_callback->setFpsLimit(spinBoxFPS->value());
    r.params.fps = spinBoxFPS->value();
    r.params.gopSize = quint32(spinBoxGOPSIZE->value());
    r.params.profile = comboBoxPROFILE->currentData().toUInt();
    r.params.bitRate = lineEditBANDWIDTH->text().toULongLong() * 1000;
    r.hours = spinBoxHOURS->value();
    r.minutes = spinBoxMINUTES->value();
    r.seconds = spinBoxSECONDS->value();
    r.sizeLimitMB = spinBoxFILESIZE->value();
    r.sizeLimitOn = checkBoxFILESIZE->isChecked() ? 1 : 0;
    accept();
}

void record::onCANCEL() { reject(); }

void record::onRESET()
{
    applyDefaults();
    fillValues();
}

void record::onCodecChanged(int index)
{
    CameraRecorder &r = *m_window->m_recorder;
    if (index == r.codec)
        return;
    r.codec = index;
    fillValues();
}

void record::onStateChanged(int state) { spinBoxFILESIZE->setEnabled(state == Qt::Checked); }
