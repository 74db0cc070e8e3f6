/*
 * Creates processing objects by name and supplies the menus, translations and pictures that go
 * with them. All of it is read from the constant table kinds, where kindOf finds an entry by key.
 * Callers may pass a key or a translated name: keyFor maps the latter back through g_namesInv.
 * Both name maps stay empty until processingSetUserName or InitProcessingNames has run; until then
 * keys still work, but translated names are not recognised.
 */
#include "processingfactory.h"

#include "detections/areadetections.h"
#include "detections/circledetections.h"
#include "commongui.h"
#include "cvprocessing.h"
#include "filters/filterprocessings.h"
#include "settingsfilters.h"
#include "uniquenames.h"

#include <QCoreApplication>

#include <utility>

namespace {

// Per process: a second process loading the library keeps its own panel and user name.
QString g_userName = QStringLiteral("anonymous");
commonGUI* g_panel = nullptr;
QMap<QString, QString> g_names;     // key -> translated name
QMap<QString, QString> g_namesInv;  // translated name -> key

// Each instance is an ordinary function with the same signature, so its address can stand in the
// constexpr table whatever class it creates.
template <typename T>
cvProcessing* make()
{
    return new T();
}

using P = ProcessingMenu;

// One line per key, within a menu in menu order; the key is the class name. Three keys name no
// class: they only carry a translation and a picture.
constexpr ProcessingKind kinds[] = {
    {QT_TRANSLATE_NOOP("NAMES", "ThresholdOSTU"), make<ThresholdOSTU>, nullptr, P::ImageProcs},
    {QT_TRANSLATE_NOOP("NAMES", "Threshold"), make<Threshold>, ":/images/treshold.png", P::ImageProcs},
    {QT_TRANSLATE_NOOP("NAMES", "CannyEdge"), make<CannyEdge>, ":/images/CannyEdge.png", P::ImageProcs},
    {QT_TRANSLATE_NOOP("NAMES", "ColorEdges"), make<ColorEdges>, nullptr, P::ImageProcs},
    {QT_TRANSLATE_NOOP("NAMES", "Equalize"), make<Equalize>, ":/images/equalize.png", P::ImageProcs},
    {QT_TRANSLATE_NOOP("NAMES", "AutoAdjust"), make<AutoAdjust>, nullptr, P::ImageProcs},

    {QT_TRANSLATE_NOOP("NAMES", "Circle"), make<Circle>, ":/images/circleP.png", P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "ShapeCircle"), make<ShapeCircle>, ":/images/circleP.png", P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "FormArea"), make<FormArea>, ":/images/SquareArea.png", P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "FormAreaMargin"), make<FormAreaMargin>, nullptr, P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "ShapeArea"), make<ShapeArea>, ":/images/SquareArea.png", P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "FormPolyArea"), make<FormPolyArea>, ":/images/SquareArea.png", P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "ShapePolyArea2"), make<ShapePolyArea2>, ":/images/SquareArea.png",
     P::Detections},
    {QT_TRANSLATE_NOOP("NAMES", "ShapePolyArea"), make<ShapePolyArea>, ":/images/SquareArea.png", P::Detections},

    {QT_TRANSLATE_NOOP("NAMES", "BlobArea"), nullptr, nullptr, P::None},
    {QT_TRANSLATE_NOOP("NAMES", "CircleArea"), nullptr, ":/images/CircleArea.png", P::None},
    {QT_TRANSLATE_NOOP("NAMES", "SquareArea"), nullptr, ":/images/SquareArea.png", P::None},
};
// kindOf returns the first match, so a second entry with the same key could never be reached.
static_assert(namesAreUnique(kinds, &ProcessingKind::key), "two processing kinds hold the same key");

QStringList keys(ProcessingMenu menu)
{
    QStringList list;
    for (const ProcessingKind& kind : kinds) {
        if (kind.menu == menu)
            list << QString::fromLatin1(kind.key);
    }
    return list;
}

const ProcessingKind* kindOf(const QString& key)
{
    for (const ProcessingKind& kind : kinds) {
        if (key == QLatin1String(kind.key))
            return &kind;
    }
    return nullptr;
}

// A name without an entry in the inverse map is taken to be a key already. Should a text be both a
// translation and a key, the translation wins.
QString keyFor(const QString& name)
{
    const QString key = g_namesInv.value(name);
    return key.isEmpty() ? name : key;
}

QStringList translated(const QStringList& keys)
{
    QStringList out;
    out.reserve(keys.size());
    // A missing key adds an empty string instead of being skipped, so the result keeps the length
    // and order of the key list.
    for (const QString& key : keys)
        out << g_names.value(key);
    return out;
}

} // namespace

commonGUI* processingPanel()
{
    return g_panel;
}

cvProcessing* processingCreate(const QString& name, QWidget*, void*)
{
    const ProcessingKind* kind = kindOf(keyFor(name));
    // The second test is needed for keys such as BlobArea, which are found in the table but have
    // no class to create.
    return kind && kind->make ? kind->make() : nullptr;
}

void InitProcessingNames()
{
    // Without clearing, translated names from an earlier language would stay in the inverse map
    // and still be accepted.
    g_names.clear();
    g_namesInv.clear();
    // translate returns the key itself when no translation is installed, so the name is then equal
    // to the key.
    for (const ProcessingKind& kind : kinds)
        g_names.insert(QString::fromLatin1(kind.key), QCoreApplication::translate("NAMES", kind.key));
    // In key order, so of two keys sharing a translation the last one wins.
    for (auto it = g_names.cbegin(); it != g_names.cend(); ++it)
        g_namesInv.insert(it.value(), it.key());
}

// Gives out the live map, not a copy: it changes with the next InitProcessingNames, and edits by a
// caller show up in the translated lists.
QMap<QString, QString>* getProcessing_NamesRef()
{
    return &g_names;
}

QMap<QString, QString>* getProcessing_NamesInvRef()
{
    return &g_namesInv;
}

QStringList imageProcAvailable()
{
    return translated(imageProcAvailableNoTr());
}

QStringList detectionAvailable()
{
    return translated(detectionAvailableNoTr());
}

QStringList imageProcAvailableNoTr()
{
    // Keys do not depend on the language, so one list can serve all calls, while the translated
    // lists are built anew each time.
    static const QStringList list = keys(ProcessingMenu::ImageProcs);
    return list;
}

QStringList detectionAvailableNoTr()
{
    static const QStringList list = keys(ProcessingMenu::Detections);
    return list;
}

QStringList processingInterfaceVersion(void*)
{
    return {QStringLiteral("OpenCV"), QStringLiteral("r01010"), QStringLiteral("2020.01.13"),
            QStringLiteral("Corvane")};
}

void processingSetUserName(QString name)
{
    g_userName = std::move(name);
    // Later calls keep the names as they are, so after a change of translator InitProcessingNames
    // has to be called directly.
    if (g_names.isEmpty())
        InitProcessingNames();
    if (!g_panel)
        g_panel = new commonGUI();  // lives as long as the process
}

QString processingIconPath(const QString& name)
{
    const ProcessingKind* kind = kindOf(keyFor(name));
    return kind && kind->picture ? QString::fromLatin1(kind->picture) : QString();
}

QPixmap getProcessingIconFor(QString name)
{
    const QString path = processingIconPath(name);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

std::span<const ProcessingKind> processingKinds()
{
    return kinds;
}

void processingtoXML(QString)
{
}

void processingfromXML(QString)
{
}
