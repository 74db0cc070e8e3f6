// The picture stamp's folder on a first start: this program is built into a folder of its own
// with the shipped pictures beside it ("Smileys"), as the real program is.

#include "framework/abstractbaseitem.h"
#include "annotations/operatordialogs.h"
#include "windowfixture.h"
#include "scene/mesurescene.h"
#include "annotations/smileyitem.h"
#include "views/graphicsview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test arranges the home's "Smileys" folder first, then logs in, then looks at the folder,
// because it is filled between these two points. The menu the stamp opens is answered by a
// handler, so no test waits for a person.
class tst_StampFolder : public QObject, private WindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartOffersTheShippedPictures_data();
    void firstStartOffersTheShippedPictures();
    void ownPicturesAreKept();

private:
    static QStringList shipped();
};

QStringList tst_StampFolder::shipped()
{
    // Sorted by name, so that the list can be compared directly with the copied folder and with
    // the menu. It is read at run time, so a new shipped picture needs no change here.
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/Smileys")).entryList(QDir::Files, QDir::Name);
}

void tst_StampFolder::init()
{
    setUpHome();
    // The picture list is kept outside any single stamp; forgetting it makes the program look into
    // this test's home and not use the previous one's list.
    SmileyItem::forgetPictureList();
}

void tst_StampFolder::cleanup()
{
    tearDownHome();
    // The handler captures a local list of the test by reference and must not outlive it.
    setExecOperatorMenuHandler({});
    SmileyItem::forgetPictureList();
}

void tst_StampFolder::firstStartOffersTheShippedPictures_data()
{
    QTest::addColumn<bool>("folderMadeBefore");
    QTest::newRow("no folder") << false;
    QTest::newRow("empty folder") << true;
}

// The stamp placed on the main view offers the shipped pictures, and its default is there.
void tst_StampFolder::firstStartOffersTheShippedPictures()
{
    QFETCH(bool, folderMadeBefore);
    const QStringList pictures = shipped();
    // Without this check, two empty lists would compare as equal further down; nota.png is also
    // the default expected at the end.
    QVERIFY2(pictures.contains(QStringLiteral("nota.png")), qPrintable(pictures.join(QLatin1Char(' '))));
    if (folderMadeBefore)
        QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("Smileys")));

    auto window = logIn(QStringLiteral("Stamper"));
    // Filling the folder must raise no question titled "Smiley" during the start.
    for (const OperatorQuestion &q : std::as_const(m_startQuestions))
        QVERIFY2(q.title != QLatin1String("Smiley"), qPrintable(q.text));
    QCOMPARE(QDir(m_home->path() + QStringLiteral("/Smileys")).entryList(QDir::Files, QDir::Name), pictures);

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QStringList offered;
    // Returning null is what a menu closed without a choice gives, so the stamp keeps its default
    // picture.
    setExecOperatorMenuHandler([&offered](QMenu &menu) -> QAction * {
        for (QAction *action : menu.actions())
            offered << action->text();
        return nullptr;
    });
    window->scene()->SetSelect(QStringLiteral("SmileyItem"), 0);
    QWidget *viewport = window->mainView()->viewport();
    const QPoint at = window->mainView()->mapFromScene(QPointF(40, 40));
    // Mouse events go to the viewport, hence the scene point mapped to its coordinates. SetSelect
    // comes first, so that the click places a stamp.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(offered, pictures + QStringList{QStringLiteral("...")});

    SmileyItem *stamp = nullptr;
    // toGraphicsObject gives null for plain items, and qobject_cast passes null on, so other
    // overlay items are skipped.
    for (QGraphicsItem *item : window->scene()->getOverlayItems())
        if (auto *found = qobject_cast<SmileyItem *>(item->toGraphicsObject()))
            stamp = found;
    QVERIFY(stamp);
    QCOMPARE(stamp->picturePath(), m_home->path() + QStringLiteral("/Smileys/nota.png"));
    QVERIFY(!stamp->pictureImage().isNull());
}

// A folder that already holds pictures is the operator's: nothing is added to it.
void tst_StampFolder::ownPicturesAreKept()
{
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("Smileys")));
    QImage own(8, 8, QImage::Format_ARGB32);
    own.fill(Qt::red);
    QVERIFY(own.save(m_home->path() + QStringLiteral("/Smileys/own.png")));
    auto window = logIn(QStringLiteral("Stamper"));
    // A single file is enough for the folder to count as the operator's.
    QCOMPARE(QDir(m_home->path() + QStringLiteral("/Smileys")).entryList(QDir::Files), QStringList{"own.png"});
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_StampFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stampfolder.moc"
