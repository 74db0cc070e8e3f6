#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// User profiles for LibreOffice run headless by the tests that read our files back with it.
//
// A start whose profile records no earlier run of the installed release first runs its graphics
// self-test: about 8 s on one core, against about 1 s for a conversion. Headless, nothing ever
// records the release, so every start paid it. A profile prepared here records the installed
// release, as an interactive first start does, and the self-test is left out; the conversion
// itself is the same. One profile serves every conversion of a test program that runs one at a
// time; conversions that run side by side each need a profile of their own.

// The release of the LibreOffice that soffice starts ("7.4"), read from its configuration
// beside the program; empty when it cannot be found.
inline QString officeRelease()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    const QString program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).absolutePath();
    QFile main(program + QStringLiteral("/../share/registry/main.xcd"));
    if (!main.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression release(
        QStringLiteral("<prop oor:name=\"ooSetupVersion\">\\s*<value>([0-9.]+)</value>"));
    return release.match(QString::fromUtf8(main.readAll())).captured(1);
}

// Makes folder a user profile that records the installed release, and returns the argument that
// has soffice use it. When the release cannot be found the profile is left for soffice to make:
// slower, with the same result.
inline QString prepareOfficeProfile(const QString& folder)
{
    static const QString release = officeRelease();
    const QString argument = QStringLiteral("-env:UserInstallation=file://") + folder;
    if (release.isEmpty() || !QDir().mkpath(folder + QStringLiteral("/user")))
        return argument;
    QFile settings(folder + QStringLiteral("/user/registrymodifications.xcu"));
    if (settings.exists() || !settings.open(QIODevice::WriteOnly))
        return argument;
    settings.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                                  "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                                  "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                                  "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\">"
                                  "<value>%1</value></prop></item>\n"
                                  "</oor:items>\n")
                       .arg(release)
                       .toUtf8());
    return argument;
}

// The argument for the profile this test program's conversions share, made on first use and
// removed when the program ends.
inline QString sharedOfficeProfile()
{
    static QTemporaryDir folder;
    static const QString argument = prepareOfficeProfile(folder.path() + QStringLiteral("/profile"));
    return argument;
}
