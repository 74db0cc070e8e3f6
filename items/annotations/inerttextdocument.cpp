/*
 * Answers each loadResource call with an invalid QVariant, whatever the URL.
 */
#include "inerttextdocument.h"

InertTextDocument::InertTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

QVariant InertTextDocument::loadResource(int, const QUrl&)
{
    return QVariant();
}
