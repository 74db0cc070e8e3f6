#include "singleinstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace {

QString plainLockName(QString name)
{
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')))
            c = QLatin1Char('_');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return name;
}

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

QString SingleInstance::defaultName()
{
    const QString overridden = qEnvironmentVariable("OPTRIX_INSTANCE_LOCK");
    return overridden.isEmpty() ? QStringLiteral("Optrix") : overridden;
}

SingleInstance::SingleInstance(const QString &name)
    : m_path(runtimeFolder() + QLatin1Char('/') + plainLockName(name.isEmpty() ? defaultName() : name)
             + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

bool SingleInstance::tryAcquire()
{
    if (m_held)
        return true;
    m_lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: a long session keeps its lock; a dead owner's lock is found by its pid.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
    if (!m_held && m_lock->error() == QLockFile::LockFailedError) {
        // tryLock already removes a lock whose process is gone; one more try covers the race
        // with another starter that removed it first.
        m_held = m_lock->tryLock(0);
    }
    if (!m_held)
        m_lock.reset();
    return m_held;
}

void SingleInstance::release()
{
    if (m_lock && m_held)
        m_lock->unlock();
    m_lock.reset();
    m_held = false;
}
