/*
 * Checks how a picture stamp is chosen, sized, loaded, saved and read back. Each test starts with
 * a new program home and a new picture folder, and the list of pictures is static to SmileyItem,
 * so it has to be forgotten between tests or one would see another's files. Pop-up menus and file
 * dialogs are answered by handlers, which have to be installed before the call that opens them.
 * The document tests write an item with elementText(), change attributes of the parsed element and
 * read it into a second item.
 */
#include "framework/abstractbaseitem.h"
#include "elementtext.h"
#include "fileanswer.h"
#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "framework/itemfactory.h"
#include "annotations/operatordialogs.h"
#include "annotations/smileyitem.h"
#include "tooldriver.h"
#include "underlayscene.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

// QImage leaves new pixels uninitialised, so the fill is needed. The fixed format is the one a
// picture read back is converted to before it is compared.
QImage solid(int w, int h, QColor colour = QColor(40, 160, 90))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Measured from the resource instead of written as a number, so the tests still hold when the
// built-in picture is replaced. QPixmap needs the application object that QTEST_MAIN creates.
QSizeF builtInSize()
{
    return QSizeF(QPixmap(QStringLiteral(":/image.png")).size());
}

// Menu entries as "text:data", separators as "-".
QStringList entries(QMenu& menu)
{
    QStringList list;
    for (QAction* a : menu.actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char(':') + a->data().toString());
    return list;
}

// Answers the next pop-up menu with the entry of that text; an empty text dismisses it.
void answerMenu(const QString& text, QStringList* shown = nullptr)
{
    // The text is copied into the handler, but the list is held as a bare pointer: it must outlive
    // the pop-up, and cleanup() removes the handler once the test's locals are gone.
    setExecOperatorMenuHandler([text, shown](QMenu& menu) -> QAction* {
        if (shown)
            *shown = entries(menu);
        // A text that matches no entry ends in the same null answer as a dismissed menu, so a test
        // that picks an entry should also check what the pick brought about.
        for (QAction* a : menu.actions())
            if (!text.isEmpty() && a->text() == text)
                return a;
        return nullptr;
    });
}

} // namespace

class TestSmileyItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsEveryFileOfTheFolder_data();
    void listsEveryFileOfTheFolder();
    void stampSizesFollowShorterSide_data();
    void stampSizesFollowShorterSide();
    void transparenceToggles();
    void pressAndChooseFromList();
    void dismissedChooserKeepsDefault();

    void savedByPathOrEmbedded();
    void embeddedThenListedIsSavedByPath();
    void noDefaultStampShowsBuiltIn();
    void fifoPathShowsBuiltInAtOnce();
    void missingPathFoundByFileName_data();
    void missingPathFoundByFileName();
    void readLockedKeepsHandgripsLocked();

private:
    // The program's home, handed over in OPTRIX_HOME; the default stamp is looked for in its
    // Smileys folder. It is distinct from m_folder, the folder whose files the chooser lists, and
    // some tests rely on a file being in one and not in the other.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs before each data row, too. Assigning the new folders deletes those of the row before, so
// the list of pictures, which would still name the deleted files, is dropped as well.
void TestSmileyItem::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_folder = std::make_unique<QTemporaryDir>();
    qputenv("OPTRIX_HOME", QFile::encodeName(m_home->path()));
    setCommonParams(QString::fromLatin1(CommonParamsKey::SmileyPath), m_folder->path());
    SmileyItem::forgetPictureList();
    setExecOperatorDialogHandler({});
    setExecOperatorMenuHandler({});
}

// QtTest calls this after a failed check as well, so a handler that points to a list on the test's
// stack does not reach the next test.
void TestSmileyItem::cleanup()
{
    setExecOperatorDialogHandler({});
    setExecOperatorMenuHandler({});
    SmileyItem::forgetPictureList();
}

void TestSmileyItem::listsEveryFileOfTheFolder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("listed");
    // The folder is not filtered by type: the text file is expected among the pictures.
    QTest::newRow("b.png, A.png, notes.txt")
        << QStringList{"b.png", "A.png", "notes.txt"} << QStringList{"A.png", "b.png", "notes.txt"};
    // "link->b.png" is an instruction to the test, not a file name: it makes a symbolic link
    // called "link" that points to b.png.
    QTest::newRow("hidden file listed, link not")
        << QStringList{"b.png", ".hidden.png", "link->b.png"} << QStringList{".hidden.png", "b.png"};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
}

