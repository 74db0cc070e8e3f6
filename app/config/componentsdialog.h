#pragma once

#include "twolistsdialog.h"

class CameraPluginList;

// Chooses the camera plug-ins skipped at the next start: left the discarded, right the detected.
// Apply replaces the loader's exclude list with the left list's file names.
class componentsdialog : public TwoListsDialog
{
    Q_OBJECT
public:
    componentsdialog(QWidget *parent, CameraPluginList *plugins);

public slots:
    void closingOK() override;
    void reset() override;
    void left() override;
    void right() override;

private:
    CameraPluginList *m_plugins;
};
