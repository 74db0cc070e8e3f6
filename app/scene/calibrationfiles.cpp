/*
 * Writes the calibration to a small XML file and reads it back, telling the operator when either
 * fails. saveCalibration and loadCalibration settle the path first, filling in the caller's string
 * when it comes empty, then hand it to writeFile or readFile. Both of these go through the same
 * nesting of root, container and element, so a change of the layout has to be made in both. The
 * result is false for an operator's refusal as well as for a failure.
 */
#include "calibration.h"

#include "askoperator.h"
#include "guardedxml.h"
#include "ioqdom.h"
#include "programfolders.h"
#include "regularfile.h"
#include "unitsoflength.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// The calibration's files: saving and loading with the operator's questions and warnings. The
// element itself is the common library's (Calibration::toXml and fromXml).

namespace {

// Calibration names come from loaded files: keep them a plain name inside the Calibrations folder.
QString plainFileName(const QString &name)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString plain;
    plain.reserve(name.size());
    for (const QChar c : name)
        plain.append(reserved.contains(c) || c.category() == QChar::Other_Control ? QChar(u'_') : c);
    // Trimmed first, so that spaces in front cannot keep a dot from the loop below, since a
    // leading dot hides a file on Unix: "../x" is ".._x" by now and ends as "_x". A name of dots
    // alone ends empty and takes the default.
    plain = plain.trimmed();
    while (plain.startsWith(u'.'))
        plain.remove(0, 1);
    return plain.isEmpty() ? QStringLiteral("Calibration") : plain;
}

// The reason completes a sentence: callers pass a clause without a full stop.
void tellReadFailure(const QString &path, const QString &reason)
{
    askOperator({QMessageBox::Warning, Calibration::tr("Calibration"),
                 Calibration::tr("The calibration file %1 cannot be loaded: %2.\n"
                                 "The current calibration is kept.")
                     .arg(QDir::toNativeSeparators(path), reason),
                 QMessageBox::Ok, QMessageBox::NoButton});
}

} // namespace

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
    // A calibration is a few kilobytes; anything far larger, or nested deeper than any of our
    // files, is not one and is not parsed. A FIFO or a device in its place is not waited on.
    QByteArray bytes;
    QDomDocument doc;
    QString reason;
    const RegularFile::ReadResult read = RegularFile::readFile(path, Calibration::maxFileSize, &bytes, &reason);
    if (read != RegularFile::ReadResult::Read) {
        tellReadFailure(path, read == RegularFile::ReadResult::Missing
                                  ? tr("the file cannot be opened")
                                  : tr("the file cannot be read (%1)").arg(reason));
        return false;
    }
    if (!GuardedXml::setContent(&doc, bytes, Calibration::maxFileSize, &reason)) {
        tellReadFailure(path, reason);
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != ioQDom::calibrationRoot) {
        tellReadFailure(path, tr("it is not a calibration file"));
        return false;
    }
    // A missing container gives a null element, whose child is null too, so the one test below
    // covers both levels.
    const QDomElement calib =
        root.firstChildElement(ioQDom::calibrationTag).firstChildElement(ioQDom::calibTag);
    if (calib.isNull()) {
        tellReadFailure(path, tr("it holds no calibration"));
        return false;
    }
    bool unitOk = false;
    const QString unitText = calib.attribute(QStringLiteral("calibrationType"));
    // A file without the attribute passes. toInt has to run before unitOk is read, since it sets
    // it: "abc" gives 0, refused by the flag even if 0 is a unit. Tested ahead of fromXml, while
    // no field has changed.
    if (calib.hasAttribute(QStringLiteral("calibrationType")) && (!LengthUnits::isUnit(unitText.toInt(&unitOk)) || !unitOk)) {
        tellReadFailure(path, tr("its unit of length \"%1\" is unknown").arg(unitText));
        return false;
    }
    const QString precisionText = calib.attribute(QStringLiteral("precisionNumber"));
    // The failure message says that the current calibration is kept, so fromXml must change
    // nothing when it returns false.
    if (!fromXml(calib)) {
        tellReadFailure(path, tr("its calibration factor is missing or not positive"));
        return false;
    }
    bool precisionOk = false;
    // Compared after fromXml, to show the operator the count really in use. Text that is no whole
    // number parses as 0, which could equal that count, hence the flag. This only warns: the load
    // still succeeds.
    if (calib.hasAttribute(QStringLiteral("precisionNumber"))
        && (precisionText.toLongLong(&precisionOk) != precisionNumber || !precisionOk)) {
        askOperator({QMessageBox::Warning, tr("Calibration"),
                     tr("The calibration file %1 asks for \"%2\" decimals; %3 are used (%4 to %5).")
                         .arg(QDir::toNativeSeparators(path), precisionText)
                         .arg(precisionNumber)
                         .arg(minPrecisionNumber)
                         .arg(maxPrecisionNumber),
                     QMessageBox::Ok, QMessageBox::NoButton});
    }
    return true;
}

bool Calibration::saveCalibration(QString &path)
{
    // The caller's path keeps the name built here even when the operator then declines to
    // overwrite.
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
    // A cancelled dialog leaves the path empty, and so its suffix: the test below then returns
    // false without a message.
    if (path.isEmpty())
        path = askOperatorOpenFile(tr("Select Calibration file"),
                                   ProgramFolders::path(QStringLiteral("Calibrations")) + QLatin1Char('/'),
                                   tr("Document-Calibration ((*cal)"));
    // The part after the last dot counts, in upper or lower case: "a.b.CAL" passes.
    if (QFileInfo(path).suffix().toLower() != QLatin1String("cal"))
        return false;
    return readFile(path);
}