void TestSmileyItem::listsEveryFileOfTheFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QDir folder(m_folder->path());
    // Made in each row and named in no expected list, so a listing that let folders through would
    // fail.
    QVERIFY(folder.mkdir(QStringLiteral("subfolder")));
    for (const QString& file : files) {
        if (file.contains(QLatin1String("->"))) {
            const QStringList link = file.split(QStringLiteral("->"));
            QVERIFY(QFile::link(folder.filePath(link.at(1)), folder.filePath(link.at(0))));
        } else if (file.endsWith(QLatin1String(".png"))) {
            QVERIFY(solid(8, 8).save(folder.filePath(file)));
        } else {
            QFile text(folder.filePath(file));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture\n");
        }
    }
    SmileyItem item;
    QCOMPARE(SmileyItem::pictureNames(), listed);
    QCOMPARE(SmileyItem::picturePaths().size(), listed.size());
    for (int i = 0; i < listed.size(); ++i)
        QCOMPARE(SmileyItem::picturePaths().at(i), folder.absoluteFilePath(listed.at(i)));

    QMenu menu;
    item.fillChooserMenu(&menu);
    // An entry's data is its index in the list, and "..." carries the index one past the end:
    // three files give 0, 1 and 2, then "...:3", while an empty folder gives just "...:0".
    QStringList expected;
    for (int i = 0; i < listed.size(); ++i)
        expected << listed.at(i) + QLatin1Char(':') + QString::number(i);
    expected << QStringLiteral("...:%1").arg(listed.size());
    QCOMPARE(entries(menu), expected);

    // Files added later do not show: the list is kept.
    QVERIFY(solid(8, 8).save(folder.filePath(QStringLiteral("later.png"))));
    SmileyItem second;
    // Only a list with something in it is kept. In the empty folder's row the list is read again,
    // so later.png is expected there.
    QCOMPARE(SmileyItem::pictureNames(), listed.isEmpty() ? QStringList{"later.png"} : listed);
}

// The picture is 64 by 32 and the chosen size applies to its shorter side: 16 scales by 0.5 to 32
// by 16, and 128 scales by 4 to 256 by 128. The row with two choices shows that 1:1 goes back to
// the picture's own size rather than keeping the last scale.
void TestSmileyItem::stampSizesFollowShorterSide_data()
{
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<QSizeF>("shown");
    QTest::newRow("16x16") << QList<int>{1} << QSizeF(32, 16);
    QTest::newRow("16x16 then 1:1") << QList<int>{1, 0} << QSizeF(64, 32);
    QTest::newRow("32x32") << QList<int>{2} << QSizeF(64, 32);
    QTest::newRow("64x64") << QList<int>{3} << QSizeF(128, 64);
    QTest::newRow("128x128") << QList<int>{4} << QSizeF(256, 128);
}

void TestSmileyItem::stampSizesFollowShorterSide()
{
    QFETCH(QList<int>, choices);
    QFETCH(QSizeF, shown);
    SmileyItem item;
    item.setPictureImage(solid(64, 32));
    // No mouse gesture drew this stamp, so its frame is first set to the picture's own size.
    item.scaleToSize(item.naturalRect().size());
    QMenu menu;
    item.fillPictureMenu(&menu);
    QCOMPARE(entries(menu), (QStringList{"1:1:0", "16x16:1", "32x32:2", "64x64:3", "128x128:4", "-",
                                         "transparence:5"}));
    for (int choice : choices)
        item.applyPictureChoice(choice);
    QCOMPARE(item.boundingRect().size(), shown);
    // Scaling has to carry the rest of the item along: the second point of the measuring line sits
    // on the new bottom right corner and the first handgrip on the top left one.
    QCOMPARE(item.mline().at(1), item.boundingRect().bottomRight());
    QCOMPARE(item.handgripItems().at(0)->pos(), item.boundingRect().topLeft());
}

void TestSmileyItem::transparenceToggles()
{
    SmileyItem item;
    // 5 is the data of the "transparence" entry, which works as a switch: the first choice gives
    // half opacity, the second full opacity again.
    item.applyPictureChoice(5);
    QCOMPARE(item.pictureOpacity(), 0.5f);
    item.applyPictureChoice(5);
    QCOMPARE(item.pictureOpacity(), 1.0f);
}

// The whole gesture, with the chooser opening on the way. The drag of 50 by 40 must not size the
// stamp: it keeps the picture's 40 by 20 at scale 1 and stays where the button went down.
void TestSmileyItem::pressAndChooseFromList()
{
    QVERIFY(solid(40, 20).save(m_folder->filePath(QStringLiteral("b.png"))));
    QVERIFY(solid(10, 10).save(m_folder->filePath(QStringLiteral("A.png"))));
    UnderlayScene scene;
    QStringList shown;
    answerMenu(QStringLiteral("b.png"), &shown);
    std::unique_ptr<AbstractBaseItem> made(tooldriver::create(scene, QStringLiteral("SmileyItem")));
    auto* item = qobject_cast<SmileyItem*>(made.get());
    QVERIFY(item);
    QCOMPARE(item->getSubType(), quint32(ItemSubTypeAnnotation));
    tooldriver::press(item, QPointF(100, 80));
    tooldriver::move(item, QPointF(150, 120));
    QCOMPARE(tooldriver::release(item, QPointF(150, 120)), 3);
    QCOMPARE(shown, (QStringList{"A.png:0", "b.png:1", "...:2"}));
    QCOMPARE(item->naturalRect().size(), QSizeF(40, 20));
    QCOMPARE(item->pictureScale(), 1.0);
    QCOMPARE(item->pos(), QPointF(100, 80));
    QVERIFY(!item->embedded());
    QVERIFY(item->endEdition());
}

