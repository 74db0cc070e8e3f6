#include "deferredicons.h"

#include <QDataStream>
#include <QIODevice>
#include <QIconEnginePlugin>
#include <QPainter>

#include <utility>

namespace {

// Set while a deferred icon reads its files, so that the plain icon it builds takes Qt's engine.
thread_local bool t_reading = false;

} // namespace

bool DeferredIconEngine::deferring()
{
    return !t_reading;
}

void DeferredIconEngine::addTo(QIcon &icon, const Added &added) const
{
    if (added.fileName.isEmpty()) {
        icon.addPixmap(added.pixmap, added.mode, added.state);
        return;
    }
    const bool reading = std::exchange(t_reading, true);
    icon.addFile(added.fileName, added.size, added.mode, added.state);
    t_reading = reading;
}

const QIcon &DeferredIconEngine::read() const
{
    if (!m_read) {
        m_read = true;
        for (const Added &added : std::as_const(m_added))
            addTo(m_icon, added);
        m_added.clear();
    }
    return m_icon;
}

void DeferredIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    read().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return read().actualSize(size, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return read().pixmap(size, 1.0, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // The plain icon asks its engine for size x scale device pixels when scale is above 1, and
    // for size itself otherwise.
    if (!(scale > 1.0))
        return pixmap(size, mode, state);
    return read().pixmap(size / scale, scale, mode, state);
}

void DeferredIconEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
    const Added added{QString(), QSize(), pixmap, mode, state};
    if (m_read)
        addTo(m_icon, added);
    else
        m_added.append(added);
}

void DeferredIconEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    if (fileName.isEmpty())
        return;
    const Added added{fileName, size, QPixmap(), mode, state};
    if (m_read)
        addTo(m_icon, added);
    else
        m_added.append(added);
}

QString DeferredIconEngine::key() const
{
    // Written as the plain icon it reads into, so that a stream of it reads back without us.
    return QStringLiteral("QPixmapIconEngine");
}

QIconEngine *DeferredIconEngine::clone() const
{
    return new DeferredIconEngine(*this);
}

bool DeferredIconEngine::write(QDataStream &out) const
{
    // The plain icon's own stream, less the engine's name that the caller has already written.
    QByteArray bytes;
    {
        QDataStream plain(&bytes, QIODevice::WriteOnly);
        plain.setVersion(out.version());
        plain << read();
    }
    QDataStream skip(bytes);
    skip.setVersion(out.version());
    QString name;
    skip >> name;
    const qint64 at = skip.device()->pos();
    return out.writeRawData(bytes.constData() + at, int(bytes.size() - at)) == bytes.size() - at;
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return read().availableSizes(mode, state);
}

QString DeferredIconEngine::iconName()
{
    return read().name();
}

bool DeferredIconEngine::isNull()
{
    // A file added makes an icon that is not null, read or not, as Qt's own icon has it; asked
    // before every change of the icon, this must not read.
    if (!m_read)
        return m_added.isEmpty();
    return m_icon.isNull();
}

// Makes the icons of PNG files deferred, for every QIcon built from a file name in the program.
class DeferredIconPlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QIconEngineFactoryInterface" FILE "deferredicons.json")
public:
    QIconEngine *create(const QString &) override
    {
        // The file itself is added by the icon right after; an empty engine says it is null.
        return DeferredIconEngine::deferring() ? new DeferredIconEngine : nullptr;
    }
};

#include "deferredicons.moc"
