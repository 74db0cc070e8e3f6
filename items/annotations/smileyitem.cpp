/*
 * Provides a stamp picture that comes from a folder of pictures, from a file the operator picks or
 * from the document itself. The folder is listed into one list shared by the items, and the
 * chooser menu uses positions in that list as its data. m_embedded decides how a stamp is stored:
 * by path alone when it is false, by its pixels with an empty path when it is true. Reading takes
 * an empty path as the sign of an embedded picture, and looks for an unreadable path's file name
 * in the local folder.
 */
#include "smileyitem.h"

#include "framework/abstractscene.h"
#include "documentpictures.h"

#include "framework/commonparams.h"
#include "framework/hovereventitem.h"
#include "operatordialogs.h"
#include "programfolders.h"

#include <QCursor>
#include <QDir>
#include <QDomElement>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QIcon>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The two lists run in parallel: the same index in both means the same file.
struct PictureList
{
    QStringList names;
    QStringList paths;
};

PictureList& pictureList()
{
    static PictureList list;
    return list;
}

// Every file of the folder, hidden ones too, without following links; names ignore case in order.
void fillPictureList()
{
    PictureList& list = pictureList();
    // A filled list is kept, so files added to the folder later appear only after
    // forgetPictureList and the building of another item. While the list is empty, each new item
    // reads the folder again.
    if (!list.names.isEmpty())
        return;
    const QDir folder(SmileyItem::pictureFolder());
    const QFileInfoList entries
        = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        list.names << entry.fileName();
        list.paths << entry.absoluteFilePath();
    }
}

} // namespace

SmileyItem::SmileyItem(QGraphicsItem* parent, int id, void*)
    : PictureItem(parent, id, staticMetaObject)
{
    fillPictureList();
    // Not placed yet, but never without a picture; it is the default stamp's, by path, so that
    // what it stores reads back the same.
    loadPicture(QString());
}

SmileyItem::~SmileyItem() = default;

AbstractBaseItem* SmileyItem::clone(int id)
{
    return cloneAs<SmileyItem>(id);
}

QString SmileyItem::pictureFolder()
{
    const QString folder = ::getCommonParams(QString::fromLatin1(CommonParamsKey::SmileyPath)).toString();
    return folder.isEmpty() ? ProgramFolders::path(QStringLiteral("Smileys")) : folder;
}

QString SmileyItem::defaultPicture()
{
    return ProgramFolders::path(QStringLiteral("Smileys/nota.png"));
}

QStringList SmileyItem::pictureNames()
{
    return pictureList().names;
}

QStringList SmileyItem::picturePaths()
{
    return pictureList().paths;
}

void SmileyItem::forgetPictureList()
{
    // Nothing is read here: until the next SmileyItem is built, the chooser offers only its "..."
    // entry.
    pictureList() = PictureList();
}

QString SmileyItem::localPicture(const QString& path)
{
    // Either separator: the stored path may come from Windows.
    const QString name = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    // Only the last part of the path is used, and "." and ".." are refused, so the name can only
    // mean an entry directly in the folder. D:\x\ok.png gives ok.png; a path that ends in a
    // separator gives an empty name and no picture.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QFileInfo local(QDir(pictureFolder()), name);
    return local.isFile() && local.isReadable() ? local.absoluteFilePath() : QString();
}

void SmileyItem::loadPicture(const QString& path)
{
    // The core is given the default stamp's path in place of the empty one, so path() names that
    // file. If the file cannot be read, show falls back to the built-in picture.
    PictureItem::loadPicture(path.isEmpty() ? defaultPicture() : path);
}

void SmileyItem::setPictureImage(const QImage& image)
{
    PictureItem::setPictureImage(image);
    // setImage has cleared the path, so only the pixels can bring this picture back; the flag
    // makes toXml write them.
    m_embedded = true;
}

QImage SmileyItem::pictureImage() const
{
    return m_core.child()->pixmap().toImage();
}

void SmileyItem::fillChooserMenu(QMenu* menu)
{
    const QStringList names = pictureNames();
    const QStringList paths = picturePaths();
    const int n = int(std::min(names.size(), paths.size()));
    for (int i = 0; i < n; ++i)
        createMenuAction(menu, QIcon(paths.at(i)), names.at(i), false, nullptr, i);
    // The entry for a free choice takes the number after the last picture: with 12 pictures, 0 to
    // 11 pick one and 12 asks for a file.
    createMenuAction(menu, QIcon(), QStringLiteral("..."), false, nullptr, n);
}

