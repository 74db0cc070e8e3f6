#include "updatecheck.h"

#include "guardedxml.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

const char defaultInternetTestAddress[] = "http://www.example.com/";

// Runs a GET to its end, to the wait's end or until more than maxBytes came (then aborted);
// null when the manager gave no reply. The reply belongs to the manager.
QNetworkReply *fetch(QNetworkAccessManager &manager, const QString &address, qint64 maxBytes = -1)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire 5 % early.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(checkWaitMs);
    QNetworkRequest request{QUrl(address)};
    // Qt 6 follows redirections unless told not to; a redirection page is taken as it is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    if (!reply)
        return nullptr;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (maxBytes >= 0)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64) {
            if (received > maxBytes)
                reply->abort();
        });
    if (!reply->isFinished())
        loop.exec();
    return reply;
}

} // namespace

int checkForUpdates(QString address, QString &reply)
{
    QNetworkAccessManager manager;
    QNetworkReply *answer = fetch(manager, address, GuardedXml::updateDescriptionBytes);
    if (!answer)
        return -1;
    if (!answer->isFinished() || answer->error() != QNetworkReply::NoError
        || answer->bytesAvailable() > GuardedXml::updateDescriptionBytes) {
        answer->abort();
        return -2;
    }
    QByteArray body = answer->readAll();
    const qsizetype zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    reply = QString::fromUtf8(body);
    return reply.isEmpty() ? -3 : 0;
}

QString internetTestAddress()
{
    const QString overridden = qEnvironmentVariable("OPTRIX_INTERNET_TEST_URL");
    return overridden.isEmpty() ? QString::fromLatin1(defaultInternetTestAddress) : overridden;
}

bool connectedToInternet()
{
    QNetworkAccessManager manager;
    QNetworkReply *answer = fetch(manager, internetTestAddress());
    if (!answer)
        return false;
    if (!answer->isFinished()) {
        answer->abort();
        return false;
    }
    // An error page or a redirection with a body counts: something out there answered.
    return answer->bytesAvailable() != 0;
}
