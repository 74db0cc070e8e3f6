#pragma once

// What the tests of the real main window share: each test function in a fresh temporary home,
// the operator's questions recorded and answered by script, and a window logged in by script.
// A test class derives from QObject and from this; its init() calls setUpHome() and its
// cleanup() tearDownHome().

#include "homefixture.h"
#include "scene/askoperator.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

class WindowFixture : protected HomeFixture
{
protected:
    // The data root, HOME and the configuration folder all in path.
    static void useHome(const QString &path)
    {
        qputenv("OPTRIX_HOME", path.toUtf8());
        qputenv("HOME", path.toUtf8());
        qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/.config")).toUtf8());
    }

    // A fresh home; every question is recorded, shown to m_onQuestion when set, and answered
    // with the first of m_answers (Ok once they are used up).
    void setUpHome()
    {
        newDataRoot();
        useHome(m_home->path());
        m_questions.clear();
        m_startQuestions.clear();
        m_answers.clear();
        m_onQuestion = {};
        setAskOperatorHandler([this](const OperatorQuestion &q) {
            m_questions << q;
            if (m_onQuestion)
                m_onQuestion(q);
            return m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
        });
    }

    static void tearDownHome()
    {
        MainWindow::setLoginScript({});
        setAskOperatorHandler({});
    }

    // The main window as the operator logs in under identifier. What it asked while it started
    // moves to m_startQuestions, so m_questions holds only what the test itself brings about.
    std::unique_ptr<MainWindow> logIn(const QString &identifier, const QString &password = QString())
    {
        MainWindow::setLoginScript([identifier, password](LoginDialog *dialog) {
            dialog->identifierBox->setEditText(identifier);
            dialog->passwordEdit->setText(password);
            dialog->slotAcceptLogin();
        });
        auto window = std::make_unique<MainWindow>(QStringLiteral("en"), QString());
        m_startQuestions = std::exchange(m_questions, {});
        return window;
    }

    // The window shown; null when it is never exposed.
    static std::unique_ptr<MainWindow> shown(std::unique_ptr<MainWindow> window)
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    QList<OperatorQuestion> m_questions;
    QList<OperatorQuestion> m_startQuestions;
    QList<QMessageBox::StandardButton> m_answers;
    std::function<void(const OperatorQuestion &)> m_onQuestion;
};

// Runs the window's command, which opens a modal Dialog, and script on that dialog once it
// shows. A dialog the script left open is rejected, so the test never hangs.
template <typename Dialog>
void runCommand(MainWindow *window, const QString &command, const std::function<void(Dialog *)> &script)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seen = true;
        script(dialog);
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();
    });
    window->shortcutAction(command)->trigger();
    QVERIFY(seen);
}
