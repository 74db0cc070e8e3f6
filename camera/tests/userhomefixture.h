#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A user home of the test's own (HOME, with the configuration folder inside it), so that the
// movies folder starts empty. A test class derives from QObject and from this, and calls
// newUserHome() where a test needs a fresh one.
class UserHomeFixture
{
protected:
    void newUserHome()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        qputenv("HOME", m_home->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home->path() + QStringLiteral("/config")).toUtf8());
    }

    std::unique_ptr<QTemporaryDir> m_home;
};
