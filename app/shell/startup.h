#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QApplication;
class QTranslator;

// Start-up helpers shared by main() and the main window.

// Language, style and user of the start-up file; an argument whose key is absent keeps its value.
void readStartupFile(const QString &path, QString &language, QString &style, QString &user);

// Language codes of the "Optrix*.qm" files of a folder, in directory order: the text between the
// last '_' and the last '.', lower-cased.
QStringList translationLanguages(const QString &folder);

// The folders that hold the program's translations: the program folder's Translations, where the
// build and an install put the shipped ones, then the data root's, where an operator may add one.
// One entry when both are the same folder.
QStringList translationFolders();

// The translators of a language, installed in the application in the start-up order: Qt's own
// ("qt_"), then the program's and its two libraries' ("Optrix_", "Pixelor_", "Figuron_"); a later
// one wins for the same text. Each comes from the first folder of translationFolders() that holds
// it; Qt's own, when neither does, from the folder where the system keeps Qt's translations.
// Files that do not load are left out silently; an empty language installs none.
std::vector<std::unique_ptr<QTranslator>> installTranslators(const QString &language);

// "/name" and "/name/": the folder-name wrappers of the program's paths.
QString prependSeparator(const QString &name);
QString wrapInSeparators(const QString &name);

// The style sheet that main() applies before the main window exists.
QString startupStyleSheet(const QString &style, const QString &cssPath);
// The style sheet of the main window's style setting.
QString windowStyleSheet(const QString &style, const QString &cssPath);
// The widget style every style name maps to.
QString widgetStyleName();
// The user's style file, beside the settings.
QString styleSheetPath();

// Registers the icons and logos of the start-up and the dock (linked from a static library).
void initShellResources();
