/*
 * Prepares the start-up settings, translators, style sheets and icon resources. The functions keep
 * no state between calls except for the resource registration, which happens once. For
 * translations the path runs from the list of folders, through a search for each file prefix, to
 * installation in the application. For styles, both public functions go through one chooser and
 * differ only in the fallback sheet they hand it.
 */
#include "startup.h"

#include "config/configfiles.h"
#include "config/translationfile.h"
#include "programfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

void readStartupFile(const QString &path, QString &language, QString &style, QString &user)
{
    // A missing or unreadable file leaves the defaults.
    static_cast<void>(readStartupConfig(path, language, style, user));
}

QStringList translationLanguages(const QString &folder)
{
    QStringList codes;
    const QStringList names = QDir(folder).entryList({QStringLiteral("Optrix*.qm")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // For "Optrix_de.qm" the underscore is at 6 and the dot at 9, so mid(7, 2) gives "de".
        // Without an underscore the index is -1 and the whole stem is taken: "Optrix.qm" gives
        // "optrix".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
        codes << name.mid(underscore + 1, dot - underscore - 1).toLower();
    }
    return codes;
}

QStringList translationFolders()
{
    QStringList folders{ProgramFolders::programPath(QStringLiteral("Translations"))};
    const QString added = ProgramFolders::path(QStringLiteral("Translations"));
    // cleanPath() evens out doubled slashes and "." or ".." parts, so two spellings of one folder
    // compare equal; it does not resolve symbolic links.
    if (QDir::cleanPath(added) != QDir::cleanPath(folders.first()))
        folders << added;
    return folders;
}

std::vector<std::unique_ptr<QTranslator>> installTranslators(const QString &language)
{
    std::vector<std::unique_ptr<QTranslator>> translators;
    if (language.isEmpty())
        return translators;
    const QStringList folders = translationFolders();
    for (const char *prefix : {"qt_", "Optrix_", "Pixelor_", "Figuron_"}) {
        const QString name = QString::fromLatin1(prefix) + language;
        // A fresh copy for each prefix, so that Qt's own folder is searched for the "qt_" file
        // alone.
        QStringList places = folders;
        if (name.startsWith(QLatin1String("qt_")))
            places << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        auto translator = std::make_unique<TranslationFile>();
        for (const QString &folder : std::as_const(places)) {
            if (translator->loadFile(name, folder)) {
                // The application does not own the translator, and destroying one uninstalls it,
                // so the caller must keep the returned vector for as long as the texts are needed.
                // After the move below, translator is null, which is why the folder loop has to
                // end there.
                QCoreApplication::installTranslator(translator.get());
                translators.push_back(std::move(translator));
                break;
            }
        }
    }
    return translators;
}

QString prependSeparator(const QString &name)
{
    return QLatin1Char('/') + name;
}

QString wrapInSeparators(const QString &name)
{
    return QLatin1Char('/') + name + QLatin1Char('/');
}

static QString fileText(const QString &path, bool *ok)
{
    // Only a null string counts as a failure. An empty, non-null text is a valid result, so it
    // gives an empty style sheet and not the fallback.
    const QString text = ConfigFiles::readText(path);
    *ok = !text.isNull();
    return text;
}

static const char statusBarRule[] = "QStatusBar::item { border: 0px solid black } ";
static const char whiteRule[] = "QWidget  { background-color: white } ";

// A background given to every widget reaches highlighted menu entries and list rows too, whose text
// the style draws in the highlighted-text colour: white on white. Highlights keep the palette's.
static const char readableHighlights[] =
    "QMenu::item:selected, QMenuBar::item:selected { background-color: palette(highlight); "
    "color: palette(highlighted-text) } "
    "QAbstractItemView { selection-background-color: palette(highlight); "
    "selection-color: palette(highlighted-text) } ";

// Four style names are settled here without touching the disk; any other name, an empty one
// included, means the file at cssPath, with the fallback when that cannot be read.
static QString styleSheetFor(const QString &style, const QString &cssPath, const QString &fallback)
{
    if (style == QLatin1String("standard") || style == QLatin1String("plastique"))
        return fallback;
    if (style == QLatin1String("lightgray"))
        return QStringLiteral("QWidget  { background-color: lightgray } ") + QLatin1String(readableHighlights);
    if (style == QLatin1String("darkgray"))
        return QStringLiteral("QWidget  { background-color: darkgray } ") + QLatin1String(readableHighlights);
    bool ok = false;
    const QString css = fileText(cssPath, &ok);
    return ok ? css : fallback;
}

QString startupStyleSheet(const QString &style, const QString &cssPath)
{
    return styleSheetFor(style, cssPath, QString::fromLatin1(statusBarRule));
}

QString windowStyleSheet(const QString &style, const QString &cssPath)
{
    return styleSheetFor(style, cssPath, QString::fromLatin1(whiteRule) + QLatin1String(readableHighlights));
}

QString widgetStyleName()
{
    // The old "plastique" look is gone from Qt 6; Fusion is its nearest relative.
    return QStringLiteral("Fusion");
}

QString styleSheetPath()
{
    return ProgramFolders::path(QStringLiteral("OxStyle.css"));
}

// Q_INIT_RESOURCE declares a function of the global namespace, so it has to stand in a function
// outside any namespace.
static void registerShellResources()
{
    Q_INIT_RESOURCE(shell);
}

void initShellResources()
{
    // The comma expression gives the void call a value, so it can initialise a static. The
    // language runs that initialisation once, and later calls do nothing.
    static const bool once = (registerShellResources(), true);
    Q_UNUSED(once);
}
