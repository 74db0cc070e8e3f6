/*
 * Runs an image processing on the scene's picture and puts its outcome into the scene. A run
 * resets the shared parameters and result lists, lets the processing fill them, then either
 * replaces the picture or turns sizes and points into items with table rows. The item stage reads
 * those same members, so they have to stay untouched between the run and the creation of the
 * items. A comparison of two pictures fills the lists in its own way and joins at the item stage.
 * Afterwards the operator gets a text with the counts of what was found, kept and dropped.
 */
#include "processingrun.h"

#include "processhost.h"

#include "framework/abstractbaseitem.h"
#include "detections/comparison.h"
#include "cvprocessing.h"
#include "processingparams.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "framework/simpletextitem.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>
#include <exception>
#include <limits>
#include <utility>

// Entry j is the grey of level j, so the value of a pixel in an indexed 8-bit image is its
// brightness. The table is shared by all runs and filled when the first one is constructed.
QList<QRgb> grayColorTable;

void fillGrayColorTable()
{
    if (grayColorTable.size() == 256)
        return;
    grayColorTable.clear();
    grayColorTable.reserve(256);
    for (int j = 0; j < 256; ++j)
        grayColorTable.append(qRgb(j, j, j));
}

namespace {

QString sceneSelectMode()
{
    return QStringLiteral("Select");
}

// The operator's texts belong to the process panel.
QString panelText(const char* text)
{
    // The context has to be the one named in the QT_TRANSLATE_NOOP marks, or the lookup finds no
    // translation and returns the source text.
    return QCoreApplication::translate("ToolBarProcess", text);
}

} // namespace

// The host is used without a null test, so it must be given and outlive the runs. Without a scene,
// a run or a crop returns before doing anything.
ProcessingRun::ProcessingRun(MesureScene* scene, ProcessHost* host)
    : m_scene(scene)
    , m_host(host)
{
    fillGrayColorTable();
}

bool ProcessingRun::previewIsTheResult(cvProcessing& processing)
{
    return processing.hasSettings() && processing.hasParameters() && processing.getResultType() == ProcessingResult::Image;
}

void ProcessingRun::commonSettings(cvProcessing& processing, QToolButton* runButton, QImage& cancelPicture)
{
    if (!m_scene)
        return;
    cancelPicture = m_scene->getUnderlayImage();

    // Lives for the call only: the processing copies what it keeps.
    processingParams params{};
    params.host = m_scene;
    // A deep copy: what the settings do to their picture cannot reach cancelPicture, which the
    // caller keeps for a cancel.
    params.image = cancelPicture.copy();
    params.image8 = QImage(cancelPicture.size(), QImage::Format_Indexed8);
    params.image8.setColorTable(grayColorTable);
    processing.Settings(runButton, &params);
}

void ProcessingRun::fillRunValues(bool gray)
{
    const ProcessHost::CalibrationValues calibration = m_host->calibrationValues();
    const ProcessHost::DetectionLimits limits = m_host->detectionLimits();
    QMap<QString, double>& values = m_params.values;
    // Besides its inputs the map carries what a processing reports, such as HOLE, AREA and
    // UNDERMINAREA entries. Clearing it keeps the last run's reports out of this one.
    values.clear();
    values.insert(QStringLiteral("CALIBRATIONUNIT"), calibration.unit);
    values.insert(QStringLiteral("CALIBRATIONPIXEL"), calibration.pixel);
    values.insert(QStringLiteral("MINAREA"), limits.minArea);
    // The largest double means that no area is too large.
    values.insert(QStringLiteral("MAXAREA"), std::numeric_limits<double>::max());
    values.insert(QStringLiteral("MAXOBJETS"), limits.maxObjects);
    // Absent, not 0, while the grey choice is off: the processings test for the key.
    if (gray)
        values.insert(QStringLiteral("DIRECTGRAY"), 1);
    values.insert(QStringLiteral("MAXFORMLIMIT"), limits.maxFormLimit);
    values.insert(QStringLiteral("MINFORMLIMIT"), limits.minFormLimit);
    values.insert(QStringLiteral("MAXRADIUS"), limits.maxRadius);
    values.insert(QStringLiteral("MINRADIUS"), limits.minRadius);
    values.insert(QStringLiteral("SPRADIUS"), limits.meanSPColors);
    values.insert(QStringLiteral("SRRADIUS"), limits.meanSRColors);
    values.insert(QStringLiteral("PYRLEVEL"), limits.meanLVColors);
}

