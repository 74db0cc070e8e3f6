/*
 * Builds a settings record with defaults for one language and describes, in one shared table, how
 * its members travel to and from named attributes. The constructors fill in the user name,
 * language and folders. The table pairs an attribute name and a kind with a getter and, where a
 * stored value may come back, a setter. Its entries hold member pointers rather than a record, so
 * the same table serves any UserSettings passed to them.
 */
#include "usersettings.h"

#include "programfolders.h"
#include "userfolders.h"

#include <QDir>
#include <QLocale>

UserSettings::UserSettings()
    : UserSettings(languageOf(QLocale::system().name()))
{
}

QString UserSettings::languageOf(const QString &localeName)
{
    // Encoding and modifier are cut off first, so "de_DE.UTF-8@euro" becomes "de_DE" and then
    // "de".
    const QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QString code = name.left(2).toLower();
    const bool letters = code.size() == 2 && code.at(0).isLetter() && code.at(1).isLetter();
    // "C" and an empty name fail the two-letter test. "POSIX" would pass it as "po", so it is
    // matched by its whole name; all three give "en".
    if (!letters || name == QLatin1String("POSIX"))
        return QStringLiteral("en");
    return code;
}

// The language is used as given, without going through languageOf, and ends up in both langExt and
// the help folder's name: "en" gives "HelpDOC_en".
UserSettings::UserSettings(const QString &language)
    : userName(UserFolders::userName())
    , langExt(language)
{
    docPath = QDir::toNativeSeparators(UserFolders::programDocumentsFolder(QStringLiteral("Optrix")));
    imagePath = QDir::toNativeSeparators(UserFolders::programPicturesFolder(QStringLiteral("Optrix")));
    smileysPath = QDir::toNativeSeparators(ProgramFolders::path(QStringLiteral("Smileys")));
    helpPath = QDir::toNativeSeparators(ProgramFolders::path(QStringLiteral("HelpDOC_") + language));
}

