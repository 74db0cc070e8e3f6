#include "usersettings.h"

#include "programfolders.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

static QString systemUserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

UserSettings::UserSettings()
    : UserSettings(QLocale::system().name().left(2))
{
}

UserSettings::UserSettings(const QString &language)
    : userName(systemUserName())
    , langExt(language)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    docPath = QDir::toNativeSeparators(documents + QStringLiteral("/Optrix"));
    imagePath = QDir::toNativeSeparators(pictures + QStringLiteral("/Optrix"));
    smileysPath = QDir::toNativeSeparators(ProgramFolders::path(QStringLiteral("Smileys")));
    helpPath = QDir::toNativeSeparators(ProgramFolders::path(QStringLiteral("HelpDOC_") + language));
}
