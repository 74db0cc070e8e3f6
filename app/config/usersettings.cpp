#include "usersettings.h"

#include "programfolders.h"
#include "userfolders.h"

#include <QDir>
#include <QLocale>

UserSettings::UserSettings()
    : UserSettings(QLocale::system().name().left(2))
{
}

UserSettings::UserSettings(const QString &language)
    : userName(UserFolders::userName())
    , langExt(language)
{
    docPath = QDir::toNativeSeparators(UserFolders::documentsFolder(QStringLiteral("Optrix")));
    imagePath = QDir::toNativeSeparators(UserFolders::picturesFolder(QStringLiteral("Optrix")));
    smileysPath = QDir::toNativeSeparators(ProgramFolders::path(QStringLiteral("Smileys")));
    helpPath = QDir::toNativeSeparators(ProgramFolders::path(QStringLiteral("HelpDOC_") + language));
}
