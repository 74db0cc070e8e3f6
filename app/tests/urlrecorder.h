#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Records what the desktop would have opened: the handler QDesktopServices calls by name.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};
