#include "userconfig.h"

#include "commonparams.h"
#include "configfiles.h"
#include "programfolders.h"
#include "safesave.h"
#include "variantcodec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QTranslator>

#include <functional>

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
    return SafeSave::writeFile(userFile(userSettings.userName, QStringLiteral(".cfg")), text.toUtf8());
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
        SafeSave::writeFile(ConfigFiles::settingsFile(QStringLiteral("maincfg.cfg")), text.toUtf8());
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

// Reads attributes into fields; an absent attribute leaves the field as it was.
class AttributeReader
{
public:
    explicit AttributeReader(const QDomElement &element) : m_element(element) {}

    bool has(const QString &name) const { return m_element.hasAttribute(name); }
    void text(const QString &name, QString &field) const
    {
        if (has(name))
            field = m_element.attribute(name);
    }
    void integer(const QString &name, int &field) const
    {
        if (has(name))
            field = m_element.attribute(name).toInt(nullptr, 10);
    }
    void real(const QString &name, double &field) const
    {
        if (has(name))
            field = m_element.attribute(name).toDouble();
    }
    void font(const QString &name, QFont &field) const
    {
        if (!has(name))
            return;
        bool ok = false;
        const QVariant value = stringToVariant(m_element.attribute(name), QMetaType::QFont, &ok);
        field = value.isValid() ? value.value<QFont>() : QFont();
    }
    void colour(const QString &name, QColor &field, int alpha) const
    {
        int r = field.red(), g = field.green(), b = field.blue();
        integer(name + QLatin1Char('R'), r);
        integer(name + QLatin1Char('G'), g);
        integer(name + QLatin1Char('B'), b);
        field = QColor(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255), alpha);
    }
    // "negated": the field is 1 when the stored number is 0, else 0.
    void negated(const QString &name, int &field) const
    {
        if (has(name))
            field = m_element.attribute(name).toInt(nullptr, 10) == 0 ? 1 : 0;
    }

