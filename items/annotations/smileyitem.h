#pragma once

#include "pictureitem.h"

#include <QStringList>

class QMenu;

// A small picture stamped onto the scene, chosen from the picture folder or from any image file.
// A picture of the folder is stored by its path; one chosen elsewhere travels in the document.
class SmileyItem : public PictureItem
{
    Q_OBJECT

public:
    explicit SmileyItem(QGraphicsItem* parent = nullptr, int id = 1, void* params = nullptr);
    ~SmileyItem() override;

    AbstractBaseItem* clone(int id) override;
    void edit() override;
    void toXml(AttributeWriter e) const override;
    bool fromXml(const QDomElement& e) override;

    // An empty path stands for the folder's default stamp.
    void loadPicture(const QString& path) override;
    // A picture that came without a file travels in the document.
    void setPictureImage(const QImage& image) override;
    bool embedded() const { return m_embedded; }
    QImage pictureImage() const;

    // The folder the stamps are listed from, and the default stamp.
    static QString pictureFolder();
    static QString defaultPicture();
    // The process-wide list of the folder's files (names and absolute paths, same order). Kept
    // once filled; forgetting it makes the next stamp list the folder again.
    static QStringList pictureNames();
    static QStringList picturePaths();
    static void forgetPictureList();

    // The chooser (on release and double click) and the context menu: entries and choice.
    void fillChooserMenu(QMenu* menu);
    void applyChooserChoice(int data);
    void fillPictureMenu(QMenu* menu);
    void applyPictureChoice(int data);

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    // A stored path that is missing here (a document from another machine): the file of that
    // name in the picture folder, else empty.
    static QString localPicture(const QString& path);

    bool m_embedded = false;
};
