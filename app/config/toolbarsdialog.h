#pragma once

#include "twolistsdialog.h"

struct UserSettings;

// Chooses the optional pages of the tool-bar dock. Apply writes the page settings; the hardness
// and colony settings, which the dialog does not offer, are written back as they were.
class toolbarsdialog : public TwoListsDialog
{
    Q_OBJECT
public:
    toolbarsdialog(QWidget *parent, UserSettings *settings);

public slots:
    void closingOK() override;
    void reset() override;
    void left() override;
    void right() override;

private:
    void fillChosen();
    qint32 *flagOf(const QString &translatedName);

    UserSettings *m_settings;
    qint32 m_libImages;
    qint32 m_multifocus;
    qint32 m_wShed;
    qint32 m_hardness;
    qint32 m_colony;
};
