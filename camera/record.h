#pragma once

#include "ui_record.h"

#include <QDialog>

class GrabdexCamera;
class QIntValidator;

// The recording settings of the camera window: duration, size limit, profile, bandwidth, key-frame
// distance and rate. Opening it resets the encoder settings to the defaults of the current frame
// size and rate; OK stores them in the window's recorder, which arms the recording. While the
// acquisition runs, or while the bandwidth is not a number in range, OK is disabled.
class record : public QDialog, public Ui_DialogRecord
{
    Q_OBJECT
public:
    // The dialog has no parent; the window outlives it.
    record(QWidget *parent, GrabdexCamera *window);

private slots:
    void onOK();
    void onCANCEL();
    void onRESET();
    void onCodecChanged(int index);
    void onStateChanged(int state);
    void fillValues();

private:
    void applyDefaults();
    void updateOk();

    GrabdexCamera *m_window;
    QIntValidator *m_bandwidthValidator = nullptr;
};
