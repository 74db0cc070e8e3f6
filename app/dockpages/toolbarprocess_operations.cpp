// The panel's own image operations: colour changes, segmentation, Voronoi cells, levels and
// threshold through the levels dialog, the crop frame and the difference against a reference.

#include "toolbarprocess.h"

#include "gammaandlevels.h"
#include "levelsteps.h"
#include "processhost.h"
#include "regularfile.h"

#include "framework/abstractbaseitem.h"
#include "filters/colorblind.h"
#include "histogram/imagehistogram.h"
#include "framework/itemfactory.h"
#include "filters/pixelfilters.h"
#include "scene/askoperator.h"
#include "scene/itemidcounter.h"
#include "scene/mesurescene.h"
#include "uniquenames.h"
#include "detections/segmentation.h"

#include <QApplication>
#include <QFileDialog>
#include <QGraphicsItem>

#include <utility>

namespace {

// The handler lives in a function-local static, built at the first call, so the setter and
// askReference share one instance whatever the order of static initialisation.
ToolBarProcess::AskReferenceHandler& askReferenceHandler()
{
    static ToolBarProcess::AskReferenceHandler handler;
    return handler;
}

// An installed handler answers in place of the dialog. From the dialog, value(0) turns an empty
// list of files into an empty path, which opDifference takes as "no reference".
QString askReference(QWidget* parent)
{
    if (askReferenceHandler())
        return askReferenceHandler()(parent);
    return runFileDialog(parent, ToolBarProcess::tr("Select Reference image"), QString(),
                         QStringLiteral("Document-Image ( (*.png *.jpg *.jpeg *.tif *.tiff *.bmp )"),
                         QFileDialog::ExistingFile)
        .value(0);
}

const QString selectMode()
{
    return QStringLiteral("Select");
}

} // namespace

void ToolBarProcess::setAskReferenceHandler(AskReferenceHandler handler)
{
    askReferenceHandler() = std::move(handler);
}

// A row's index is the number runBuiltIn takes, so moving a row changes what that number runs. The
// array is static because the returned span only points at it. The names are marked for
// translation but stored untranslated.
std::span<const BuiltInProcess> builtInProcesses()
{
    using P = BuiltInPlace;
    using T = ToolBarProcess;
    // One line per operation, in menu order.
    static constexpr BuiltInProcess processes[] = {
        {QT_TRANSLATE_NOOP("ToolBarProcess", "Gamma_Levels"), &T::opGammaLevels, ":/tools.png", P::Apart},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "Tresh_Levels"), &T::opTreshLevels, ":/tools.png", P::Apart},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "AutoSegment"), &T::opPyrSeg, ":/tools.png", P::Apart},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "Voronoi"), &T::opVoronoi, ":/tools.png", P::Apart},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "Despekle"), &T::opDespekle, ":/tools.png", P::FirstOfGroup},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "Invert"), &T::opInvert, ":/tools.png", P::InGroup},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "Blank"), &T::opBlank, ":/tools.png", P::InGroup},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "PROTANOPIA"), &T::opPROTANOPIA, ":/tools.png", P::FirstOfGroup},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "DEUTERANOPIA"), &T::opDEUTERANOPIA, ":/tools.png", P::InGroup},
        {QT_TRANSLATE_NOOP("ToolBarProcess", "TRITANOPIA"), &T::opTRITANOPIA, ":/tools.png", P::InGroup},
    };
    static_assert(namesAreUnique(processes, &BuiltInProcess::name), "two built-in operations hold the same name");
    return processes;
}

// The names come in row order and untranslated, so an index in this list is also a row for
// runBuiltIn.
QStringList processAvailable()
{
    QStringList names;
    for (const BuiltInProcess& process : builtInProcesses())
        names << QString::fromLatin1(process.name);
    return names;
}

void ToolBarProcess::runBuiltIn(int row)
{
    const auto processes = builtInProcesses();
    if (row < 0 || size_t(row) >= processes.size())
        return;
    // A processing picked earlier is told to let go of its settings before the built-in operation
    // runs. Clearing the QPointer only forgets the object; it does not delete it.
    if (m_currentProcessing) {
        m_currentProcessing->UnSettings(toolButtonRUN, nullptr);
        m_currentProcessing.clear();
    }
    (this->*processes[size_t(row)].run)();
}