// Clears the last run's results, calls the processing, and sorts the outcome into failed, items or
// picture. The scene is changed only after the status has been found to be 0.
ProcessingRun::Result ProcessingRun::commonOperate(cvProcessing* run, QImage& cancelPicture, bool gray)
{
    // The processing may go while it runs.
    QPointer<cvProcessing> processing = run;
    if (!processing || !m_scene)
        return {};

    m_sizes.clear();
    m_points.clear();
    m_measures.clear();
    m_colours.clear();
    m_colours << QColor(0, 0, 0, 0) << QColor(255, 255, 255, 0) << QColor(255, 0, 0, 0) << QColor(0, 255, 0, 0)
              << QColor(0, 0, 255, 0) << QColor(128, 128, 128, 0);
    // The text is the one parameter carried over the reset below.
    const QString text = m_params.text;
    m_params = _AUTOPOINTPARAMS();
    m_params.size = _AUTOPOINTPARAMS::FilledSize;
    m_params.text = text;
    fillRunValues(gray);

    cancelPicture = m_scene->getUnderlayImage();
    QImage image8(cancelPicture.size(), QImage::Format_Indexed8);
    image8.setColorTable(grayColorTable);
    image8.fill(0);

    // Only 0 means success. An exception leaves the status at 1, so it takes the same path as a
    // failure the processing reports itself.
    int status = 1;
    std::optional<QString> reason;
    try {
        status = processing->Operate(cancelPicture, image8, m_colours, m_sizes, m_points, m_measures, m_params.values,
                                     &m_params);
    } catch (const std::exception& error) {
        status = 1;
        reason = QString::fromLocal8Bit(error.what());
    } catch (...) {
        status = 1;
    }
    // The guarded pointer has become null if the processing was destroyed during its own call; its
    // result type can then no longer be asked, and the results are dropped.
    if (!processing)
        return {};
    // A failed run leaves the scene and its picture as they were. A detection that failed kept
    // nothing, and says so in place of the last run's counts; a filter says why it failed.
    if (status != 0) {
        if (processing->getResultType() != ProcessingResult::Image)
            return {Outcome::Nothing, nothingFoundText()};
        // An exception of an unknown type, or one with a blank message, has no reason of its own
        // and is told by its status, as "error 1".
        if (!reason || reason->trimmed().isEmpty())
            reason = panelText(QT_TRANSLATE_NOOP("ToolBarProcess", "error %1")).arg(status);
        return {Outcome::Failed, reason};
    }

    const int resultType = processing->getResultType();
    if (resultType != ProcessingResult::Image)
        return {Outcome::Items, createDetectionItems(resultType)};
    // A grey result is taken from image8, any other from cancelPicture; both were handed to the
    // processing to write to.
    if (processing->isGrayResult()) {
        m_scene->setUnderlayImage(&image8, QPointF(0, 0));
    } else {
        // The processing changed cancelPicture in place: it becomes the picture, and the picture
        // from before the run what a cancel restores.
        const QImage before = m_scene->getUnderlayImage();
        m_scene->setUnderlayImage(&cancelPicture, QPointF(0, 0));
        cancelPicture = before;
    }
    return {Outcome::Picture, std::nullopt};
}

// Adds one created item to the scene and announces its table row. The order matters: a hole's name
// and label setting come before the item is added, and the measures are computed before the row is
// announced, so that they are there to be shown.
void ProcessingRun::placeDetectionItem(AbstractBaseItem* item, bool measure, bool hole)
{
    ++m_itemsMade;
    // A hole's outline is a row of its own, named so; its label would lie over its region's.
    if (hole) {
        item->setGUIDname(item->getGUIDname() + panelText(QT_TRANSLATE_NOOP("ToolBarProcess", " (hole)")));
        item->setTextUsage(false);
    }
    m_scene->fixUpPrimitive(item);
    m_scene->addPrimitive(item);
    if (measure)
        item->computeMesures(static_cast<void*>(nullptr));
    emit m_scene->addRow(item);
    // The label is tested first because an item may have none.
    if (hole && item->labelItem())
        item->labelItem()->hide();
}

bool ProcessingRun::isHole(qsizetype object) const
{
    // Object 3 is a hole when the processing stored a non-zero HOLE3; a missing key means it is
    // not.
    return m_params.values.value(QString::asprintf("HOLE%lld", qint64(object)), 0.0) != 0;
}

