#include "userconfig.h"

#include "framework/commonparams.h"
#include "configfiles.h"
#include "guardedxml.h"
#include "ioqdom.h"
#include "programfolders.h"
#include "regularfile.h"
#include "safesave.h"
#include "translationfile.h"
#include "variantcodec.h"

#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTranslator>

#include <functional>
#include <utility>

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
    return writeTextFile(userFile(userSettings.userName, QStringLiteral(".cfg")), text);
}

bool UserConfig::writeTextFile(const QString &path, const QString &text)
{
    if (m_heldFiles.contains(path))
        return false;
    if (SafeSave::writeFile(path, text.toUtf8()))
        return true;
    m_unsaved << path;
    return false;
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
    const bool startupWritten = writeTextFile(ConfigFiles::settingsFile(QStringLiteral("maincfg.cfg")), text);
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

    // The shipped translations lie in the program folder; one the operator added for a plug-in
    // that ships none may lie in the data root's.
    const QString shipped = ProgramFolders::programPath(QStringLiteral("Translations")) + QLatin1Char('/');
    const QString added = ProgramFolders::path(QStringLiteral("Translations")) + QLatin1Char('/');
    const auto load = [&](TranslationFile *translator, const QString &name) {
        return translator->loadFile(name, shipped) || (added != shipped && translator->loadFile(name, added));
    };
    for (int i = 0; i < count; ++i) {
        auto *translator = new TranslationFile(this);
        const QString name = plugins->pluginNameAt(i) + QLatin1Char('_') + language;
        qDebug() << "plug-in translation" << name << "in" << shipped << "or" << added;
        if (load(translator, name)) {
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
        auto *translator = new TranslationFile(this);
        if (load(translator, module + QLatin1Char('_') + language)) {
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

// ---- the user's settings element ----------------------------------------------------------------

namespace {

bool isNameStart(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// An XML name without a namespace prefix; any other attribute name makes the file unreadable.
bool isAttributeName(const QString &name)
{
    const QList<uint> chars = name.toUcs4();
    if (chars.isEmpty() || !isNameStart(chars.first()))
        return false;
    for (const char32_t c : chars) {
        const bool ok = isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
            || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
        if (!ok)
            return false;
    }
    return true;
}

using SettingsField = RecordField<UserSettings>;

QString number(int value);
QString number(double value);

void writeField(QDomElement &e, const SettingsField &f, const UserSettings &s)
{
    const QVariant value = f.get(s);
    switch (f.kind) {
    case SettingsField::Integer:
        e.setAttribute(f.attribute, number(value.toInt()));
        break;
    case SettingsField::Real:
        e.setAttribute(f.attribute, number(value.toDouble()));
        break;
    case SettingsField::Colour: {
        // Stored files write colours without alpha.
        const QColor c = value.value<QColor>();
        e.setAttribute(f.attribute + QLatin1Char('R'), number(c.red()));
        e.setAttribute(f.attribute + QLatin1Char('G'), number(c.green()));
        e.setAttribute(f.attribute + QLatin1Char('B'), number(c.blue()));
        break;
    }
    case SettingsField::Font:
        e.setAttribute(f.attribute, variantToString(value));
        break;
    case SettingsField::Text:
        e.setAttribute(f.attribute, value.toString());
        break;
    }
}

// An absent attribute leaves the field as it was.
void readField(const QDomElement &e, const SettingsField &f, UserSettings &s)
{
    if (f.kind == SettingsField::Colour) {
        const QColor old = f.get(s).value<QColor>();
        int rgb[3] = {old.red(), old.green(), old.blue()};
        const char components[3] = {'R', 'G', 'B'};
        for (int i = 0; i < 3; ++i) {
            const QString name = f.attribute + QLatin1Char(components[i]);
            if (e.hasAttribute(name))
                rgb[i] = qBound(0, e.attribute(name).toInt(nullptr, 10), 255);
        }
        f.set(s, QColor(rgb[0], rgb[1], rgb[2]));
        return;
    }
    if (!e.hasAttribute(f.attribute))
        return;
    const QString text = e.attribute(f.attribute);
    switch (f.kind) {
    case SettingsField::Integer:
        f.set(s, text.toInt(nullptr, 10));
        break;
    case SettingsField::Real:
        f.set(s, text.toDouble());
        break;
    case SettingsField::Font: {
        bool ok = false;
        const QVariant value = stringToVariant(text, QMetaType::QFont, &ok);
        f.set(s, value.isValid() ? value.value<QFont>() : QFont());
        break;
    }
    default:
        f.set(s, text);
        break;
    }
}

QString number(int value)
{
    return variantToString(QVariant(value));
}

QString number(double value)
{
    return variantToString(QVariant(value));
}

} // namespace

bool UserConfig::writeSettings(QDomElement &e)
{
    UserSettings &s = userSettings;
    // What the running program uses now, not what the record held at loading.
    UserSettings current = s;
    current.CSVchar = m_context->currentCSVchar();
    current.defFont = m_context->labelFont();
    current.defFont2 = m_context->markerFont();
    current.CALIB = m_context->calibrationName();
    for (const SettingsField &f : userSettingsFields())
        writeField(e, f, current);
    const QStringList recent = m_context->recentFiles();
    for (int i = 0; i < recent.size(); ++i)
        e.setAttribute(QStringLiteral("FILE%1").arg(i), recent.at(i));
    if (const QStringList *folders = m_context->imageLibraryFolders())
        s.dirList = *folders;
    e.setAttribute(QStringLiteral("DIRCOUNT"), number(int(s.dirList.size())));
    for (int i = 0; i < s.dirList.size(); ++i)
        e.setAttribute(QStringLiteral("DIR%1").arg(i), s.dirList.at(i));
    // Shared item parameters, for information. A key that is no XML name would make the whole
    // file unreadable, and one that is already a setting's name would overwrite that setting.
    const CommonParamsMap *params = getCommonParamsRef();
    for (auto it = params->cbegin(); it != params->cend(); ++it) {
        if (!isAttributeName(it.key()) || e.hasAttribute(it.key()))
            continue;
        e.setAttribute(it.key(), variantToString(it.value()));
    }
    return true;
}

bool UserConfig::readSettings(const QDomElement &element)
{
    UserSettings &s = userSettings;
    for (const SettingsField &f : userSettingsFields())
        if (f.isRead())
            readField(element, f, s);
    s.DevExtendFlags = qBound(25, s.DevExtendFlags, 90);
    for (int i = 0; i < 5; ++i) {
        const QString file = element.attribute(QStringLiteral("FILE%1").arg(i));
        if (!file.isEmpty())
            m_context->appendRecentFile(file);
    }
    const int count = element.hasAttribute(QStringLiteral("DIRCOUNT"))
        ? qMin(element.attribute(QStringLiteral("DIRCOUNT")).toInt(nullptr, 10), int(element.attributes().count()))
        : 0;
    for (int i = 0; i < count; ++i) {
        const QString dir = element.attribute(QStringLiteral("DIR%1").arg(i));
        if (!dir.isEmpty())
            s.dirList.append(dir);
    }
    return true;
}

// ---- the four per-user XML files ----------------------------------------------------------------

namespace {

// Characters XML 1.0 admits: tab, line feed, carriage return and everything from the blank on,
// less the surrogates and U+FFFE, U+FFFF.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// XML 1.0 cannot hold the other control characters at all, not even as character references, so
// they are dropped: a value the file cannot carry must not cost the whole file. Tab, line feed
// and carriage return stay (the writer escapes them in attributes). A lone surrogate is dropped.
QString xmlSafe(const QString &text)
{
    QString out;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate() && isXmlChar(c.unicode())) {
            out += c;
        } else {
            changed = true;
        }
    }
    return changed ? out : text;
}

// A file written before control characters were dropped may hold one raw in an attribute value,
// which makes the whole document unreadable. Each such byte, and each character reference to a
// character XML cannot hold, is replaced by a marker that occurs nowhere else in the file, so the
// file parses and the values holding the marker can be left out one by one. Empty when there was
// nothing to replace or no marker is free.
QByteArray markIllegalCharacters(const QByteArray &bytes, QString &marker)
{
    marker.clear();
    for (char16_t c = 0xE000; c <= 0xF8FF && marker.isEmpty(); ++c) {
        const QString candidate(QChar{c});
        if (!bytes.contains(candidate.toUtf8()))
            marker = candidate;
    }
    if (marker.isEmpty())
        return {};
    const QByteArray mark = marker.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    bool replaced = false;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (u < 0x20 && !isXmlChar(u)) {
            out += mark;
            replaced = true;
        } else {
            out += b;
        }
    }
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9A-Fa-f]{1,8}|[0-9]{1,10});"));
    QString text = QString::fromUtf8(out);
    QString result;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString digits = m.captured(1);
        bool ok = false;
        const qulonglong code =
            digits.startsWith(QLatin1Char('x')) ? digits.mid(1).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
        if (ok && code <= 0x10FFFF && isXmlChar(char32_t(code)))
            continue;
        result += QStringView(text).mid(last, m.capturedStart() - last);
        result += marker;
        last = m.capturedEnd();
        replaced = true;
    }
    if (!replaced)
        return {};
    result += QStringView(text).mid(last);
    return result.toUtf8();
}