// The path shared by the one-step operations. The picture before the change becomes cancelImage,
// so a cancel goes back one operation: after Invert and then Blank it holds the inverted picture,
// not the first one.
void ToolBarProcess::simpleOperation(const std::function<void(QImage&)>& change, bool finish)
{
    if (!scene())
        return;
    cancelImage = scene()->getUnderlayImage();
    // A deep copy, so that a change writing straight into the pixels cannot reach cancelImage.
    // opVoronoi also reads cancelImage while its change runs, so it has to be set before this
    // point.
    QImage work = cancelImage.copy();
    change(work);
    scene()->setUnderlayImage(&work, QPointF(0, 0));
    toolButtonCANCEL->setEnabled(true);
    if (!finish)
        return;
    scene()->setMode(selectMode());
    setSelect();
}

// InvertRgb leaves the alpha channel alone: a pixel of (10, 200, 255) becomes (245, 55, 0) with
// its old opacity.
void ToolBarProcess::opInvert()
{
    simpleOperation([](QImage& image) { image.invertPixels(QImage::InvertRgb); });
}

void ToolBarProcess::opDespekle()
{
    simpleOperation([](QImage& image) { filterDespeckle(image); });
}

void ToolBarProcess::opBlank()
{
    // Mode and tool buttons stay as they were.
    simpleOperation([](QImage& image) { image.fill(Qt::white); }, false);
}

void ToolBarProcess::colourBlindView(int deficiency)
{
    // A static initialiser runs once, at the first of the three colour-blind views, and before any
    // conversion.
    static const bool ready = Init_DisplayColorblind();
    Q_UNUSED(ready);
    simpleOperation([deficiency](QImage& image) {
        // The conversion walks 32-bit pixels in place. A picture of another depth is left as it
        // is, though simpleOperation still sets it again and enables the cancel button.
        if (image.isNull() || image.depth() != 32)
            return;
        // The deficiency is chosen here, directly before the conversion, because the convert call
        // itself takes no such argument.
        Set_DisplayColorblind(deficiency);
        DisplayColorblind_convert(image.bits(), qint32(image.bytesPerLine()), image.width(), image.height());
    });
}

void ToolBarProcess::opPROTANOPIA()
{
    colourBlindView(protanopia);
}

void ToolBarProcess::opDEUTERANOPIA()
{
    colourBlindView(deuteranopia);
}

void ToolBarProcess::opTRITANOPIA()
{
    colourBlindView(tritanopia);
}

