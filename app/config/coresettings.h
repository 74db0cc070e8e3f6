#pragma once

#include "ui_coresettings.h"

#include "system/systemfigures.h"

#include <QColor>
#include <QDialog>

struct UserSettings;

// Edits the common part of a user's settings; APPLY writes every control back at once, Escape
// writes nothing. Without a record the dialog only shows the memory figures. The application
// mode (3 and above: administrator) and the figures come from the caller, so nothing here reads
// the main window.
class coreSettings : public QDialog, public Ui::CoreAPPSettings
{
    Q_OBJECT
public:
    coreSettings(QWidget *owner, UserSettings *settings, int applicationMode, const SystemFigures &figures);

public slots:
    void closingOK();
    void docPath();
    void imagePath();
    void smileysPath();
    void DefaultColorChanged(QColor color);
    void GridColorChanged(QColor color);
    void LockColorChanged(QColor color);
    void UnlockColorChanged(QColor color);
    void CrossHairColorChanged(QColor color);
    void reportHeader();

private:
    void showFigures(const SystemFigures &figures);
    // Asks for a folder starting from the record's one; a chosen folder goes into the edit.
    void chooseFolder(QLineEdit *edit, const QString &title, QString UserSettings::*start, bool native);

    UserSettings *m_settings;
    QColor m_defaultColor;
    QColor m_gridColor;
    QColor m_lockColor;
    QColor m_unlockColor;
    QColor m_crossHairColor;
};
