#include "processingfactory.h"

#include "areadetections.h"
#include "circledetections.h"
#include "commongui.h"
#include "cvprocessing.h"
#include "filterprocessings.h"
#include "settingsfilters.h"

#include <QCoreApplication>

#include <utility>

namespace {

// Per process: a second process loading the library keeps its own panel and user name.
QString g_userName = QStringLiteral("anonymous");
commonGUI* g_panel = nullptr;
QMap<QString, QString> g_names;     // key -> translated name
QMap<QString, QString> g_namesInv;  // translated name -> key

// Name keys in the order they are translated; three of them name no class.
const char* const nameKeys[] = {
    QT_TRANSLATE_NOOP("NAMES", "Circle"),        QT_TRANSLATE_NOOP("NAMES", "ShapeCircle"),
    QT_TRANSLATE_NOOP("NAMES", "BlobArea"),      QT_TRANSLATE_NOOP("NAMES", "FormArea"),
    QT_TRANSLATE_NOOP("NAMES", "FormAreaMargin"), QT_TRANSLATE_NOOP("NAMES", "ShapeArea"),
    QT_TRANSLATE_NOOP("NAMES", "FormPolyArea"),  QT_TRANSLATE_NOOP("NAMES", "ShapePolyArea"),
    QT_TRANSLATE_NOOP("NAMES", "ShapePolyArea2"), QT_TRANSLATE_NOOP("NAMES", "CircleArea"),
    QT_TRANSLATE_NOOP("NAMES", "SquareArea"),    QT_TRANSLATE_NOOP("NAMES", "Threshold"),
    QT_TRANSLATE_NOOP("NAMES", "ThresholdOSTU"), QT_TRANSLATE_NOOP("NAMES", "CannyEdge"),
    QT_TRANSLATE_NOOP("NAMES", "Equalize"),      QT_TRANSLATE_NOOP("NAMES", "AutoAdjust"),
    QT_TRANSLATE_NOOP("NAMES", "ColorEdges"),
};

const QStringList imageProcKeys = {
    QStringLiteral("ThresholdOSTU"), QStringLiteral("Threshold"), QStringLiteral("CannyEdge"),
    QStringLiteral("ColorEdges"),    QStringLiteral("Equalize"),  QStringLiteral("AutoAdjust"),
};

const QStringList detectionKeys = {
    QStringLiteral("Circle"),         QStringLiteral("ShapeCircle"),  QStringLiteral("FormArea"),
    QStringLiteral("FormAreaMargin"), QStringLiteral("ShapeArea"),    QStringLiteral("FormPolyArea"),
    QStringLiteral("ShapePolyArea2"), QStringLiteral("ShapePolyArea"),
};

template <typename T>
cvProcessing* make()
{
    return new T();
}

// One line per class; the key is the class name.
const std::pair<const char*, cvProcessing* (*)()> classTable[] = {
    {"Circle", make<Circle>},
    {"ShapeCircle", make<ShapeCircle>},
    {"ShapeArea", make<ShapeArea>},
    {"FormArea", make<FormArea>},
    {"FormAreaMargin", make<FormAreaMargin>},
    {"ShapePolyArea", make<ShapePolyArea>},
    {"ShapePolyArea2", make<ShapePolyArea2>},
    {"FormPolyArea", make<FormPolyArea>},
    {"CannyEdge", make<CannyEdge>},
    {"Threshold", make<Threshold>},
    {"ThresholdOSTU", make<ThresholdOSTU>},
    {"Equalize", make<Equalize>},
    {"AutoAdjust", make<AutoAdjust>},
    {"ColorEdges", make<ColorEdges>},
};

QString keyFor(const QString& name)
{
    const QString key = g_namesInv.value(name);
    return key.isEmpty() ? name : key;
}

QStringList translated(const QStringList& keys)
{
    QStringList out;
    out.reserve(keys.size());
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
    const QString key = keyFor(name);
    for (const auto& [className, create] : classTable) {
        if (key == QLatin1String(className))
            return create();
    }
    return nullptr;
}

void InitProcessingNames()
{
    g_names.clear();
    g_namesInv.clear();
    for (const char* key : nameKeys)
        g_names.insert(QString::fromLatin1(key), QCoreApplication::translate("NAMES", key));
    // In key order, so of two keys sharing a translation the last one wins.
    for (auto it = g_names.cbegin(); it != g_names.cend(); ++it)
        g_namesInv.insert(it.value(), it.key());
}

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
    return translated(imageProcKeys);
}

QStringList detectionAvailable()
{
    return translated(detectionKeys);
}

QStringList imageProcAvailableNoTr()
{
    return imageProcKeys;
}

QStringList detectionAvailableNoTr()
{
    return detectionKeys;
}

QStringList processingInterfaceVersion(void*)
{
    return {QStringLiteral("OpenCV"), QStringLiteral("r01010"), QStringLiteral("2020.01.13"),
            QStringLiteral("Corvane")};
}

void processingSetUserName(QString name)
{
    g_userName = std::move(name);
    if (g_names.isEmpty())
        InitProcessingNames();
    if (!g_panel)
        g_panel = new commonGUI();  // lives as long as the process
}

QString processingIconPath(const QString& name)
{
    const QString key = keyFor(name);
    if (key == QLatin1String("Circle") || key == QLatin1String("ShapeCircle"))
        return QStringLiteral(":/images/circleP.png");
    if (key == QLatin1String("CircleArea"))
        return QStringLiteral(":/images/CircleArea.png");
    static const QStringList squares = {
        QStringLiteral("SquareArea"),    QStringLiteral("ShapeArea"),      QStringLiteral("FormArea"),
        QStringLiteral("ShapePolyArea"), QStringLiteral("ShapePolyArea2"), QStringLiteral("FormPolyArea"),
    };
    if (squares.contains(key))
        return QStringLiteral(":/images/SquareArea.png");
    if (key == QLatin1String("Threshold"))
        return QStringLiteral(":/images/treshold.png");
    if (key == QLatin1String("CannyEdge"))
        return QStringLiteral(":/images/CannyEdge.png");
    if (key == QLatin1String("Equalize"))
        return QStringLiteral(":/images/equalize.png");
    return {};
}

QPixmap getProcessingIconFor(QString name)
{
    const QString path = processingIconPath(name);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

void processingtoXML(QString)
{
}

void processingfromXML(QString)
{
}
