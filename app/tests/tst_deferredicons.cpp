// Deferred icons answer what Qt's own icon of the same files answers, and read nothing before.
// The files compared are named without the PNG suffix, so that the plug-in imported below stays out
// of the plain icons; the plug-in itself is checked through files that carry it.
#include "shell/deferredicons.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtTest>


Q_IMPORT_PLUGIN(DeferredIconPlugin)

// One addition to an icon: a file (with a size or not), or a picture when the name is empty.
struct Added
{
    Added(const char *file = nullptr, QSize wanted = QSize(), QIcon::Mode m = QIcon::Normal, QIcon::State s = QIcon::Off)
        : name(QString::fromLatin1(file)), size(wanted), mode(m), state(s)
    {
    }
    QString name;
    QSize size;
    QIcon::Mode mode;
    QIcon::State state;
};
using Additions = QList<Added>;
Q_DECLARE_METATYPE(Additions)

class tst_DeferredIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersAsThePlainIcon_data();
    void answersAsThePlainIcon();
    void readsAtFirstUse();
    void programIconsOfPngFilesAreDeferred();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

namespace {

// A picture whose every pixel differs from its neighbours, half transparent at the left.
QImage picture(int side, QRgb tint)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgba((qRed(tint) + 7 * x) & 255, (qGreen(tint) + 11 * y) & 255, qBlue(tint),
                                       x < side / 2 ? 128 : 255));
    return image;
}

QByteArray streamed(const QIcon &icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    return bytes;
}

QImage painted(const QIcon &icon, QIcon::Mode mode, QIcon::State state)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(4, 6, 24, 20), Qt::AlignCenter, mode, state);
    return image;
}

} // namespace

void tst_DeferredIcons::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(picture(16, qRgb(200, 10, 30)).save(path("a16.img"), "PNG"));
    QVERIFY(picture(32, qRgb(20, 100, 230)).save(path("a32.img"), "PNG"));
    QVERIFY(picture(48, qRgb(90, 60, 10)).save(path("b48.img"), "PNG"));
    QFile damaged(path("damaged.img"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    QFile whole(path("a32.img"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    damaged.write(whole.read(60));  // the header and part of the first chunk
}

void tst_DeferredIcons::answersAsThePlainIcon_data()
{
    QTest::addColumn<Additions>("additions");
    const QSize any;
    QTest::newRow("one file") << Additions{{"a16.img"}};
    QTest::newRow("three sizes") << Additions{{"a16.img"}, {"b48.img"}, {"a32.img"}};
    QTest::newRow("size given and found") << Additions{{"a32.img", QSize(32, 32)}};
    QTest::newRow("size given, not found") << Additions{{"a32.img", QSize(24, 24)}};
    QTest::newRow("modes and states") << Additions{{"a16.img", any, QIcon::Normal, QIcon::Off},
                                                   {"a32.img", any, QIcon::Disabled, QIcon::On},
                                                   {"b48.img", any, QIcon::Selected, QIcon::Off}};
    QTest::newRow("missing file") << Additions{{"missing.img"}};
    QTest::newRow("damaged file") << Additions{{"damaged.img"}};
    QTest::newRow("damaged beside a good one") << Additions{{"damaged.img"}, {"a16.img"}};
    QTest::newRow("picture, then a file") << Additions{{nullptr}, {"a32.img", any, QIcon::Active}};
}

void tst_DeferredIcons::answersAsThePlainIcon()
{
    QFETCH(Additions, additions);
    const QPixmap green = QPixmap::fromImage(picture(20, qRgb(0, 200, 0)));
    QIcon plain;
    auto *engine = new DeferredIconEngine;
    for (const Added &a : additions) {
        if (a.name.isEmpty()) {
            plain.addPixmap(green, a.mode, a.state);
            engine->addPixmap(green, a.mode, a.state);
        } else {
            plain.addFile(path(a.name), a.size, a.mode, a.state);
            engine->addFile(path(a.name), a.size, a.mode, a.state);
        }
    }
    const QIcon deferred(engine);
    QVERIFY(!engine->isRead());

    QCOMPARE(deferred.isNull(), plain.isNull());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            QCOMPARE(deferred.availableSizes(mode, state), plain.availableSizes(mode, state));
            QCOMPARE(painted(deferred, mode, state), painted(plain, mode, state));
            for (const int side : {8, 16, 24, 32, 40, 64}) {
                const QSize size(side, side - 4);
                QCOMPARE(deferred.actualSize(size, mode, state), plain.actualSize(size, mode, state));
                QCOMPARE(deferred.pixmap(size, mode, state).toImage(), plain.pixmap(size, mode, state).toImage());
                const QPixmap sharp = deferred.pixmap(size, 2.0, mode, state);
                const QPixmap plainSharp = plain.pixmap(size, 2.0, mode, state);
                QCOMPARE(sharp.toImage(), plainSharp.toImage());
                QCOMPARE(sharp.devicePixelRatio(), plainSharp.devicePixelRatio());
            }
        }
    QVERIFY(engine->isRead());
    // Streamed, it is the plain icon's stream, and it reads back as one.
    QCOMPARE(streamed(deferred), streamed(plain));
    QIcon back;
    QDataStream in(streamed(deferred));
    in >> back;
    QCOMPARE(back.pixmap(QSize(32, 32)).toImage(), plain.pixmap(QSize(32, 32)).toImage());
}

void tst_DeferredIcons::readsAtFirstUse()
{
    auto *engine = new DeferredIconEngine;
    engine->addFile(path("a32.img"), QSize(), QIcon::Normal, QIcon::Off);
    QIcon icon(engine);
    icon.addFile(path("a16.img"));
    QVERIFY(!icon.isNull());
    QVERIFY(!engine->isRead());
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
    QVERIFY(engine->isRead());

    // A copy changed after it was made takes its own files and leaves the first icon as it was.
    QIcon changed = icon;
    changed.addFile(path("b48.img"));
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
    QCOMPARE(changed.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16), QSize(48, 48)}));
}

void tst_DeferredIcons::programIconsOfPngFilesAreDeferred()
{
    QVERIFY(QFile::copy(path("a32.img"), path("kept.png")));
    QVERIFY(QFile::copy(path("a32.img"), path("gone.png")));
    const QIcon kept(path("kept.png"));
    const QIcon gone(path("gone.png"));
    // Read when first drawn: a file removed before then draws nothing.
    QVERIFY(QFile::remove(path("gone.png")));
    QVERIFY(gone.pixmap(QSize(32, 32)).isNull());
    QIcon plain;
    plain.addFile(path("a32.img"));
    QCOMPARE(kept.pixmap(QSize(24, 24)).toImage(), plain.pixmap(QSize(24, 24)).toImage());

    // Files added one after the other to one icon, as forms do, all stay.
    QVERIFY(QFile::copy(path("a16.img"), path("small.png")));
    QIcon two(path("small.png"));
    two.addFile(path("kept.png"), QSize(), QIcon::Disabled);
    plain.addFile(path("a16.img"), QSize(), QIcon::Normal);
    QCOMPARE(two.availableSizes(QIcon::Disabled), QList<QSize>{QSize(32, 32)});
    QCOMPARE(two.availableSizes(QIcon::Normal), QList<QSize>{QSize(16, 16)});
}

QTEST_MAIN(tst_DeferredIcons)
#include "tst_deferredicons.moc"