// An empty answer dismisses the chooser, which leaves the default stamp in place. Its 24 by 18
// pixels tell it from the other pictures used here.
void TestSmileyItem::dismissedChooserKeepsDefault()
{
    // The default stamp lies in the program's picture folder, not in the listed one.
    QVERIFY(QDir(m_home->path()).mkdir(QStringLiteral("Smileys")));
    QVERIFY(solid(24, 18).save(m_home->filePath(QStringLiteral("Smileys/nota.png"))));
    UnderlayScene scene;
    answerMenu(QString());
    std::unique_ptr<AbstractBaseItem> made(tooldriver::create(scene, QStringLiteral("SmileyItem")));
    auto* item = qobject_cast<SmileyItem*>(made.get());
    tooldriver::press(item, QPointF(30, 30));
    tooldriver::release(item, QPointF(30, 30));
    QCOMPARE(item->naturalRect().size(), QSizeF(24, 18));
    QCOMPARE(item->picturePath(), m_home->filePath(QStringLiteral("Smileys/nota.png")));
}

// A picture from the list is saved as a path without pixel data; one picked through the file
// dialog is saved as pixel data with an empty path. Either way, writing the item that was read
// must give the same text again.
void TestSmileyItem::savedByPathOrEmbedded()
{
    const QString listed = m_folder->filePath(QStringLiteral("b.png"));
    QVERIFY(solid(40, 20, Qt::red).save(listed));
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("other.png"));
    QVERIFY(solid(30, 60, Qt::blue).save(other));

    SmileyItem byPath;
    // The folder holds one file, so 0 is b.png and 1, used further down, is "...".
    byPath.applyChooserChoice(0);
    byPath.setPos(12, 34);
    byPath.applyPictureChoice(1);
    const QByteArray pathText = elementText(&byPath);
    QDomElement e = parse(pathText);
    QCOMPARE(e.attribute(QStringLiteral("path")), QFileInfo(listed).absoluteFilePath());
    QVERIFY(!e.hasAttribute(QStringLiteral("pixmap")));
    SmileyItem readPath;
    QVERIFY(readPath.fromXml(e));
    QCOMPARE(elementText(&readPath), pathText);
    // Size 16 on the shorter side of 40 by 20 gives 32 by 16, so the scale was read back along
    // with the path.
    QCOMPARE(readPath.boundingRect().size(), QSizeF(32, 16));
    QVERIFY(!readPath.embedded());

    SmileyItem embedded;
    // Has to come before the choice below, which asks for the file at once.
    answerFileDialog(other);
    embedded.applyChooserChoice(1); // "..."
    QVERIFY(embedded.embedded());
    const QByteArray embeddedText = elementText(&embedded);
    e = parse(embeddedText);
    QVERIFY(e.attribute(QStringLiteral("path")).isEmpty());
    QVERIFY(!e.attribute(QStringLiteral("pixmap")).isEmpty());
    // The picture travels with the document: the file may go.
    QVERIFY(QFile::remove(other));
    SmileyItem readEmbedded;
    readEmbedded.fromXml(e);
    QCOMPARE(elementText(&readEmbedded), embeddedText);
    // The decoded picture may have another pixel format, and QImage counts images of different
    // formats as unequal.
    QCOMPARE(readEmbedded.pictureImage().convertToFormat(QImage::Format_ARGB32), solid(30, 60, Qt::blue));
    std::unique_ptr<AbstractBaseItem> copy(readEmbedded.clone(5));
    QCOMPARE(elementText(copy.get()), embeddedText);
}

// Choosing a listed file has to undo the embedded state that came from the document, or the next
// save would write the old way, with pixel data instead of the path.
void TestSmileyItem::embeddedThenListedIsSavedByPath()
{
    const QString listed = m_folder->filePath(QStringLiteral("b.png"));
    QVERIFY(solid(40, 20).save(listed));
    SmileyItem source;
    source.setPictureImage(solid(16, 16, Qt::yellow));
    SmileyItem read;
    read.fromXml(parse(elementText(&source)));
    QVERIFY(read.embedded());
    read.applyChooserChoice(0);
    const QDomElement e = parse(elementText(&read));
    QCOMPARE(e.attribute(QStringLiteral("path")), QFileInfo(listed).absoluteFilePath());
    QVERIFY(!e.hasAttribute(QStringLiteral("pixmap")));
}

