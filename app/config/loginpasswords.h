#pragma once

#include <QString>
#include <QStringList>

// The login passwords: a setting in the Settings folder ("logins.cfg"), held only as salted PBKDF2
// hashes ("pbkdf2-sha256$iterations$salt$hash", Base64). Entry 0 opens the administrator mode.
// Passwords compare in lower case. Nothing here logs or shows a password or a hash.
namespace LoginPasswords {

QString fileName();
// The hashes of the settings file; the built-in defaults when the file holds none (the file is
// then written with them).
QStringList load();
bool save(const QStringList &hashes);
QStringList defaults();

QString hash(const QString &password, int iterations = 100000);
bool matches(const QString &password, const QString &storedHash);
// Index of the first entry the password matches, or -1.
int matchingEntry(const QString &password, const QStringList &hashes);

} // namespace LoginPasswords
