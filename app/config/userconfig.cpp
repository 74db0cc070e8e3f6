#include "userconfig.h"

#include "configfiles.h"
#include "programfolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomElement>
#include <QTranslator>

UserConfig::UserConfig(SettingsContext *context, const QString &language, QObject *parent)
    : QObject(parent)
    , userSettings(language.isEmpty() ? context->language() : language)
    , m_context(context)
{
    functorMap.clear();
    shortcutGroups.clear();
    defaultShortcuts();
}

QString UserConfig::userFile(const QString &userName, const QString &suffix)
{
    return ConfigFiles::settingsFile(userName + suffix);
}

QString UserConfig::textFileHeader() const
{
    return m_headerLine.isEmpty() ? ConfigFiles::headerLine() : m_headerLine;
}

// ---- text files ---------------------------------------------------------------------------------

bool UserConfig::writeUserConfig()
{
    if (!ConfigFiles::userNameProblem(userSettings.userName).isEmpty())
        return false;
    const QStringList excluded = m_context->pluginExcludeList();
    QString text = textFileHeader() + QLatin1Char('\n');
    text += QStringLiteral("LANGUAGE=") + m_context->language() + QLatin1Char('\n');
    text += QStringLiteral("USER=") + userSettings.userName + QLatin1Char('\n');
    text += QStringLiteral("COM=") + QString::number(ConfigFiles::limitedComPort(userSettings.comPort)) + QLatin1Char('\n');
    text += QStringLiteral("COMPONENTDISCARD=") + QString::number(excluded.size()) + QLatin1Char('\n');
    for (int i = 0; i < excluded.size(); ++i) {
        const QString &entry = excluded.at(i);
        text += QStringLiteral("DISCARD%1=").arg(i) + entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1)
            + QLatin1Char('\n');
    }
    return ConfigFiles::writeFileSafely(userFile(userSettings.userName, QStringLiteral(".cfg")), text.toUtf8());
}

bool UserConfig::writeStartupConfig()
{
    const bool userWritten = writeUserConfig();
    QString text = textFileHeader() + QLatin1Char('\n');
    text += QStringLiteral("LOCALHOST=") + m_context->serverAddress() + QLatin1Char('\n');
    text += QStringLiteral("LANGUAGE=") + m_context->language() + QLatin1Char('\n');
    text += QStringLiteral("STYLE=") + userSettings.style + QLatin1Char('\n');
    text += QStringLiteral("USER=") + userSettings.userName + QLatin1Char('\n');
    text += QStringLiteral("COM=") + QString::number(ConfigFiles::limitedComPort(userSettings.comPort)) + QLatin1Char('\n');
    const bool startupWritten =
        ConfigFiles::writeFileSafely(ConfigFiles::settingsFile(QStringLiteral("maincfg.cfg")), text.toUtf8());
    return userWritten && startupWritten;
}

// ---- shortcuts ----------------------------------------------------------------------------------

void UserConfig::defaultShortcuts()
{
    shortcutGroups.insertDefaults();
}

void UserConfig::readShortcuts(const QDomElement &element)
{
    shortcutGroups.read(element);
}

void UserConfig::writeShortcuts(QDomElement &element)
{
    shortcutGroups.write(element);
}

void UserConfig::applyShortcuts()
{
    shortcutGroups.bind([this](const QString &name) { return m_context->shortcutAction(name); });
}

// ---- functors -----------------------------------------------------------------------------------

namespace {

template <typename Visit>
void forEachFunctorKey(const FunctorSources &s, Visit visit)
{
    if (s.itemNamesInv)
        for (const QStringList *list : {&s.tools, &s.mesures, &s.annotations})
            for (const QString &name : *list)
                visit(s.itemNamesInv->value(name));
    if (s.processingNamesInv)
        for (const QStringList *list : {&s.imageProcs, &s.detections})
            for (const QString &name : *list)
                visit(s.processingNamesInv->value(name));
    for (const QString &name : s.processes)
        visit(name);
}

} // namespace

void UserConfig::FunctorsReset()
{
    const FunctorSources sources = m_context->functorSources();
    functorMap.clear();
    forEachFunctorKey(sources, [this](const QString &key) { functorMap.insert(key, 1); });
}

void UserConfig::readFunctors(const QDomElement &element)
{
    const FunctorSources sources = m_context->functorSources();
    forEachFunctorKey(sources, [&](const QString &key) {
        // The tool bar offers a functor only for the value 1, so any other non-zero value means 1.
        const int value = element.attribute(key, QStringLiteral("1")).toInt(nullptr, 10);
        functorMap.insert(key, value != 0 ? 1 : 0);
    });
}

void UserConfig::writeFunctors(QDomElement &element)
{
    if (functorMap.isEmpty())
        FunctorsReset();
    for (auto it = functorMap.cbegin(); it != functorMap.cend(); ++it)
        element.setAttribute(it.key(), QString::number(it.value()));
}

// ---- plug-in translators and login ---------------------------------------------------------------

void UserConfig::loadPluginTranslators(QString language, QString userName)
{
    QStringList discard;
    if (!userName.isEmpty() && ConfigFiles::userNameProblem(userName).isEmpty())
        discard = readDiscardList(userFile(userName, QStringLiteral(".cfg")));

    const CameraPluginList *plugins = m_context->cameraPlugins(discard);
    const int count = plugins ? plugins->count() : 0;
    QStringList modules;
    for (int i = 0; i < count; ++i)
        modules += plugins->dependentModulesAt(i);

    m_pluginTranslators.clear();
    if (count == 0)
        return;

    const QString folder = ProgramFolders::path(QStringLiteral("Translations")) + QLatin1Char('/');
    for (int i = 0; i < count; ++i) {
        auto *translator = new QTranslator(this);
        const QString name = plugins->pluginNameAt(i) + QLatin1Char('_') + language;
        qDebug() << "plug-in translation" << name << "in" << folder;
        if (translator->load(name, folder)) {
            qDebug() << "plug-in translation loaded:" << name;
            QCoreApplication::installTranslator(translator);
            m_pluginTranslators.append(translator);
        } else {
            qDebug() << "plug-in translation not loaded:" << name;
            delete translator;
        }
    }
    QString last;
    for (const QString &module : std::as_const(modules)) {
        if (module == last)
            continue;
        last = module;
        auto *translator = new QTranslator(this);
        if (translator->load(module + QLatin1Char('_') + language, folder)) {
            QCoreApplication::installTranslator(translator);
            m_pluginTranslators.append(translator);
        } else {
            delete translator;
        }
    }
}

void UserConfig::slotacceptPW(QStringList &hashes)
{
    // The hand-over carries salted hashes only; they are kept as they come.
    userSettings.passwordList = hashes;
}