void TestSmileyItem::noDefaultStampShowsBuiltIn()
{
    // The listed folder holds a nota.png; the program's own picture folder does not.
    QVERIFY(solid(24, 18).save(m_folder->filePath(QStringLiteral("nota.png"))));
    SmileyItem item;
    // An empty path asks for the default stamp. The nota.png in the listed folder is a decoy:
    // taking it would give 24 by 18.
    item.loadPicture(QString());
    QCOMPARE(item.naturalRect().size(), builtInSize());
    SmileyItem read;
    QDomElement e = parse(elementText(&item));
    // With neither a path nor pixel data left, reading has to fall back in the same way.
    e.setAttribute(QStringLiteral("path"), QString());
    e.removeAttribute(QStringLiteral("pixmap"));
    read.fromXml(e);
    QCOMPARE(read.naturalRect().size(), builtInSize());
}

// Opening a FIFO for reading waits until something opens it for writing, which nothing does here,
// so the kind of file must be found out before it is opened.
void TestSmileyItem::fifoPathShowsBuiltInAtOnce()
{
    const QString fifo = m_folder->filePath(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    SmileyItem item;
    item.setPictureImage(solid(20, 10));
    QDomElement e = parse(elementText(&item));
    // The element still carries the pixel data of the 20 by 10 picture. The built-in size expected
    // below means that a path, once set, takes precedence over it.
    e.setAttribute(QStringLiteral("path"), fifo);
    QElapsedTimer timer;
    timer.start();
    SmileyItem read;
    read.fromXml(e); // opening the FIFO would block here
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(read.naturalRect().size(), builtInSize());
    // The stored path is kept although it could not be shown.
    QCOMPARE(read.picturePath(), fifo);
}

// Only the last part of the stored path counts, with backslashes taken as separators too:
// "C:\\pics\\Smileys\\b.png" is looked up as b.png in the picture folder. The last two rows end in
// names that do exist there, but as folders, and so must not be taken.
void TestSmileyItem::missingPathFoundByFileName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("found"); // in the picture folder; empty: the built-in picture
    QTest::newRow("Windows path") << QStringLiteral("C:\\pics\\Smileys\\b.png") << QStringLiteral("b.png");
    QTest::newRow("path of another machine") << QStringLiteral("/home/someone/Smileys/b.png") << QStringLiteral("b.png");
    QTest::newRow("name not in the folder") << QStringLiteral("C:\\pics\\Smileys\\c.png") << QString();
    QTest::newRow("parent folder") << QStringLiteral("C:\\pics\\..") << QString();
    QTest::newRow("folder itself") << QStringLiteral("C:\\pics\\sub") << QString();
}

void TestSmileyItem::missingPathFoundByFileName()
{
    QFETCH(QString, stored);
    QFETCH(QString, found);
    QVERIFY(solid(40, 20).save(m_folder->filePath(QStringLiteral("b.png"))));
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("sub")));
    SmileyItem item;
    QDomElement e = parse(elementText(&item));
    e.setAttribute(QStringLiteral("path"), stored);
    // The two corners span 40 by 20, the size of b.png.
    e.setAttribute(QStringLiteral("start"), QStringLiteral("-20x-10"));
    e.setAttribute(QStringLiteral("end"), QStringLiteral("20x10"));
    SmileyItem read;
    read.fromXml(e);
    if (found.isEmpty()) {
        QCOMPARE(read.naturalRect().size(), builtInSize());
        // When nothing is found, the item keeps the path as it was stored and not the name it
        // searched for.
        QCOMPARE(read.picturePath(), stored);
    } else {
        QCOMPARE(read.naturalRect().size(), QSizeF(40, 20));
        QCOMPARE(read.picturePath(), QFileInfo(m_folder->filePath(found)).absoluteFilePath());
    }
}

// The handgrips are items with a lock state of their own, so reading the attribute has to lock
// them as well as the stamp.
void TestSmileyItem::readLockedKeepsHandgripsLocked()
{
    SmileyItem item;
    QDomElement e = parse(elementText(&item));
    e.setAttribute(QStringLiteral("locked"), 1);
    SmileyItem read;
    read.fromXml(e);
    QVERIFY(read.locked());
    for (HoverEventItem* h : read.handgripItems())
        QVERIFY(h->lockstate());
}

QTEST_MAIN(TestSmileyItem)
#include "tst_smileyitem.moc"
