#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "recordfield.h"

// The logged-in user's settings. Fields are named after the attributes under which the user's
// settings file stores them; the defaults are those of a user without files.
struct UserSettings
{
    UserSettings();
    explicit UserSettings(const QString &language);

    // The program's two-letter language for a locale name ("fr_FR", "fr"); a locale that names no
    // language ("C", "POSIX", none) means English.
    static QString languageOf(const QString &localeName);

    // Also what the scene uses when no main window hosts it.
    static QColor defaultGridColor() { return QColor(175, 175, 175, 127); }
    static QColor defaultCrossHairColor() { return QColor(255, 0, 0); }

    QString userName;
    QString langExt;
    QString docPath;
    QString imagePath;
    QString smileysPath;
    QString helpPath;
    QString userPath;
    QString lastDXFPath;
    QString ImageExt = QStringLiteral(".png");
    QString style = QStringLiteral("oxStyle");
    QString CSVchar = QStringLiteral(";");
    QColor SceneBkColor = QColor(255, 255, 255, 128);
    QColor GridColor = defaultGridColor();
    QColor DefColor = QColor(255, 0, 0);
    QColor DefLockColor = QColor(255, 0, 0);
    QColor DefUnlockColor = QColor(0, 255, 0);
    QColor CrossHairColor = defaultCrossHairColor();
    QFont defFont = QFont(QStringLiteral("Courier"), 12, QFont::Normal, false);
    QFont defFont2 = QFont(QStringLiteral("Courier"), 12, QFont::Normal, false);
    int DefaultImageDoc = 0;
    int SpeechUsage = 0;
    int DefMarkerSize = 8;
    int ModeToolEdition = 3;
    int BarLibImages = 1;
    int BarMultifocus = 1;
    int BarWShed = 0;
    int BarHardness = 0;
    int BarColony = 0;
    int dockArea = 1;      // Qt::LeftDockWidgetArea
    int videoBarArea = 4;  // Qt::TopToolBarArea
    int SecondDisplay = 2;
    int AutoActiveState = 0;
    int CrossHair = 0;
    int delOnTemplate = 1;
    int usePopUp = 0;
    int useScrollBar = 0;
    int useStatusBar = 0;
    int keyboardMode = 0;
    int reportModel = 1;
    int VWorkshop = 0;
    int ImagesInList = 512;
    int comPort = 6;
    int MaxObjects = 128;
    int mMinAreaObjects = 400;
    int SaveMode = 0;
    int popupValues[5] = {10, 100, 20, 40, 1};
    double VWorkshopMUL = 1.0;
    double MaxFormLimit = 1.05;
    double MinFormLimit = 0.95;
    double GridX = 10.0;
    double GridY = 10.0;
    int precisionNumber = 2;
    int DevExtendFlags = 75;  // JPEG quality, 25 to 90
    QStringList dirList;
    QString CALIB;
    QString VIDEO;
    QString CAMERA;
    QStringList passwordList;  // hashes handed over by the login dialog; never saved
};

// The settings stored as attributes of the "settings" element, in the order they are written.
// Colours are three attributes (the name followed by R, G and B). Fields never in the element:
// userName, comPort, keyboardMode, popupValues, passwordList; the folder list (DIRCOUNT, DIR%i) is
// written and read beside the table. Not read back: langExt, SceneBkColor, helpPath,
// ModeToolEdition, EmbeddedVideo.
const QList<RecordField<UserSettings>> &userSettingsFields();