private:
    const QDomElement &m_element;
};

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
    auto colour = [&e](const QString &name, const QColor &c) {
        e.setAttribute(name + QLatin1Char('R'), number(c.red()));
        e.setAttribute(name + QLatin1Char('G'), number(c.green()));
        e.setAttribute(name + QLatin1Char('B'), number(c.blue()));
    };
    e.setAttribute(QStringLiteral("dockArea"), number(s.dockArea));
    e.setAttribute(QStringLiteral("videoBarArea"), number(s.videoBarArea));
    e.setAttribute(QStringLiteral("langExt"), s.langExt);
    e.setAttribute(QStringLiteral("SceneBkColor"), QString::number(quint32(s.SceneBkColor.rgb())));
    colour(QStringLiteral("GridColor"), s.GridColor);
    colour(QStringLiteral("DefColor"), s.DefColor);
    colour(QStringLiteral("DefLockColor"), s.DefLockColor);
    colour(QStringLiteral("DefUnlockColor"), s.DefUnlockColor);
    colour(QStringLiteral("CrossHairColor"), s.CrossHairColor);
    e.setAttribute(QStringLiteral("DefMarkerSize"), number(s.DefMarkerSize));
    e.setAttribute(QStringLiteral("ModeToolEdition"), number(s.ModeToolEdition));
    e.setAttribute(QStringLiteral("SpeechUsage"), number(s.SpeechUsage));
    e.setAttribute(QStringLiteral("ImageExt"), s.ImageExt);
    e.setAttribute(QStringLiteral("DefaultImageDoc"), number(s.DefaultImageDoc));
    e.setAttribute(QStringLiteral("CSVchar"), m_context->currentCSVchar());
    e.setAttribute(QStringLiteral("style"), s.style);
    e.setAttribute(QStringLiteral("defFont"), variantToString(QVariant(m_context->labelFont())));
    e.setAttribute(QStringLiteral("defFont2"), variantToString(QVariant(m_context->markerFont())));
    e.setAttribute(QStringLiteral("docPath"), s.docPath);
    e.setAttribute(QStringLiteral("imagePath"), s.imagePath);
    e.setAttribute(QStringLiteral("smileysPath"), s.smileysPath);
    e.setAttribute(QStringLiteral("helpPath"), s.helpPath);
    e.setAttribute(QStringLiteral("userPath"), s.userPath);
    e.setAttribute(QStringLiteral("lastDXFPath"), s.lastDXFPath);
    e.setAttribute(QStringLiteral("EmbeddedVideo"), QStringLiteral("1"));
    e.setAttribute(QStringLiteral("BarLibImages"), number(s.BarLibImages));
    e.setAttribute(QStringLiteral("BarMultifocus"), number(s.BarMultifocus));
    e.setAttribute(QStringLiteral("BarWShed"), number(s.BarWShed));
    e.setAttribute(QStringLiteral("BarHardness"), number(s.BarHardness));
    e.setAttribute(QStringLiteral("BarColony"), number(s.BarColony));
    e.setAttribute(QStringLiteral("SecondDisplay"), number(s.SecondDisplay));
    e.setAttribute(QStringLiteral("AutoActiveState"), number(s.AutoActiveState));
    e.setAttribute(QStringLiteral("CrossHair"), number(s.CrossHair));
    e.setAttribute(QStringLiteral("usePopUp"), number(s.usePopUp));
    e.setAttribute(QStringLiteral("MaxFormLimit"), number(s.MaxFormLimit));
    e.setAttribute(QStringLiteral("MinFormLimit"), number(s.MinFormLimit));
    e.setAttribute(QStringLiteral("VWorkshop"), number(s.VWorkshop));
    e.setAttribute(QStringLiteral("VWorkshopMUL"), number(s.VWorkshopMUL));
    e.setAttribute(QStringLiteral("delOnTemplate"), number(s.delOnTemplate));
    e.setAttribute(QStringLiteral("useScrollBar"), number(s.useScrollBar));
    e.setAttribute(QStringLiteral("useStatusBar"), number(s.useStatusBar));
    e.setAttribute(QStringLiteral("reportModel"), number(s.reportModel));
    e.setAttribute(QStringLiteral("precisionNumber"), number(s.precisionNumber));
    e.setAttribute(QStringLiteral("DevExtendFlags"), number(s.DevExtendFlags));
    e.setAttribute(QStringLiteral("ImagesInList"), number(s.ImagesInList));
    e.setAttribute(QStringLiteral("SaveMode"), number(s.SaveMode));
    e.setAttribute(QStringLiteral("MaxObjects"), number(s.MaxObjects));
    e.setAttribute(QStringLiteral("mMinAreaObjects"), number(s.mMinAreaObjects));
    e.setAttribute(QStringLiteral("GridX"), number(s.GridX));
    e.setAttribute(QStringLiteral("GridY"), number(s.GridY));
    e.setAttribute(QStringLiteral("CALIB"), m_context->calibrationName());
    e.setAttribute(QStringLiteral("VIDEO"), s.VIDEO);
    e.setAttribute(QStringLiteral("CAMERA"), s.CAMERA);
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
    const AttributeReader r(element);
    r.text(QStringLiteral("CSVchar"), s.CSVchar);
    r.text(QStringLiteral("style"), s.style);
    r.font(QStringLiteral("defFont"), s.defFont);
    r.font(QStringLiteral("defFont2"), s.defFont2);
    r.text(QStringLiteral("docPath"), s.docPath);
    r.text(QStringLiteral("imagePath"), s.imagePath);
    r.text(QStringLiteral("smileysPath"), s.smileysPath);
    r.text(QStringLiteral("userPath"), s.userPath);
    r.text(QStringLiteral("lastDXFPath"), s.lastDXFPath);
    r.integer(QStringLiteral("dockArea"), s.dockArea);
    r.integer(QStringLiteral("videoBarArea"), s.videoBarArea);
    r.integer(QStringLiteral("SecondDisplay"), s.SecondDisplay);
    r.integer(QStringLiteral("BarLibImages"), s.BarLibImages);
    r.integer(QStringLiteral("BarMultifocus"), s.BarMultifocus);
    r.integer(QStringLiteral("BarWShed"), s.BarWShed);
    r.integer(QStringLiteral("BarHardness"), s.BarHardness);
    r.integer(QStringLiteral("BarColony"), s.BarColony);
    r.integer(QStringLiteral("AutoActiveState"), s.AutoActiveState);
    r.integer(QStringLiteral("CrossHair"), s.CrossHair);
    r.integer(QStringLiteral("usePopUp"), s.usePopUp);
    r.integer(QStringLiteral("delOnTemplate"), s.delOnTemplate);
    r.integer(QStringLiteral("VWorkshop"), s.VWorkshop);
    r.real(QStringLiteral("MaxFormLimit"), s.MaxFormLimit);
    r.real(QStringLiteral("MinFormLimit"), s.MinFormLimit);
    r.real(QStringLiteral("VWorkshopMUL"), s.VWorkshopMUL);
    // Stored negated: the window toggles the status bar once after loading, which restores them.
    r.negated(QStringLiteral("useScrollBar"), s.useScrollBar);
    r.negated(QStringLiteral("useStatusBar"), s.useStatusBar);
    r.integer(QStringLiteral("MaxObjects"), s.MaxObjects);
    r.integer(QStringLiteral("mMinAreaObjects"), s.mMinAreaObjects);
    r.integer(QStringLiteral("reportModel"), s.reportModel);
    r.integer(QStringLiteral("precisionNumber"), s.precisionNumber);
    r.integer(QStringLiteral("DevExtendFlags"), s.DevExtendFlags);
    s.DevExtendFlags = qBound(25, s.DevExtendFlags, 90);
    r.integer(QStringLiteral("ImagesInList"), s.ImagesInList);
    r.integer(QStringLiteral("SaveMode"), s.SaveMode);
    r.real(QStringLiteral("GridX"), s.GridX);
    r.real(QStringLiteral("GridY"), s.GridY);
    r.integer(QStringLiteral("SpeechUsage"), s.SpeechUsage);
    r.text(QStringLiteral("ImageExt"), s.ImageExt);
    r.integer(QStringLiteral("DefaultImageDoc"), s.DefaultImageDoc);
    r.integer(QStringLiteral("DefMarkerSize"), s.DefMarkerSize);
    r.colour(QStringLiteral("DefColor"), s.DefColor, 255);
    r.colour(QStringLiteral("DefUnlockColor"), s.DefUnlockColor, 255);
    r.colour(QStringLiteral("DefLockColor"), s.DefLockColor, 255);
    r.colour(QStringLiteral("CrossHairColor"), s.CrossHairColor, 255);
    r.colour(QStringLiteral("GridColor"), s.GridColor, 127);
    r.text(QStringLiteral("CALIB"), s.CALIB);
    r.text(QStringLiteral("VIDEO"), s.VIDEO);
    r.text(QStringLiteral("CAMERA"), s.CAMERA);
    for (int i = 0; i < 5; ++i) {
        const QString file = element.attribute(QStringLiteral("FILE%1").arg(i));
        if (!file.isEmpty())
            m_context->appendRecentFile(file);
    }
    int count = 0;
    r.integer(QStringLiteral("DIRCOUNT"), count);
    // The count cannot name more folders than the element has attributes.
    count = qMin(count, element.attributes().count());
    for (int i = 0; i < count; ++i) {
        const QString dir = element.attribute(QStringLiteral("DIR%1").arg(i));
        if (!dir.isEmpty())
            s.dirList.append(dir);
    }
    return true;
}