void SmileyItem::applyChooserChoice(int data)
{
    const QStringList paths = picturePaths();
    // Must give the same count as in fillChooserMenu, since n itself means the file dialog. A list
    // changed while the menu is open would give the numbers another meaning.
    const int n = int(std::min(pictureNames().size(), paths.size()));
    if (data >= 0 && data < n) {
        m_embedded = false;
        loadPicture(paths.at(data));
        scaleToSize(m_core.naturalRect().size());
        return;
    }
    if (data != n)
        return;
    QString file;
    if (!askOperatorFile(false, tr("Select one image to add in the scene"),
                         getCommonParams(QString::fromLatin1(CommonParamsKey::ImagePath), QVariant()).toString(),
                         QStringLiteral("*png *jpg *jpeg *tiff *bmp"), &file))
        return;
    // A file picked by hand is stored by its pixels, so the document does not need it to stay
    // where it is. Setting the flag after the dialog leaves a cancelled choice without effect.
    m_embedded = true;
    loadPicture(file);
    scaleToSize(m_core.naturalRect().size());
}

void SmileyItem::edit()
{
    if (m_previewed)
        return;
    runOperatorMenu(QCursor::pos(), this, &SmileyItem::fillChooserMenu, &SmileyItem::applyChooserChoice);
}

// These numbers are the cases of applyPictureChoice and have nothing to do with those of the
// chooser menu.
void SmileyItem::fillPictureMenu(QMenu* menu)
{
    const QIcon none;
    createMenuAction(menu, none, tr("1:1"), false, nullptr, 0);
    createMenuAction(menu, none, tr("16x16"), false, nullptr, 1);
    createMenuAction(menu, none, tr("32x32"), false, nullptr, 2);
    createMenuAction(menu, none, tr("64x64"), false, nullptr, 3);
    createMenuAction(menu, none, tr("128x128"), false, nullptr, 4);
    menu->addSeparator();
    createMenuAction(menu, none, tr("transparence"), false, nullptr, 5);
}

void SmileyItem::applyPictureChoice(int data)
{
    switch (data) {
    case 0: scaleToSize(m_core.naturalRect().size()); break;
    // The square is a least size and not a limit: a 64 x 32 picture gets the scale max(0.25, 0.5)
    // = 0.5 and is shown at 32 x 16.
    case 1: scaleToSize(QSizeF(16, 16)); break;
    case 2: scaleToSize(QSizeF(32, 32)); break;
    case 3: scaleToSize(QSizeF(64, 64)); break;
    case 4: scaleToSize(QSizeF(128, 128)); break;
    case 5: m_core.toggleOpacity(); break;
    default: break;
    }
}

void SmileyItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    runOperatorMenu(event->screenPos(), this, &SmileyItem::fillPictureMenu, &SmileyItem::applyPictureChoice);
}

void SmileyItem::toXml(AttributeWriter e) const
{
    commonWriteXML(e);
    m_core.writeGeometry(e);
    if (m_embedded) {
        e.setAttribute(QStringLiteral("path"), QString());
        e.setAttribute(QStringLiteral("pixmap"), m_core.pictureText());
    } else {
        // No pixmap attribute is written here, so reading depends on the path or on a file of the
        // same name in the local folder.
        e.setAttribute(QStringLiteral("path"), m_core.path());
    }
}

bool SmileyItem::fromXml(const QDomElement& e)
{
    readPictureGeometry(e);

    // Without a scene there is no document reader, and the PictureCore functions then read without
    // a budget.
    DocumentPictures* pictures = LinkScene() ? LinkScene()->documentPictures() : nullptr;
    const QString path = e.attribute(QStringLiteral("path"));
    if (path.isEmpty()) {
        const QImage stored = PictureCore::storedImage(e, pictures);
        if (!stored.isNull()) {
            setPictureImage(stored);
        } else {
            // The item may have held an embedded picture before; a flag left on would store the
            // default stamp by its pixels.
            m_embedded = false;
            loadPicture(QString());
        }
    } else {
        m_embedded = false;
        QPixmap pixmap = PictureCore::readDocumentPicture(path, pictures);
        QString shown = path;
        // A stamp named by another computer's path is looked for in our stamps (one left out for
        // the document's budget is not).
        if (pixmap.isNull() && (!pictures || pictures->admittedPath(path).isEmpty())) {
            const QString local = localPicture(path);
            if (!local.isEmpty()) {
                // From here on the item carries the local path, so it is next stored with the
                // place where the stamp was found.
                shown = local;
                pixmap = PictureCore::readDocumentPicture(local, pictures);
                if (!pixmap.isNull() && pictures)
                    pictures->foundElsewhere(path);
            }
        }
        // The path is kept even when nothing could be read: show then displays the built-in
        // picture, but storing the item does not lose the name of its stamp.
        m_core.setPath(shown);
        m_core.show(pixmap);
    }
    finishPictureRead();
    return true;
}
