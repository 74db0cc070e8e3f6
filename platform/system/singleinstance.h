#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running program per user: a lock file in the runtime folder. A lock left by a process that
// no longer runs is taken over. The lock is held until the object is destroyed.
class SingleInstance
{
public:
    // The lock name is "Optrix" unless OPTRIX_INSTANCE_LOCK names another one (tests run their
    // own instances beside a real one).
    explicit SingleInstance(const QString &name = QString());
    ~SingleInstance();

    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another live process holds the lock.
    bool tryAcquire();
    void release();
    bool isHeld() const { return m_held; }
    QString lockPath() const { return m_path; }

    static QString defaultName();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};
