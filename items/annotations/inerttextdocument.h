#pragma once

#include <QTextDocument>

// A text document that loads no resource its HTML names (images, style sheets): note texts come
// from documents and linked item names, which are outside input and must not reach local files.
class InertTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit InertTextDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
