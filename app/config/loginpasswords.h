#pragma once

#include <QString>
#include <QStringList>

// The login passwords: a setting in the Settings folder ("logins.cfg"), held only as salted PBKDF2
// hashes ("pbkdf2-sha256$iterations$salt$hash", Base64). Entry 0 opens the administrator mode.
// Passwords compare in lower case. Nothing here logs or shows a password or a hash.
namespace LoginPasswords {

// Iteration counts a stored hash may name. The floor keeps a hash from being trivially cheap;
// the ceiling, ten times the default, bounds what one login attempt costs, so a file cannot make
// the login dialog hang.
constexpr int minIterations = 1000;
constexpr int defaultIterations = 100000;
constexpr int maxIterations = 1000000;

QString fileName();
// The hashes of the settings file, by position: entry i stays at index i, and a damaged or missing
// entry becomes an empty text that no password matches (with a warning), so a damaged
// administrator entry never lets the next entry's password open the administrator mode. A missing
// file gives the built-in defaults and is written with them. A file that cannot be read or holds no
// valid entry gives an empty list, with a warning: no password opens anything until the
// administrator password is set again.
QStringList load();
// False when no entry of the list is a hash any password could match.
bool anyUsable(const QStringList &hashes);
// Written readable by its owner only.
[[nodiscard]] bool save(const QStringList &hashes);
// Entry 0 becomes the hash of the password; the other entries stay as they are. False, with the
// file unchanged, for an empty password or when the file cannot be written.
bool setAdministrator(const QString &password);
QStringList defaults();

// The count is kept within [minIterations, maxIterations].
QString hash(const QString &password, int iterations = defaultIterations);
bool matches(const QString &password, const QString &storedHash);
// Index of the first entry the password matches, or -1.
int matchingEntry(const QString &password, const QStringList &hashes);

} // namespace LoginPasswords
