#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QPixmap>

// An icon made of picture files that reads them only when it is first drawn or asked about. Qt's
// own icon decodes each file the moment it is added, which at start-up means hundreds of pictures
// for buttons, menus and pages that are not on screen yet. Once read, everything is answered by a
// plain icon of the same files, so what is drawn is the same.
class DeferredIconEngine : public QIconEngine
{
public:
    DeferredIconEngine() = default;
    DeferredIconEngine(const DeferredIconEngine &other) = default;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine *clone() const override;
    bool write(QDataStream &out) const override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;

    // Whether the files have been read.
    bool isRead() const { return m_read; }

    // Whether icons of picture files are made deferred in this thread (not while one is being read,
    // so that its plain icon is a plain one).
    static bool deferring();

private:
    struct Added
    {
        QString fileName;
        QSize size;
        QPixmap pixmap;
        QIcon::Mode mode;
        QIcon::State state;
    };
    void addTo(QIcon &icon, const Added &added) const;
    const QIcon &read() const;

    mutable QList<Added> m_added;
    mutable QIcon m_icon;
    mutable bool m_read = false;
};