enum class UserFileState { Missing, Read, Damaged, Unopenable };

// Hands the settings element of a file to the reader. A damaged file, or one of another program,
// is passed over whole and said to be damaged, except for values holding characters XML cannot
// carry: only those are left out. A file that is there but cannot be opened (no permission,
// another account's, a folder) is no missing file: why goes to `why`.
UserFileState readUserFile(const QString &path, const std::function<void(const QDomElement &)> &reader,
                           QString *why)
{
    if (!QFileInfo::exists(path))
        return UserFileState::Missing;
    QFile file;
    if (!RegularFile::openForReading(file, path, why))
        return UserFileState::Unopenable;
    QByteArray bytes;
    QDomDocument doc;
    QString error;
    QString marker;
    if (!GuardedXml::readAll(&file, GuardedXml::userSettingsBytes, &bytes, &error)) {
        qDebug() << "settings file ignored:" << path << error;
        return UserFileState::Damaged;
    }
    if (!GuardedXml::setContent(&doc, bytes, GuardedXml::userSettingsBytes, &error)) {
        const QByteArray marked = markIllegalCharacters(bytes, marker);
        // The file itself was within its size: its marked copy may be a little longer.
        QString unused;
        if (marked.isEmpty() || !GuardedXml::setContent(&doc, marked, marked.size(), &unused)) {
            qDebug() << "settings file ignored:" << path << error;
            return UserFileState::Damaged;
        }
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Optrix")) {
        qDebug() << "settings file ignored, root element" << root.tagName() << ':' << path;
        return UserFileState::Damaged;
    }
    const QDomElement application = root.firstChildElement(QStringLiteral("application"));
    if (application.isNull())
        return UserFileState::Damaged;
    const QDomNode first = application.firstChild();
    if (first.isElement()) {
        QDomElement settings = first.toElement();
        if (!marker.isEmpty()) {
            const QDomNamedNodeMap attributes = settings.attributes();
            QStringList damaged;
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr attribute = attributes.item(i).toAttr();
                if (attribute.value().contains(marker))
                    damaged.append(attribute.name());
            }
            damaged.sort();
            for (const QString &name : std::as_const(damaged)) {
                qWarning("Settings file %s: the value of %s holds a control character and is ignored",
                         qPrintable(path), qPrintable(name));
                settings.removeAttribute(name);
            }
        }
        reader(settings);
    } else {
        QDomDocument scratch;
        reader(scratch.createElement(QStringLiteral("settings")));
    }
    return UserFileState::Read;
}

