#pragma once

#include <QString>
#include <QStringList>

class QApplication;

// Start-up helpers shared by main() and the main window.

// Language, style and user of the start-up file; an argument whose key is absent keeps its value.
void readStartupFile(const QString &path, QString &language, QString &style, QString &user);

// Language codes of the "Optrix*.qm" files of a folder, in directory order: the text between the
// last '_' and the last '.', lower-cased.
QStringList translationLanguages(const QString &folder);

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