// Turns the result lists into items of the class that fits the result type and returns the text
// for the operator, or nothing for an unknown type. In the block types each entry of m_sizes holds
// in y how many of the following points belong to that object.
std::optional<QString> ProcessingRun::createDetectionItems(int resultType)
{
    if (!m_scene)
        return std::nullopt;
    // The counter advances for every creation, made or not.
    auto create = [this](const char* className) {
        return sceneToolCreate(QString::fromLatin1(className), nullptr, nextItemId(), &m_params);
    };
    // The lists come from the processing and need not agree: every block is bounded by the
    // points there are, and the first block that does not fit ends the run.
    qsizetype start = 0;
    auto takeBlock = [this, &start](qsizetype object) {
        const double count = std::trunc(m_sizes.at(object).y());
        // The negated test also refuses a count that is not a number. With 7 points and counts 4,
        // 3 and 2, the first two blocks take points 0 to 3 and 4 to 6; the third finds none left
        // and ends the loop.
        if (!(count >= 0) || count > double(m_points.size() - start))
            return false;
        m_params.points = m_points.mid(start, qsizetype(count));
        start += qsizetype(count);
        return true;
    };
    const qsizetype objects = m_sizes.size();
    // A negative limit counts as 0. With 130 objects and a limit of 128, 128 are tried and 2 are
    // told as over the limit.
    const qsizetype capped = qMin<qsizetype>(objects, qMax(0, m_host->detectionLimits().maxObjects));
    // What the operator is told afterwards: the regions found, those the minimum area dropped (the
    // area detections count them) and those past the object limit.
    qsizetype regions = objects;
    qsizetype overLimit = objects - capped;
    const double underMinimum = m_params.values.value(QStringLiteral("UNDERMINAREA"), 0.0);
    // The range test comes before the conversion because a double that does not fit an integer, or
    // is not a number, has no defined result; such values count as 0.
    const qsizetype underArea = underMinimum >= 1 && underMinimum < 1e9 ? qsizetype(underMinimum) : 0;
    m_itemsMade = 0;
    bool known = true;
    bool circlesPastLimit = false;
    // The rows reach the table together once the items are made.
    std::optional<MesureScene::RowBatch> rows(std::in_place, *m_scene);

    switch (ProcessingResult::kind(resultType)) {
    case ProcessingResult::Points:
    case ProcessingResult::MorePoints:
        regions = m_points.size();
        overLimit = 0;
        for (const QPointF& p : std::as_const(m_points)) {
            m_params.point = p;
            m_params.radius1 = 8;
            if (AbstractBaseItem* item = create("PointItem"))
                placeDetectionItem(item, false);
        }
        break;
    case ProcessingResult::Outlines:
        for (qsizetype i = 0; i < capped && takeBlock(i); ++i) {
            AbstractBaseItem* item = create("PolygonShapeItem");
            if (!item)
                continue;
            // A missing value is "not given" (0): the shape then measures its outline.
            item->setMesureP(Mesure::Area,
                             m_params.values.value(QString::asprintf("AREA%lld", qint64(i)), 0.0));
            item->setMesureP(Mesure::Perimeter,
                             m_params.values.value(QString::asprintf("ARCLEN%lld", qint64(i)), 0.0));
            placeDetectionItem(item, true, isHole(i));
        }
        // The minimum-area count was read before the switch, so the text below does not need these
        // values any more.
        m_params.values.clear();
        break;
    case ProcessingResult::CirclePoints:
        // Circles are not held to the object limit: all of them are made, and the operator told.
        overLimit = 0;
        circlesPastLimit = objects > capped;
        // The two lists may differ in length; the shorter one ends the loop.
        for (qsizetype i = 0; i < objects && i < m_points.size(); ++i) {
            m_params.point = m_points.at(i);
            m_params.radius1 = m_sizes.at(i).x();
            if (AbstractBaseItem* item = create("CirclePItem"))
                placeDetectionItem(item, true, isHole(i));
        }
        break;
    case ProcessingResult::RotatedRects:
        for (qsizetype i = 0; i < capped && takeBlock(i); ++i) {
            // The block ends with centre, size, angle and one more entry.
            const QList<QPointF>& block = m_params.points;
            // A block too short for these entries makes no item, but its points have been
            // consumed, so the next block still starts in the right place.
            if (block.size() < 4)
                continue;
            const QPointF c = block.at(block.size() - 4);
            const QPointF z = block.at(block.size() - 3);
            const QPointF a = block.at(block.size() - 2);
            m_params.sourceItem = nullptr;
            m_params.radius1 = z.x() / 2;
            m_params.radius2 = z.y() / 2;
            m_params.text = QString::number(a.x(), 'f', 3);
            // The rectangle is given by its corner, the block by its centre: centre (50, 40) and
            // size (20, 10) give (40, 35, 20, 10), with radii 10 and 5.
            m_params.rect = QRectF(c.x() - z.x() / 2, c.y() - z.y() / 2, z.x(), z.y());
            if (AbstractBaseItem* item = create("RectangleItemFeret"))
                placeDetectionItem(item, true);
        }
        break;
    case ProcessingResult::Polygons:
    case ProcessingResult::Polylines:
        for (qsizetype i = 0; i < capped && takeBlock(i); ++i) {
            const bool polygon = ProcessingResult::kind(resultType) == ProcessingResult::Polygons;
            if (AbstractBaseItem* item = create(polygon ? "PolygonItem" : "PolylineItem"))
                placeDetectionItem(item, true);
        }
        break;
    case ProcessingResult::Lines: {
        const qsizetype n = qMin<qsizetype>(m_points.size(), qMax(0, m_host->detectionLimits().maxObjects));
        regions = m_points.size() / 2;
        overLimit = regions - n / 2;
        // Each pair of neighbouring points makes one line; a last point without a partner makes
        // none.
        for (qsizetype i = 0; i < n && i + 1 < m_points.size(); i += 2) {
            m_params.points = {m_points.at(i), m_points.at(i + 1)};
            if (AbstractBaseItem* item = create("LineItem"))
                placeDetectionItem(item, true);
        }
        break;
    }
    default:
        known = false;
        break;
    }
    // Ends the batch, so the rows are handed over before the selection is reset and the mode
    // changes.
    rows.reset();

    m_scene->resetSelection();
    m_scene->setMode(sceneSelectMode());
    if (!known)
        return std::nullopt;
    // Regions under the minimum area are not in the lists, so they are added to the total: 10
    // listed and 4 dropped read as 14 regions.
    QString text = detectionCountsText(regions + underArea, m_itemsMade, underArea, overLimit);
    if (circlesPastLimit)
        text += panelText(QT_TRANSLATE_NOOP("ToolBarProcess", ", the object limit (Config: #Objects) does not apply "
                                                              "to circles"));
    return text;
}

