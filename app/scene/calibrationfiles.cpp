#include "calibration.h"

#include "askoperator.h"
#include "ioqdom.h"
#include "programfolders.h"
#include "variantcodec.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <cmath>

namespace {

QString numberText(const QVariant &value)
{
    return variantToString(value);
}

// Absent or unreadable numbers read as 0.
QVariant numberValue(const QString &text, QMetaType::Type type)
{
    bool ok = true;
    const QVariant v = stringToVariant(text, type, &ok);
    return ok ? v : QVariant();
}

double readDouble(const QDomElement &e, const QString &name)
{
    return numberValue(e.attribute(name), QMetaType::Double).toDouble();
}

qint32 readInt(const QDomElement &e, const QString &name)
{
    return numberValue(e.attribute(name), QMetaType::Int).toInt();
}

QString itemValueName(int index)
{
    return QStringLiteral("itemValue%1").arg(index);
}

// Calibration names come from loaded files: keep them a plain name inside the Calibrations folder.
QString plainFileName(const QString &name)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString plain;
    plain.reserve(name.size());
    for (const QChar c : name)
        plain.append(reserved.contains(c) || c.category() == QChar::Other_Control ? QChar(u'_') : c);
    plain = plain.trimmed();
    while (plain.startsWith(u'.'))
        plain.remove(0, 1);
    return plain.isEmpty() ? QStringLiteral("Calibration") : plain;
}

void tellReadFailure(const QString &path, const QString &reason)
{
    askOperator({QMessageBox::Warning, Calibration::tr("Calibration"),
                 Calibration::tr("The calibration file %1 cannot be loaded: %2.\n"
                                 "The current calibration is kept.")
                     .arg(QDir::toNativeSeparators(path), reason),
                 QMessageBox::Ok, QMessageBox::NoButton});
}

} // namespace

bool Calibration::toXml(QDomElement &e) const
{
    const auto text = [&e](const char *name, const QString &value) {
        e.setAttribute(QLatin1String(name), value);
    };
    const auto number = [&e](const char *name, const QVariant &value) {
        e.setAttribute(QLatin1String(name), numberText(value));
    };
    text("operatorName", operatorName);
    text("operationDate", operationDate);
    text("operationName", operationName);
    text("operationMode", operationMode);
    text("operatedModule", cameraState.moduleName);
    text("operatedCameraModel", cameraState.cameraModel);
    text("operatedCamerasSN", cameraState.cameraSerial);
    text("operatedLensModel", operatedLensModel);
    text("operatedLensFocal", operatedLensFocal);
    number("referenceDistancePos", referenceDistancePos);
    number("precisionNumber", precisionNumber);
    number("referenceZoomPos", cameraState.zoom);
    number("referenceFocusPos", cameraState.focus);
    number("circleRadiusAbs", circleRadiusAbs);
    number("circleRadiusInPixels", circleRadiusInPixels);
    number("circleRadiusInMM", circleRadiusInMM);
    number("factorToMM", factorToMM);
    number("pixelsPerMM", pixelsPerMM);
    number("calibrationUnitBase", calibrationUnitBase);
    number("pixelsPerCalibrationUnit", pixelsPerCalibrationUnit);
    text("calibrationUnitName", calibrationUnitName);
    number("calibrationType", calibrationType);
    number("imageWidth", cameraState.imageWidth);
    number("imageHeight", cameraState.imageHeight);
    number("deskDpiCommon", deskDpiCommon);
    number("deskPhysicalDpiX", deskPhysicalDpiX);
    number("deskPhysicalDpiY", deskPhysicalDpiY);
    number("deskLogicalDpiX", deskLogicalDpiX);
    number("deskLogicalDpiY", deskLogicalDpiY);
    number("deskWidth", deskWidth);
    number("deskWidthMM", deskWidthMM);
    number("deskHeight", deskHeight);
    number("deskHeightMM", deskHeightMM);
    number("lockState", 0);
    number("intReserved", 0);
    number("intItemEnd", cameraState.count);
    for (int i = 0; i < 48; ++i)
        e.setAttribute(itemValueName(i), numberText(cameraState.values[i]));
    return true;
}