void ToolBarProcess::opPyrSeg()
{
    // Without a scene simpleOperation returns at once and nothing resets the mode; the cursor set
    // here is then taken off by the check at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ProcessHost::DetectionLimits limits = m_host->detectionLimits();
    simpleOperation([&limits](QImage& image) {
        PyrMeanSeg(image, limits.meanSPColors, limits.meanSRColors, limits.meanLVColors);
    });
    // Going back to "Select" has taken the wait cursor away already.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Draws Voronoi cells around the centroids of the selected items. With fewer than two selected it
// asks the scene to select its objects and reads the selection again; if there are still fewer
// than two points it returns before the picture or cancelImage is touched.
void ToolBarProcess::opVoronoi()
{
    if (!scene())
        return;
    QList<QPointF> objectSizes;
    QList<QPointF> objectPoints;
    QList<QColor> referenceColours;
    // A lambda, because the selection is read a second time after SceneSelectObjects. Selected
    // graphics items that are not AbstractBaseItem are skipped.
    auto selected = [this] {
        QList<AbstractBaseItem*> items;
        for (QGraphicsItem* graphics : scene()->selectedItems())
            if (auto* item = dynamic_cast<AbstractBaseItem*>(graphics))
                items.append(item);
        return items;
    };
    QList<AbstractBaseItem*> items = selected();
    if (items.size() < 2) {
        scene()->SceneSelectObjects();
        items = selected();
    }
    // centroid() is in the item's own coordinates; mapping it to the scene puts the points of all
    // items in one system, that of the underlay set at (0, 0).
    for (AbstractBaseItem* item : std::as_const(items))
        objectPoints.append(item->mapToScene(item->centroid()));
    if (objectPoints.size() < 2)
        return;
    // Capturing by reference is sound because simpleOperation calls the change before it returns.
    // By then cancelImage already holds the present picture, which the cells are computed from.
    simpleOperation([&](QImage& image) {
        QRectF rect(image.rect());
        const QImage cells = DelaunayVoronoy(cancelImage, rect, {}, objectSizes, objectPoints, referenceColours, 0.5);
        // A refused picture keeps the copy.
        if (!cells.isNull())
            image = cells.convertToFormat(QImage::Format_RGB32);
    });
}

// ---- levels and threshold --------------------------------------------------------------------

GammaAndLevels* ToolBarProcess::levelsDialog() const
{
    return m_levelsDialog.data();
}

void ToolBarProcess::opGammaLevels()
{
    levelsOrThreshold(false);
}

void ToolBarProcess::opTreshLevels()
{
    levelsOrThreshold(true);
}

// Starts a histogram count and returns; the dialog opens later, in onCalculationFinished. The mode
// and both pictures are therefore stored in members before the thread starts.
void ToolBarProcess::levelsOrThreshold(bool threshold)
{
    if (!scene())
        return;
    // The histogram is made at the first use and kept, so its signals are connected once and a
    // count does not open the dialog twice.
    if (!m_histogram) {
        m_histogram = new ImageHistogram;
        connect(m_histogram, &ImageHistogram::calculationStarted, this, &ToolBarProcess::onCalculationStarted);
        connect(m_histogram, &ImageHistogram::calculationFinished, this, &ToolBarProcess::onCalculationFinished);
    }
    // A count still running reads m_histogramImage: it ends before the pixels are replaced.
    m_histogram->stopCalculation();
    m_thresholdMode = threshold;
    cancelImage = scene()->getUnderlayImage();
    adjustSourceImage = cancelImage;
    // RGB32 gives the count four bytes per pixel whatever the picture's own format. constBits()
    // does not detach, so the pointer handed over stays that of m_histogramImage.
    m_histogramImage = cancelImage.convertToFormat(QImage::Format_RGB32);
    m_histogram->setup(m_histogramImage.constBits(), uint(m_histogramImage.width()), uint(m_histogramImage.height()),
                       uint(m_histogramImage.bytesPerLine()), true, false);
    m_histogram->calculateInThread();
}

void ToolBarProcess::onCalculationStarted(const ImageHistogram*) {}

// Opens the dialog once the count is there. A failed count opens nothing, and a dialog already
// open stays the only one.
void ToolBarProcess::onCalculationFinished(const ImageHistogram*, bool success)
{
    if (!success || m_levelsDialog)
        return;
    // The dialog gets the address of lut and fills it; operateLUTrefreshed then reads lut and
    // needs no signal argument.
    auto* dialog = new GammaAndLevels(this, m_histogram, 0, m_histogramMode, m_thresholdMode ? 1 : 0, &lut);
    m_levelsDialog = dialog;
    dialog->setModal(true);
    dialog->setFocusPolicy(Qt::NoFocus);
    connect(dialog, &GammaAndLevels::closing, this, &ToolBarProcess::GammaAndLevelsclosing);
    // Only the signal of the current mode is connected. GammaAndLevelsclosing picks the one to
    // disconnect by the same flag.
    if (m_thresholdMode)
        connect(dialog, &GammaAndLevels::TRESHChanged, this, &ToolBarProcess::operateTRESHChanged);
    else
        connect(dialog, &GammaAndLevels::LUTrefreshed, this, &ToolBarProcess::operateLUTrefreshed);
    dialog->show();
}

// Applies the curve to cancelImage, shows the result, then puts the source back. Three curves
// tried in a row thus show the third alone on the source, not all three stacked, and a cancel
// still finds the unadjusted picture.
void ToolBarProcess::operateLUTrefreshed(int*)
{
    if (!scene())
        return;
    LevelSteps::applyLevels(cancelImage, lut);
    scene()->setUnderlayImage(&cancelImage, QPointF(0, 0));
    // The next curve starts again from the picture before the adjustment.
    cancelImage = adjustSourceImage;
}

void ToolBarProcess::operateTRESHChanged(int low, int high)
{
    if (!scene())
        return;
    LevelSteps::applyThreshold(cancelImage, low, high);
    scene()->setUnderlayImage(&cancelImage, QPointF(0, 0));
    // Back to the source, as for the levels: going from limits 50-100 to 60-120 applies 60-120 to
    // the source picture, not to the first result.
    cancelImage = adjustSourceImage;
}

void ToolBarProcess::GammaAndLevelsclosing()
{
    GammaAndLevels* dialog = m_levelsDialog.data();
    if (!dialog)
        return;
    disconnect(dialog, &GammaAndLevels::closing, this, &ToolBarProcess::GammaAndLevelsclosing);
    if (m_thresholdMode) {
        disconnect(dialog, &GammaAndLevels::TRESHChanged, this, &ToolBarProcess::operateTRESHChanged);
        onSetCancel(true);
    } else {
        disconnect(dialog, &GammaAndLevels::LUTrefreshed, this, &ToolBarProcess::operateLUTrefreshed);
    }
    // Forgotten at once, since the dialog lives on until the event loop deletes it; until the
    // pointer is null onCalculationFinished would open no new one.
    m_levelsDialog.clear();
    // Deferred because the dialog is still emitting closing when this slot runs.
    dialog->deleteLater();
}

// ---- crop ---------------------------------------------------------------------------------------

void ToolBarProcess::opCrop()
{
    // One crop frame at a time: a second call while one is pending changes nothing.
    if (m_cropFrame || !scene())
        return;
    toolButtonRUN->setEnabled(false);
    toolButtonTRESHOLD->setEnabled(false);
    toolButtonAUTOCIRCLE->setEnabled(false);
    toolButtonVALID->setEnabled(true);
    cancelImage = scene()->getUnderlayImage();

    _AUTOPOINTPARAMS record;
    const QRect picture = cancelImage.rect();
    // QRect::right() is left + width - 1, so a 640 x 480 picture gives the centre (319, 239) and a
    // frame of 80 x 80 whose corner is at (279, 199).
    const int cx = (picture.left() + picture.right()) / 2;
    const int cy = (picture.top() + picture.bottom()) / 2;
    record.rect = QRectF(cx - 40, cy - 40, 80, 80);
    AbstractBaseItem* frame = sceneToolCreate(QStringLiteral("RectCalibItem"), nullptr, nextItemId(), &record);
    if (!frame)
        return;
    m_cropFrame = frame;
    frame->setTextUsage(true);
    connect(frame, &AbstractBaseItem::objectDeleted, this, &ToolBarProcess::onObjectDelete);
    // The scene's own handler (protected, and its only receiver of this signal) is let go; a
    // disconnect by name would not match the connection the scene made by member pointer.
    disconnect(frame, &AbstractBaseItem::objectDeleted, scene(), nullptr);
    scene()->fixUpPrimitive(frame);
    scene()->addPrimitive(frame);
    scene()->resetSelection();
    // "Select" makes every item movable again: the frame is held in place after it.
    onSetCancel(true);
    frame->forceSelectionNoMove();
}

// opCrop connects this slot to its frame, so the arguments need no check. With the pointer
// cleared, opCrop can make a new frame.
void ToolBarProcess::onObjectDelete(void*, QString, quint32)
{
    m_cropFrame.clear();
}

// Removes the frame from the program's side. The signal is disconnected first, so that the late
// deletion cannot clear the pointer of a newer frame made in the meantime.
void ToolBarProcess::dropCropFrame()
{
    AbstractBaseItem* frame = m_cropFrame.data();
    if (!frame)
        return;
    disconnect(frame, &AbstractBaseItem::objectDeleted, this, &ToolBarProcess::onObjectDelete);
    frame->deleteLater();
    m_cropFrame.clear();
}

// ---- difference ---------------------------------------------------------------------------------

void ToolBarProcess::opDifference()
{
    // The reference is asked for first: a cancelled choice leaves cancelImage, and with it the
    // last cancel step, as it was.
    const QString path = askReference(this);
    if (path.isEmpty() || !scene())
        return;
    cancelImage = scene()->getUnderlayImage();
    // A refused reference changes nothing more.
    if (const std::optional<QString> told = m_run->placeDifference(cancelImage, RegularFile::readImage(path)))
        detectionDone(told);
}
