/*
 * Turns login passwords into salted hash texts, keeps them in a settings file and finds which
 * stored entry a typed password fits. One parser checks the texts both when loading and when
 * comparing, and one derivation serves both creating and comparing, so the two sides stay in step.
 * An entry's position carries its meaning, so a damaged one is replaced by an empty text instead
 * of being left out. Changing the administrator password loads the list, replaces the first entry
 * and saves the whole list.
 */
#include "loginpasswords.h"

#include "configfiles.h"
#include "safesave.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace LoginPasswords {

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int keyLength = 32;

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Accepts exactly four parts between the dollar signs: scheme, count, salt, key. An empty text
// splits into one part and fails here, which is what makes the placeholders of load() match no
// password. The count is written to out before it is checked, so out may be used only after true.
bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != scheme)
        return false;
    bool ok = false;
    out.iterations = parts.at(1).toInt(&ok);
    // Without the abort option the decoder would skip foreign characters, and a damaged entry
    // could pass as different bytes.
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ok || out.iterations < minIterations || out.iterations > maxIterations || !salt || !key || salt.decoded.isEmpty()
        || key.decoded.size() != keyLength)
        return false;
    out.salt = *salt;
    out.key = *key;
    return true;
}

// Lower-casing happens here, for hash() and matches() alike. Any change to this step, the digest
// or the key length leaves the hashes already stored without a matching password.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toLower().toUtf8(), salt,
                                              iterations, keyLength);
}

} // namespace

QString fileName()
{
    return ConfigFiles::settingsFile(QStringLiteral("logins.cfg"));
}

QStringList defaults()
{
    return {QStringLiteral("pbkdf2-sha256$100000$E1GkXsIWcKsPS5enMYJEMA==$p6nARgrCwUsEOGlefJIIqOB5nrWg0jJEUiKsCxrEWI0="),
            QStringLiteral("pbkdf2-sha256$100000$7cei/9dfWGtAS3rGFRNa5Q==$fRxCyRt/olOovq1MaqaPvfR+/Dcy3Zmh5CkFwidPnjI=")};
}

QStringList load()
{
    const QString path = fileName();
    if (!QFile::exists(path)) {
        const QStringList hashes = defaults();
        // A folder that cannot be written keeps the defaults for this session; the next start
        // offers them again.
        static_cast<void>(save(hashes));
        return hashes;
    }
    const QString text = ConfigFiles::readText(path);
    if (text.isNull()) {
        qWarning("Login passwords: %s cannot be read; only the user mode opens", qPrintable(path));
        return {};
    }
    // The highest "PASSWORDi=" line present sets the number of entries; an index beyond the lines
    // of the file names no entry.
    static const QRegularExpression entryKey(QStringLiteral("^PASSWORD(0|[1-9][0-9]{0,8})="),
                                             QRegularExpression::MultilineOption);
    // Bounds the loop below by the size of the file: in a file of three lines an entry numbered
    // 999999999 is ignored instead of asking for a billion rounds. The pattern's limit of nine
    // digits keeps the index within an int.
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    int count = 0;
    for (auto it = entryKey.globalMatch(text); it.hasNext();) {
        const int index = it.next().captured(1).toInt();
        if (index < lines)
            count = qMax(count, index + 1);
    }
    QStringList hashes;
    bool anyValid = false;
    // Walks the indexes, not the lines found: with entries 0 and 2 present and a line break at the
    // end, count is 3 and entry 1 becomes an empty text, so entry 2 keeps its index.
    for (int i = 0; i < count; ++i) {
        bool found = false;
        const QString value = ConfigFiles::keyValue(text, QStringLiteral("PASSWORD%1=").arg(i), &found);
        Parsed parsed;
        if (found && parse(value, parsed)) {
            hashes.append(value);
            anyValid = true;
        } else {
            qWarning("Login passwords: entry %d of %s is %s; no password opens that level", i, qPrintable(path),
                     found ? "damaged" : "missing");
            hashes.append(QString());
        }
    }
    // A file that is there but opens nothing must not open the built-in passwords instead.
    if (!anyValid) {
        qWarning("Login passwords: %s holds no valid entry; only the user mode opens until an administrator "
                 "password is set again",
                 qPrintable(path));
        return {};
    }
    return hashes;
}

bool anyUsable(const QStringList &hashes)
{
    for (const QString &stored : hashes) {
        Parsed parsed;
        if (parse(stored, parsed))
            return true;
    }
    return false;
}

// An empty entry is still written, as a key with nothing after it, so the entries behind it keep
// their numbers on the next load.
bool save(const QStringList &hashes)
{
    QString text;
    for (int i = 0; i < hashes.size(); ++i)
        text += QStringLiteral("PASSWORD%1=").arg(i) + hashes.at(i) + QLatin1Char('\n');
    const QString path = fileName();
    // The writer keeps the mode of the file it replaces: a file of an older build loses the group
    // and other bits first, and a new one starts empty and owner-only, so the hashes are never
    // readable by others, not even for a moment.
    QFile file(path);
    bool created = false;
    if (file.exists()) {
        const auto ownerBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        if (!file.setPermissions(file.permissions() & ownerBits))
            return false;
    } else {
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        file.close();
        created = true;
    }
    const bool written = SafeSave::writeFile(path, text.toUtf8());
    // An empty file left behind would count as present but without a valid entry, and the next
    // load() would return an empty list instead of the defaults.
    if (!written && created)
        QFile::remove(path);
    return written;
}

bool setAdministrator(const QString &password)
{
    if (password.isEmpty())
        return false;
    QStringList hashes = load();
    // The assignment below needs an index 0, which an empty list does not have.
    if (hashes.isEmpty())
        hashes = defaults();
    hashes[0] = hash(password);
    return save(hashes);
}

QString hash(const QString &password, int iterations)
{
    iterations = qBound(minIterations, iterations, maxIterations);
    // The 16 bytes are filled as four 32-bit words, so a new salt size must stay a multiple of 4
    // or its last bytes would remain uninitialized.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool matches(const QString &password, const QString &storedHash)
{
    Parsed parsed;
    if (!parse(storedHash, parsed))
        return false;
    const QByteArray key = derive(password, parsed.salt, parsed.iterations);
    // Compare every byte so the time taken says nothing about where the texts differ.
    unsigned char diff = key.size() == parsed.key.size() ? 0 : 1;
    for (int i = 0; i < qMin(key.size(), parsed.key.size()); ++i)
        diff |= static_cast<unsigned char>(key.at(i) ^ parsed.key.at(i));
    return diff == 0;
}

// Tries the entries in order, so a password stored twice gives the lower index. Placeholders fail
// in parse() and cost no derivation.
int matchingEntry(const QString &password, const QStringList &hashes)
{
    for (int i = 0; i < hashes.size(); ++i)
        if (matches(password, hashes.at(i)))
            return i;
    return -1;
}

} // namespace LoginPasswords