QString ProcessingRun::detectionCountsText(qsizetype regions, qsizetype kept, qsizetype underArea,
                                           qsizetype overLimit)
{
    // The settings are named by their labels on the configuration page.
    QString text = panelText(QT_TRANSLATE_NOOP("ToolBarProcess", "%1 regions: %2 kept")).arg(regions).arg(kept);
    // A count of 0 is left out, so a run that dropped nothing says only how many regions were
    // found and kept.
    if (underArea > 0)
        text += panelText(QT_TRANSLATE_NOOP("ToolBarProcess", ", %1 under the minimum area (Config: #area)")).arg(underArea);
    if (overLimit > 0)
        text += panelText(QT_TRANSLATE_NOOP("ToolBarProcess", ", %1 over the object limit (Config: #Objects)")).arg(overLimit);
    return text;
}

QString ProcessingRun::nothingFoundText() const
{
    // The values were cleared at the start of the run, so this count comes from the failed run
    // itself, not from an earlier one.
    const double underMinimum = m_params.values.value(QStringLiteral("UNDERMINAREA"), 0.0);
    const qsizetype underArea = underMinimum >= 1 && underMinimum < 1e9 ? qsizetype(underMinimum) : 0;
    return detectionCountsText(underArea, 0, underArea, 0);
}

std::optional<QString> ProcessingRun::placeDifference(QImage picture, QImage reference)
{
    m_params = _AUTOPOINTPARAMS();
    m_params.size = _AUTOPOINTPARAMS::FilledSize;
    m_sizes.clear();
    m_points.clear();
    // The comparison needs two pictures of one size. Otherwise nothing is placed and no text
    // returned, though the last run's lists are already gone.
    if (reference.isNull() || reference.size() != picture.size())
        return std::nullopt;
    ImageAbsDiff(picture, reference, m_sizes, m_points, 192.0);
    return createDetectionItems(ProcessingResult::MarkedOutlines);
}

// Cuts the scene's picture to the box and removes all items. A box without a positive width and
// height changes nothing.
void ProcessingRun::applyCrop(const QRectF& box)
{
    if (!m_scene || !(box.width() > 0 && box.height() > 0))
        return;
    // Whole pixels, even sizes.
    auto even = [](double length) {
        // The fraction is cut off first, then an odd length grows by one: 101.7 becomes 101, then
        // 102.
        const int whole = int(length);
        return whole % 2 ? whole + 1 : whole;
    };
    m_scene->clearItems();
    m_scene->cropBackground(QRectF(box.topLeft(), QSizeF(even(box.width()), even(box.height()))));
    // The cropped picture is read back and set again at the origin, wherever the box lay in the
    // old one.
    const QImage cropped = m_scene->getUnderlayImage();
    m_scene->setUnderlayImage(&cropped, QPointF(0, 0));
    m_scene->setMode(sceneSelectMode());
}