// Lenient like every reader of ours (missing attributes give empty texts and zeros), except that
// a calibration without a usable factor would zero every measure: it is refused and nothing changes.
bool Calibration::fromXml(const QDomElement &e)
{
    if (e.isNull())
        return false;
    const double factor = readDouble(e, QStringLiteral("pixelsPerCalibrationUnit"));
    if (!std::isfinite(factor) || factor <= 0)
        return false;

    const auto text = [&e](const char *name) { return e.attribute(QLatin1String(name)); };
    const auto dbl = [&e](const char *name) { return readDouble(e, QLatin1String(name)); };
    const auto num = [&e](const char *name) { return readInt(e, QLatin1String(name)); };

    operatorName = text("operatorName");
    operationDate = text("operationDate");
    operationName = text("operationName");
    operationMode = text("operationMode");
    operatedLensModel = text("operatedLensModel");
    operatedLensFocal = text("operatedLensFocal");
    cameraState.moduleName = text("operatedModule");
    cameraState.cameraModel = text("operatedCameraModel");
    cameraState.cameraSerial = text("operatedCamerasSN");
    calibrationUnitName = text("calibrationUnitName");

    referenceDistancePos = dbl("referenceDistancePos");
    cameraState.zoom = dbl("referenceZoomPos");
    cameraState.focus = dbl("referenceFocusPos");
    calibrationUnitBase = dbl("calibrationUnitBase");
    pixelsPerCalibrationUnit = factor;
    circleRadiusAbs = dbl("circleRadiusAbs");
    circleRadiusInMM = dbl("circleRadiusInMM");
    circleRadiusInPixels = dbl("circleRadiusInPixels");
    factorToMM = dbl("factorToMM");
    pixelsPerMM = dbl("pixelsPerMM");
    deskDpiCommon = dbl("deskDpiCommon");

    precisionNumber = num("precisionNumber");
    cameraState.imageWidth = num("imageWidth");
    cameraState.imageHeight = num("imageHeight");
    calibrationType = num("calibrationType");
    deskPhysicalDpiX = num("deskPhysicalDpiX");
    deskPhysicalDpiY = num("deskPhysicalDpiY");
    deskLogicalDpiX = num("deskLogicalDpiX");
    deskLogicalDpiY = num("deskLogicalDpiY");
    deskWidth = num("deskWidth");
    deskWidthMM = num("deskWidthMM");
    deskHeight = num("deskHeight");
    deskHeightMM = num("deskHeightMM");

    cameraState.reserved = num("lockState");
    cameraState.count = num("intItemEnd");
    // Every value is read whatever the count says.
    for (int i = 0; i < 48; ++i)
        cameraState.values[i] = readInt(e, itemValueName(i));
    return true;
}

bool Calibration::writeFile(QString &path)
{
    QDomDocument doc;
    QDomElement root = ioQDom::addRoot(doc, ioQDom::calibrationRoot);
    QDomElement container = ioQDom::addElement(doc, root, ioQDom::calibrationTag, QString());
    QDomElement calib = ioQDom::addElement(doc, container, ioQDom::calibTag, QString());
    toXml(calib);

    if (ioQDom::writeDocument(doc, path))
        return true;
    askOperator({QMessageBox::Information, tr("Calibration"), tr("Saving File Failed"),
                 QMessageBox::Ok, QMessageBox::NoButton});
    return false;
}

// The whole file is parsed and checked before a single field changes.
bool Calibration::readFile(QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        tellReadFailure(path, tr("the file cannot be opened"));
        return false;
    }
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, false, &error, &line, &column)) {
        tellReadFailure(path, tr("it is not valid XML (line %1, column %2: %3)")
                                  .arg(line).arg(column).arg(error));
        return false;
    }
    file.close();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != ioQDom::calibrationRoot) {
        tellReadFailure(path, tr("it is not a calibration file"));
        return false;
    }
    const QDomElement calib =
        root.firstChildElement(ioQDom::calibrationTag).firstChildElement(ioQDom::calibTag);
    if (calib.isNull()) {
        tellReadFailure(path, tr("it holds no calibration"));
        return false;
    }
    if (!fromXml(calib)) {
        tellReadFailure(path, tr("its calibration factor is missing or not positive"));
        return false;
    }
    return true;
}

bool Calibration::saveCalibration(QString &path)
{
    if (path.isEmpty()) {
        QString folder = ProgramFolders::folder(QStringLiteral("Calibrations"));
        if (folder.isEmpty())
            folder = ProgramFolders::path(QStringLiteral("Calibrations"));
        path = folder + QLatin1Char('/') + plainFileName(operationName) + QStringLiteral(".cal");
    }
    if (QFileInfo::exists(path)) {
        const auto answer = askOperator(
            {QMessageBox::Warning, tr("Warning"),
             tr("This calibration file already exist.\nDo you want to save it anyway?"),
             QMessageBox::Save | QMessageBox::Cancel, QMessageBox::NoButton});
        if (answer != QMessageBox::Save)
            return false;
    }
    return writeFile(path);
}

bool Calibration::loadCalibration(QString &path)
{
    if (path.isEmpty())
        path = askOperatorOpenFile(tr("Select Calibration file"),
                                   ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/'),
                                   tr("Document-Calibration ((*cal)"));
    if (QFileInfo(path).suffix().toLower() != QLatin1String("cal"))
        return false;
    return readFile(path);
}
