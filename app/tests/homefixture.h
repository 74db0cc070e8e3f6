#pragma once

#include <QTemporaryDir>

#include <memory>

// Each test function in a fresh temporary folder as the program's data root. A test class
// derives from QObject and from this, and calls newDataRoot() from its init().
class HomeFixture
{
protected:
    void newDataRoot()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("OPTRIX_HOME", m_home->path().toUtf8());
    }

    std::unique_ptr<QTemporaryDir> m_home;
};
