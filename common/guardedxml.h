#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QDomDocument;
class QIODevice;

// The one way the program reads an XML file into a tree: its size and the nesting of its elements
// are checked before the tree is built. The DOM parser takes time growing at least with the
// square of the depth (a file of a few hundred kilobytes nested some ten thousand levels deep
// takes it over a minute), while the stream reader measures the depth in one linear pass.
// A refused file is damage like any other: `reason` is a phrase ("it is larger than 1048576
// bytes") that the reader puts into its own message naming the file.
class GuardedXml
{
public:
    GuardedXml() = delete;

    // Our files nest a handful of levels (a document: root, scene, items, an item and the item's
    // own elements); this leaves a wide margin.
    static constexpr int maxDepth = 32;

    // The largest file of each kind that is read (listed in the README); a calibration file's is
    // Calibration::maxFileSize.
    static constexpr qint64 userSettingsBytes = qint64(4) << 20;      // <user>.xml, _Keys, _Functors, _Mesures
    static constexpr qint64 cameraSettingsBytes = qint64(1) << 20;    // .cam
    static constexpr qint64 updateDescriptionBytes = qint64(1) << 20; // the update site's description
    // .cvn, with its underlay: the largest picture the program decodes (1024 MB) written as
    // base64 fits.
    static constexpr qint64 documentBytes = qint64(2) << 30;

    // Reads what is left of the device; false, with bytes emptied, when that is more than
    // maxBytes or cannot be read.
    [[nodiscard]] static bool readAll(QIODevice *device, qint64 maxBytes, QByteArray *bytes, QString *reason);
    [[nodiscard]] static bool readFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason);

    // True when some element lies deeper than maxDepth. Text that is not well-formed is left to
    // the tree's parser, which says where it fails.
    static bool nestedTooDeeply(const QByteArray &bytes);
    static bool nestedTooDeeply(const QString &text);

    // Builds doc (namespaces not processed) from text of at most maxBytes nested at most
    // maxDepth deep. Otherwise doc is emptied and false returned with the reason; line and
    // column are those of a fault in the XML, else 0.
    static bool setContent(QDomDocument *doc, const QByteArray &bytes, qint64 maxBytes, QString *reason,
                           int *line = nullptr, int *column = nullptr);
    // Text already decoded (an encoding its declaration names is not applied); maxBytes counts
    // its characters.
    static bool setContent(QDomDocument *doc, const QString &text, qint64 maxBytes, QString *reason);

    static QString tooLargeReason(qint64 maxBytes);
    static QString tooDeepReason();
};
