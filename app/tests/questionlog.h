#pragma once

#include "scene/askoperator.h"

#include <QList>
#include <QStringList>

// From now on the operator's questions go to log, emptied first, and each is answered with the
// first of answers, or Ok once none is left or none are given. Both lists must outlive the
// handler: a test's cleanup() removes it with setAskOperatorHandler({}).
inline void recordQuestions(QList<OperatorQuestion>& log, QList<QMessageBox::StandardButton>* answers = nullptr)
{
    log.clear();
    setAskOperatorHandler([&log, answers](const OperatorQuestion& q) {
        log << q;
        return answers && !answers->isEmpty() ? answers->takeFirst() : QMessageBox::Ok;
    });
}

// From now on each question goes to log as "title|text", log emptied first, and is answered Ok.
inline void recordQuestionTexts(QStringList& log)
{
    log.clear();
    setAskOperatorHandler([&log](const OperatorQuestion& q) {
        log << q.title + QLatin1Char('|') + q.text;
        return QMessageBox::Ok;
    });
}