// Keeps a copy of a damaged file beside it, "<name>.damaged-<date>", under a name no earlier copy
// holds; a copy already kept with the same bytes serves again. The path of the copy, or empty
// when none could be made.
QString keepDamagedCopy(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    const QString stem = path + QStringLiteral(".damaged-") + QDate::currentDate().toString(Qt::ISODate);
    for (int n = 1; n <= 100; ++n) {
        const QString candidate = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        QFile existing(candidate);
        if (existing.exists()) {
            if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
                return candidate;
            continue;
        }
        return SafeSave::writeFile(candidate, bytes) ? candidate : QString();
    }
    return {};
}

bool writeUserFile(const QString &path, const std::function<void(QDomElement &)> &writer)
{
    QDomDocument doc;
    QDomElement root = ioQDom::addRoot(doc, QStringLiteral("Optrix"));
    QDomElement application = doc.createElement(QStringLiteral("application"));
    root.appendChild(application);
    QDomElement settings = doc.createElement(QStringLiteral("settings"));
    writer(settings);
    const QDomNamedNodeMap attributes = settings.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        QDomAttr attribute = attributes.item(i).toAttr();
        const QString value = attribute.value();
        const QString safe = xmlSafe(value);
        if (safe.size() != value.size()) {
            qDebug() << "control characters left out of" << attribute.name() << "in" << path;
            attribute.setValue(safe);
        }
    }
    application.appendChild(settings);
    return SafeSave::writeFile(path, doc.toByteArray(1));
}

} // namespace