// ---- the four per-user XML files ----------------------------------------------------------------

namespace {

// Hands the settings element of a file to the reader. False when the file cannot be opened; a
// damaged file, or one of another program, is passed over whole.
bool readUserFile(const QString &path, const std::function<void(const QDomElement &)> &reader)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    QString error;
    int line = 0;
    if (!doc.setContent(&file, false, &error, &line)) {
        qDebug() << "settings file ignored, not well-formed:" << path << "line" << line << error;
        return true;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("Optrix")) {
        qDebug() << "settings file ignored, root element" << root.tagName() << ':' << path;
        return true;
    }
    const QDomElement application = root.firstChildElement(QStringLiteral("application"));
    if (application.isNull())
        return true;
    const QDomNode first = application.firstChild();
    if (first.isElement()) {
        reader(first.toElement());
    } else {
        QDomDocument scratch;
        reader(scratch.createElement(QStringLiteral("settings")));
    }
    return true;
}

bool writeUserFile(const QString &path, const std::function<void(QDomElement &)> &writer)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("Optrix"));
    doc.appendChild(root);
    root.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    root.setAttribute(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("0.1"));
    QDomElement application = doc.createElement(QStringLiteral("application"));
    root.appendChild(application);
    QDomElement settings = doc.createElement(QStringLiteral("settings"));
    writer(settings);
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
    bool ok = readUserFile(userFile(userName, QStringLiteral(".xml")),
                           [this](const QDomElement &e) { readSettings(e); });
    ok = readUserFile(userFile(userName, QStringLiteral("_Keys.xml")),
                      [this](const QDomElement &e) { readShortcuts(e); })
        && ok;
    if (!readUserFile(userFile(userName, QStringLiteral("_Functors.xml")),
                      [this](const QDomElement &e) { readFunctors(e); }))
        FunctorsReset();
    ok = readUserFile(userFile(userName, QStringLiteral("_Mesures.xml")),
                      [](const QDomElement &e) { fromCommonParams(e); })
        && ok;
    return ok;
}

bool UserConfig::saveUserSettings(QString userName)
{
    bool ok = ConfigFiles::userNameProblem(userName).isEmpty();
    if (ok) {
        ok = writeUserFile(userFile(userName, QStringLiteral(".xml")), [this](QDomElement &e) { writeSettings(e); });
        ok = writeUserFile(userFile(userName, QStringLiteral("_Keys.xml")),
                           [this](QDomElement &e) { writeShortcuts(e); })
            && ok;
        ok = writeUserFile(userFile(userName, QStringLiteral("_Functors.xml")),
                           [this](QDomElement &e) { writeFunctors(e); })
            && ok;
        ok = writeUserFile(userFile(userName, QStringLiteral("_Mesures.xml")),
                           [](QDomElement &e) { toCommonParams(e); })
            && ok;
    }
    return writeStartupConfig() && ok;
}
