#include "startup.h"

#include "config/configfiles.h"
#include "programfolders.h"

#include <QDir>
#include <QFile>

void readStartupFile(const QString &path, QString &language, QString &style, QString &user)
{
    readStartupConfig(path, language, style, user);
}

QStringList translationLanguages(const QString &folder)
{
    QStringList codes;
    const QStringList names = QDir(folder).entryList({QStringLiteral("Optrix*.qm")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
        codes << name.mid(underscore + 1, dot - underscore - 1).toLower();
    }
    return codes;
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
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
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

static void registerShellResources()
{
    Q_INIT_RESOURCE(shell);
}

void initShellResources()
{
    static const bool once = (registerShellResources(), true);
    Q_UNUSED(once);
}
