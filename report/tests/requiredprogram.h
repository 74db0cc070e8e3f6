#pragma once

#include <QStandardPaths>
#include <QString>
#include <QTest>

// Finds a program that a check needs, such as a reader we did not write. scripts/setup.sh
// installs every one of them, so under CI (the variable CI set) a missing program fails the
// test; elsewhere the test is skipped with the reason.
#define REQUIRE_PROGRAM(variable, name)                                                                 \
    const QString variable = QStandardPaths::findExecutable(name);                                     \
    do {                                                                                               \
        if (variable.isEmpty()) {                                                                      \
            const QByteArray why = QString(name).toUtf8() + " is not installed (scripts/setup.sh installs it)"; \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                    \
                QFAIL(why.constData());                                                                \
            QSKIP(why.constData());                                                                    \
        }                                                                                              \
    } while (false)
