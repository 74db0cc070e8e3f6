#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QLatin1String>
#include <QString>

// Static helpers shared by the XML writers and readers of documents, calibration files and user
// settings; never instantiated.
class ioQDom
{
public:
    ioQDom() = delete;

    static constexpr QLatin1String documentRoot{"QuantivueData"};
    static constexpr QLatin1String calibrationRoot{"QuantivueCalib"};
    static constexpr QLatin1String versionAttribute{"version"};
    static constexpr QLatin1String versionValue{"0.1"};
    static constexpr QLatin1String calibrationTag{"calibration"};
    static constexpr QLatin1String calibTag{"calib"};
    static constexpr QLatin1String sceneTag{"scene"};
    static constexpr QLatin1String backgroundTag{"background"};
    static constexpr QLatin1String itemsTag{"items"};
    static constexpr QLatin1String rectAttribute{"rect"};

    // Creates an element with the tag, appends it to parent and, unless text is a null string,
    // gives it a text node holding text.
    static QDomElement addElement(QDomDocument &doc, QDomNode &parent, const QString &tag,
                                  const QString &text);

    // Starts a file of ours: the declaration (version 1.0, utf-8 unless another encoding is named)
    // and the root element with the XML Schema namespaces and the version attribute.
    static QDomElement addRoot(QDomDocument &doc, const QString &rootTag,
                               QLatin1String encoding = QLatin1String("utf-8"));

    // Saves with an indentation of 4 as UTF-8 through a temporary file that replaces the file
    // only when everything was written; the old file stays on any failure.
    // The document's bytes, in the encoding its declaration names.
    static QByteArray documentBytes(const QDomDocument &doc);
    [[nodiscard]] static bool writeDocument(const QDomDocument &doc, const QString &path);
};
