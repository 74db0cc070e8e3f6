#include "loginpasswords.h"

#include "configfiles.h"
#include "safesave.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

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

bool parse(const QString &stored, Parsed &out)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != scheme)
        return false;
    bool ok = false;
    out.iterations = parts.at(1).toInt(&ok);
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ok || out.iterations < 1 || out.iterations > 10000000 || !salt || !key || salt.decoded.isEmpty()
        || key.decoded.size() != keyLength)
        return false;
    out.salt = *salt;
    out.key = *key;
    return true;
}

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
    const QString text = ConfigFiles::readText(fileName());
    QStringList hashes;
    bool found = true;
    for (int i = 0; found; ++i) {
        const QString value = ConfigFiles::keyValue(text, QStringLiteral("PASSWORD%1=").arg(i), &found);
        Parsed parsed;
        if (found && parse(value, parsed))
            hashes.append(value);
    }
    if (hashes.isEmpty()) {
        hashes = defaults();
        if (text.isNull())
            save(hashes);
    }
    return hashes;
}

bool save(const QStringList &hashes)
{
    QString text;
    for (int i = 0; i < hashes.size(); ++i)
        text += QStringLiteral("PASSWORD%1=").arg(i) + hashes.at(i) + QLatin1Char('\n');
    return SafeSave::writeFile(fileName(), text.toUtf8());
}

QString hash(const QString &password, int iterations)
{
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

int matchingEntry(const QString &password, const QStringList &hashes)
{
    for (int i = 0; i < hashes.size(); ++i)
        if (matches(password, hashes.at(i)))
            return i;
    return -1;
}

} // namespace LoginPasswords