namespace {

using Field = RecordField<UserSettings>;

// For values that are saved but not loaded back: langExt and helpPath, for instance, keep what the
// constructor chose for the current language. The kind is passed by hand and must suit the
// member's type.
template <class T>
Field written(const char *name, Field::Kind kind, T UserSettings::*member)
{
    Field f = memberField(QLatin1String(name), kind, member);
    f.set = nullptr;
    return f;
}

// Colours are read opaque, except the grid's, which keeps its transparency.
Field colour(const char *name, QColor UserSettings::*member, int alpha)
{
    Field f = memberField(QLatin1String(name), Field::Colour, member);
    // Whatever alpha the incoming colour has is replaced, so GridColor always ends at 127 and the
    // others at 255.
    f.set = [member, alpha](UserSettings &s, const QVariant &v) {
        QColor c = v.value<QColor>();
        c.setAlpha(alpha);
        s.*member = c;
    };
    return f;
}

// Stored negated: the window toggles the status bar once after loading, which restores them.
Field negated(const char *name, int UserSettings::*member)
{
    Field f = memberField(QLatin1String(name), Field::Integer, member);
    // Only the setter is replaced. A stored 0 loads as 1 and any other number as 0, so saving
    // before the window's toggle would write the flipped value.
    f.set = [member](UserSettings &s, const QVariant &v) { s.*member = v.toInt() == 0 ? 1 : 0; };
    return f;
}

QList<Field> makeFields()
{
    Field sceneColour;
    sceneColour.attribute = QStringLiteral("SceneBkColor");
    sceneColour.kind = Field::Text;
    // Written as an unsigned decimal number with the alpha byte full: black becomes "4278190080".
    sceneColour.get = [](const UserSettings &s) { return QVariant(QString::number(quint32(s.SceneBkColor.rgb()))); };
    Field embeddedVideo;
    embeddedVideo.attribute = QStringLiteral("EmbeddedVideo");
    embeddedVideo.kind = Field::Text;
    // A constant that ignores the record; no member stands behind this attribute.
    embeddedVideo.get = [](const UserSettings &) { return QVariant(QStringLiteral("1")); };

    // These helpers tie each kind to its member type, so a mismatched pair does not compile.
    const auto text = [](const char *name, QString UserSettings::*m) { return memberField(QLatin1String(name), Field::Text, m); };
    const auto integer = [](const char *name, int UserSettings::*m) { return memberField(QLatin1String(name), Field::Integer, m); };
    const auto real = [](const char *name, double UserSettings::*m) { return memberField(QLatin1String(name), Field::Real, m); };
    const auto font = [](const char *name, QFont UserSettings::*m) { return memberField(QLatin1String(name), Field::Font, m); };

    using S = UserSettings;
    // The strings are the stored names, separate from the members: renaming a member is harmless,
    // but changing a string loses the value in existing files. userName has no entry, so it is not
    // stored through this table.
    return {
        integer("dockArea", &S::dockArea),
        integer("videoBarArea", &S::videoBarArea),
        written("langExt", Field::Text, &S::langExt),
        sceneColour,
        colour("GridColor", &S::GridColor, 127),
        colour("DefColor", &S::DefColor, 255),
        colour("DefLockColor", &S::DefLockColor, 255),
        colour("DefUnlockColor", &S::DefUnlockColor, 255),
        colour("CrossHairColor", &S::CrossHairColor, 255),
        integer("DefMarkerSize", &S::DefMarkerSize),
        written("ModeToolEdition", Field::Integer, &S::ModeToolEdition),
        integer("SpeechUsage", &S::SpeechUsage),
        text("ImageExt", &S::ImageExt),
        integer("DefaultImageDoc", &S::DefaultImageDoc),
        text("CSVchar", &S::CSVchar),
        text("style", &S::style),
        font("defFont", &S::defFont),
        font("defFont2", &S::defFont2),
        text("docPath", &S::docPath),
        text("imagePath", &S::imagePath),
        text("smileysPath", &S::smileysPath),
        written("helpPath", Field::Text, &S::helpPath),
        text("userPath", &S::userPath),
        text("lastDXFPath", &S::lastDXFPath),
        embeddedVideo,
        integer("BarLibImages", &S::BarLibImages),
        integer("BarMultifocus", &S::BarMultifocus),
        integer("BarWShed", &S::BarWShed),
        integer("BarHardness", &S::BarHardness),
        integer("BarColony", &S::BarColony),
        integer("SecondDisplay", &S::SecondDisplay),
        integer("AutoActiveState", &S::AutoActiveState),
        integer("CrossHair", &S::CrossHair),
        integer("usePopUp", &S::usePopUp),
        real("MaxFormLimit", &S::MaxFormLimit),
        real("MinFormLimit", &S::MinFormLimit),
        integer("VWorkshop", &S::VWorkshop),
        real("VWorkshopMUL", &S::VWorkshopMUL),
        integer("delOnTemplate", &S::delOnTemplate),
        negated("useScrollBar", &S::useScrollBar),
        negated("useStatusBar", &S::useStatusBar),
        integer("reportModel", &S::reportModel),
        integer("precisionNumber", &S::precisionNumber),
        integer("DevExtendFlags", &S::DevExtendFlags),
        integer("ImagesInList", &S::ImagesInList),
        integer("SaveMode", &S::SaveMode),
        integer("MaxObjects", &S::MaxObjects),
        integer("mMinAreaObjects", &S::mMinAreaObjects),
        real("GridX", &S::GridX),
        real("GridY", &S::GridY),
        text("CALIB", &S::CALIB),
        text("VIDEO", &S::VIDEO),
        text("CAMERA", &S::CAMERA),
    };
}

} // namespace

const QList<RecordField<UserSettings>> &userSettingsFields()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<Field> fields = makeFields();
    return fields;
}