bool UserConfig::loadUserSettings(QString userName)
{
    if (!ConfigFiles::userNameProblem(userName).isEmpty()) {
        FunctorsReset();
        return false;
    }
    // True when the file was there, whole or not.
    const auto readOne = [&](const QString &suffix, const std::function<void(const QDomElement &)> &reader) {
        const QString path = userFile(userName, suffix);
        QString why;
        const UserFileState state = readUserFile(path, reader, &why);
        if (state == UserFileState::Damaged)
            keepDamaged(path);
        else if (state == UserFileState::Unopenable)
            holdUnopenable(path, why);
        return state != UserFileState::Missing;
    };
    noteUnwritableFolder();
    // The text files are read at the start and by the plug-in loader; one that is there but cannot
    // be read is held here, so that defaults do not replace it at exit.
    for (const QString &path : {ConfigFiles::settingsFile(QStringLiteral("maincfg.cfg")), userFile(userName, QStringLiteral(".cfg"))}) {
        QByteArray bytes;
        QString why;
        if (RegularFile::readFile(path, ConfigFiles::maxTextBytes, &bytes, &why) == RegularFile::ReadResult::Refused)
            holdUnopenable(path, why);
    }
    // Reading an element already parsed cannot fail; readOne answers for the file.
    bool ok = readOne(QStringLiteral(".xml"), [this](const QDomElement &e) { static_cast<void>(readSettings(e)); });
    ok = readOne(QStringLiteral("_Keys.xml"), [this](const QDomElement &e) { readShortcuts(e); }) && ok;
    if (!readOne(QStringLiteral("_Functors.xml"), [this](const QDomElement &e) { readFunctors(e); }))
        FunctorsReset();
    ok = readOne(QStringLiteral("_Mesures.xml"), [](const QDomElement &e) { fromCommonParams(e); }) && ok;
    return ok;
}

void UserConfig::keepDamaged(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString kept = keepDamagedCopy(path);
    if (kept.isEmpty()) {
        // Nothing may replace what could not be kept.
        m_heldFiles.insert(path);
        m_loadNotes << tr("Settings file %1 is damaged and could not be kept aside: it stays as it is, "
                          "and the settings of this session are not saved in it")
                           .arg(name);
        return;
    }
    m_loadNotes << tr("Settings file %1 is damaged: kept as %2, defaults in use")
                       .arg(name, QDir::toNativeSeparators(kept));
}

void UserConfig::holdUnopenable(const QString &path, const QString &why)
{
    // Defaults in use must not replace the operator's file at exit.
    m_heldFiles.insert(path);
    m_loadNotes << tr("Settings file %1 cannot be opened (%2): it stays as it is, defaults in use, "
                      "and the settings of this session are not saved in it")
                       .arg(QFileInfo(path).fileName(), why);
}

void UserConfig::noteUnwritableFolder()
{
    // Tried rather than foreseen from permissions: a read-only mount, or an owner's rights that
    // the account lacks, both show here.
    const QString folder = ConfigFiles::settingsFolder();
    if (!QFileInfo(folder).isDir())
        return;
    QTemporaryFile probe(folder + QStringLiteral("/.write-check-XXXXXX"));
    if (probe.open())
        return;
    m_loadNotes << tr("The Settings folder %1 cannot be written (%2): the settings of this session "
                      "will not be saved")
                       .arg(QDir::toNativeSeparators(folder), probe.errorString());
}

QStringList UserConfig::takeLoadNotes()
{
    return std::exchange(m_loadNotes, {});
}

bool UserConfig::saveUserSettings(QString userName)
{
    m_unsaved.clear();
    bool ok = ConfigFiles::userNameProblem(userName).isEmpty();
    if (ok) {
        const auto writeOne = [&](const QString &suffix, const std::function<void(QDomElement &)> &writer) {
            const QString path = userFile(userName, suffix);
            if (m_heldFiles.contains(path))
                return false;
            if (writeUserFile(path, writer))
                return true;
            m_unsaved << path;
            return false;
        };
        // Filling the element cannot fail; writeOne answers for the file.
        ok = writeOne(QStringLiteral(".xml"), [this](QDomElement &e) { static_cast<void>(writeSettings(e)); });
        ok = writeOne(QStringLiteral("_Keys.xml"), [this](QDomElement &e) { writeShortcuts(e); }) && ok;
        ok = writeOne(QStringLiteral("_Functors.xml"), [this](QDomElement &e) { writeFunctors(e); }) && ok;
        ok = writeOne(QStringLiteral("_Mesures.xml"), [](QDomElement &e) { toCommonParams(e); }) && ok;
    }
    return writeStartupConfig() && ok;
}
