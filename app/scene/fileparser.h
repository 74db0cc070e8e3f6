#pragma once

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>

class AbstractBaseItem;
class Calibration;
class DocumentPictureReader;
class MesureScene;
class QGraphicsScene;
struct DecodedPicture;
class QIODevice;

// Reads and writes measurement documents (".cvn"): the scene rectangle, the underlay with its
// offset, the calibration and the items of the items layer. A read parses and checks the whole
// file (root, scene, a background that decodes) before it touches the scene, so a damaged or
// foreign file leaves the operator's work as it was; a caller that clears the scene before
// opening does so between checkDocument() and readScene(). One parser serves one operation.
class DocumentHeap;
class DocumentItems;

class FileParser : public QObject
{
    Q_OBJECT

public:
    // The most items a document may hold; a document of more is refused before anything is built.
    static constexpr qsizetype maxItems = 100000;

    FileParser();
    ~FileParser() override;

    [[nodiscard]] bool loadDocument(QString path, MesureScene* scene);
    // False for a null scene or a file that was not written whole; the old file then stays.
    [[nodiscard]] bool saveDocument(QString path, QGraphicsScene* scene);

    [[nodiscard]] bool parseDocument(QIODevice* device, MesureScene* scene);
    [[nodiscard]] bool readScene(const QDomNode& root, MesureScene* scene);
    void buildDocument(QDomDocument& doc, QGraphicsScene* scene);

    // Parses and checks the file at the path into the parser without touching any scene; then
    // readScene(parsedDocument().documentElement(), scene) reads what was checked; the items it
    // reads leave the parsed tree. Items in the plain form the program writes are not put in the
    // tree at all: they are kept as the file's text for that read.
    bool checkDocument(const QString& path);
    bool checkDevice(QIODevice* device);
    const QDomDocument& parsedDocument() const { return document; }

    // Why the last check or read failed, for the operator.
    QString errorString() const { return m_error; }
    // What the last read left out or refused, each already shown through askOperator.
    QStringList warnings() const { return m_warnings; }

    // Set by the caller before reading: adds the items only, locked.
    bool importMode = false;

private:
    // With underlayText, the PNG bytes of a plain underlay come there (empty when the picture is
    // not of the plain form) and the tree holds a marker in its place for their base64.
    void buildDocument(QDomDocument& doc, QGraphicsScene* scene, std::future<QByteArray>* underlayText);
    bool checkRoot(const QDomNode& root);
    struct PreparedItems;
    // mayHoldNonFinite false: the pass before the tree found every item's numbers finite.
    void prepareItems(const QDomElement& root, bool mayHoldNonFinite);
    void discardPreparedItems();
    bool adoptPreparedItems(const QDomNode& root, MesureScene* scene);
    void reportLeftOut(const QMap<QString, int>& leftOut);
    void reportNonFinite(const QMap<QString, int>& refused);
    // The folder of the file read, empty for a device.
    QString documentFolder() const;
    // Asks once, before any item is read, whether pictures outside the folders a document reads
    // from may be read.
    void askAboutOutsidePictures(const QDomElement& items, DocumentPictureReader* pictures);
    void reportPictures(const DocumentPictureReader& pictures);
    void warn(const QString& text);
    QString fileLabel() const;

    // The tree of the last parse, and the file it came from.
    QDomDocument document;
    QFile file;
    QString m_error;
    QStringList m_warnings;
    // The background that the check decoded, used by the read of the same root.
    QDomNode m_checkedRoot;
    // The check's pass over the bytes found every item's numbers finite: the read of the checked
    // root asks no element again.
    bool m_checkedItemsFinite = false;
    QImage m_background;
    bool m_hasBackground = false;
    // The underlay decoded while the rest of the file was parsed, for checkRoot.
    std::shared_ptr<const DecodedPicture> m_predecoded;
    // The items of the checked tree, built while its underlay decoded; the read of the same root
    // into the main scene takes them when nothing they depend on changed in between.
    std::unique_ptr<PreparedItems> m_prepared;
    // From the check of a large document to the end of its read (see DocumentHeap).
    std::unique_ptr<DocumentHeap> m_heap;
    // The checked tree's items when the check kept them as the file's text; the tree's items
    // element is then empty.
    std::unique_ptr<DocumentItems> m_items;
};
