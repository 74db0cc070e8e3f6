#pragma once

#include "settingscontext.h"
#include "shortcuttable.h"
#include "usersettings.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QDomElement;
class QTranslator;

// The user's configuration as the main window holds it: the settings record, the shortcut table and
// the functor map, with their files in the Settings folder. What it needs of the running program it
// asks the context for.
class UserConfig : public QObject
{
    Q_OBJECT
public:
    explicit UserConfig(SettingsContext *context, const QString &language = QString(), QObject *parent = nullptr);

    UserSettings userSettings;
    ShortcutGroups shortcutGroups;
    QMap<QString, int> functorMap;

    // First line of the text files; the build's date and time unless set.
    void setHeaderLine(const QString &line) { m_headerLine = line; }

    [[nodiscard]] bool writeStartupConfig();
    [[nodiscard]] bool writeUserConfig();

    // A damaged file is kept beside the new one ("<name>.damaged-<date>") and said once in the
    // notes; one that could not be kept, or one that is there but cannot be opened, is not
    // written over. A Settings folder that cannot be written is said in the notes too.
    [[nodiscard]] bool loadUserSettings(QString userName);
    // What the last loads found to tell the operator; emptied by the call.
    QStringList takeLoadNotes();
    [[nodiscard]] bool saveUserSettings(QString userName);
    // The files the last save tried to write and could not (held files are not tried).
    const QStringList &unsavedFiles() const { return m_unsaved; }
    [[nodiscard]] bool writeSettings(QDomElement &element);
    [[nodiscard]] bool readSettings(const QDomElement &element);

    void defaultShortcuts();
    void readShortcuts(const QDomElement &element);
    void writeShortcuts(QDomElement &element);
    void applyShortcuts();

    void readFunctors(const QDomElement &element);
    void writeFunctors(QDomElement &element);

    void loadPluginTranslators(QString language, QString userName);
    const QList<QTranslator *> &pluginTranslators() const { return m_pluginTranslators; }

    static QString userFile(const QString &userName, const QString &suffix);

public slots:
    void FunctorsReset();
    void slotacceptPW(QStringList &hashes);

private:
    QString textFileHeader() const;
    [[nodiscard]] bool writeTextFile(const QString &path, const QString &text);
    void keepDamaged(const QString &path);
    void holdUnopenable(const QString &path, const QString &why);
    void noteUnwritableFolder();

    SettingsContext *m_context;
    QString m_headerLine;
    QList<QTranslator *> m_pluginTranslators;
    QStringList m_loadNotes;
    // Damaged files that could not be kept aside, and files that could not be opened.
    QSet<QString> m_heldFiles;
    QStringList m_unsaved;
};
