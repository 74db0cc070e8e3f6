/*
 * Gathers picture files and turns them into one new image for the scene by stacking, composing or
 * stitching. The file dialog and a drop both end in addFile(), which fills m_entries and, outside
 * Compose, holds every entry to the size in m_reference. onRun() picks the run from the mode box;
 * each run gets its pixels through decode() and gives a finished picture to installResult(), the
 * one path into the scene. onDelete() resets the list, the preview and the reference together, and
 * it also runs when the page is left, when sizes clash and when the panel is destroyed.
 */
#include "toolbarmultifocus.h"

#include "widgora/ctkpopupwidget.h"
#include "processhost.h"
#include "regularfile.h"
#include "scene/askoperator.h"
#include "scene/mesurescene.h"
#include "views/graphicsview.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QSlider>
#include <QSplashScreen>

#include <algorithm>

namespace {

// The row is the Mode value: the constructor adds these texts to the mode box in this order, and
// onRun() compares the box's index with the enum. A new mode needs the same position in both.
const char* const modeNames[] = {
    QT_TRANSLATE_NOOP("ToolBarMultiFocus", "MultiFocus"),
    QT_TRANSLATE_NOOP("ToolBarMultiFocus", "Compose"),
    QT_TRANSLATE_NOOP("ToolBarMultiFocus", "PanoFocus"),
    QT_TRANSLATE_NOOP("ToolBarMultiFocus", "PanoFocusCrop"),
};

// The engine reads every frame with the first frame's layout: grey, RGB888 and 32-bit frames
// keep the first frame's format, anything else is stacked as ARGB32.
QImage::Format stackFormat(QImage::Format first)
{
    // The cases kept have 8, 24 or 32 bits a pixel. A palette image, for example, falls to the
    // default, because its bytes are colour table indexes and not brightness values that could be
    // blended.
    switch (first) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return first;
    default:
        return QImage::Format_ARGB32;
    }
}

} // namespace

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// does not work inside a namespace.
void registerMultiFocusResources()
{
    Q_INIT_RESOURCE(multifocus);
}

ToolBarMultiFocus::ToolBarMultiFocus(QWidget* parent, int tabIndex, GraphicsView* mainView, MesureScene* scene,
                                     ProcessHost* host)
    : DockToolBar(tr("MFocus"), parent)
    , DockPage(tabIndex, mainView, scene)
    , m_host(host)
    , m_view(mainView)
    , m_scene(scene)
{
    // With no host given, m_ownHost holds the replacement. Later methods use m_host without a null
    // check, so this has to come first.
    m_host = givenOrOwn(m_host, m_ownHost);
    registerMultiFocusResources();
    setupUi(this);
    setMovable(true);
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; } "));

    connect(toolButtonOPEN, &QToolButton::pressed, this, &ToolBarMultiFocus::onRead);
    connect(toolButtonRUN, &QToolButton::pressed, this, &ToolBarMultiFocus::onRun);
    connect(toolButtonDELETE, &QToolButton::pressed, this, &ToolBarMultiFocus::onDelete);
    connect(toolButtonBEFORE, &QToolButton::pressed, this, &ToolBarMultiFocus::onBefore);
    connect(toolButtonAFTER, &QToolButton::pressed, this, &ToolBarMultiFocus::onAfter);
    connect(toolButtonBEFORE_2, &QToolButton::pressed, this, &ToolBarMultiFocus::onBefore2);
    connect(toolButtonAFTER_2, &QToolButton::pressed, this, &ToolBarMultiFocus::onAfter2);

    // Runs after setupUi(), since the pop-up is attached to the form's run button, and before the
    // mode box is connected, whose slot switches the pop-up on or off.
    prepareSettings();

    for (const char* name : modeNames)
        comboBoxMODE->addItem(QIcon(), tr(name));
    // Set before the connection below, so choosing the starting mode does not call
    // onCurrentIndexChanged().
    comboBoxMODE->setCurrentIndex(MultiFocus);
    connect(comboBoxMODE, &QComboBox::currentIndexChanged, this, &ToolBarMultiFocus::onCurrentIndexChanged);

    toolButtonOPEN->setToolTip(tr("Select Images Folder"));
    toolButtonRUN->setToolTip(tr("Execute & Parameters"));
    toolButtonDELETE->setToolTip(tr("Clean Images"));
    toolButtonBEFORE->setToolTip(tr("Before"));
    toolButtonAFTER->setToolTip(tr("After"));
    toolButtonBEFORE_2->setToolTip(tr("Before"));
    toolButtonAFTER_2->setToolTip(tr("After"));
    comboBoxMODE->setToolTip(tr("Select Processing Operation"));

    updateUI();
}

ToolBarMultiFocus::~ToolBarMultiFocus()
{
    unprepareSettings();
}

// Builds the pop-up with the two aperture sliders that runMultiFocus() reads. The pop-up is the
// parent of all it shows, so unprepareSettings() can remove everything with one delete.
void ToolBarMultiFocus::prepareSettings()
{
    m_popup = new ctkPopupWidget(toolButtonRUN);
    m_popupLayout = new QGridLayout(m_popup);
    m_sliderA = new QSlider(Qt::Horizontal, m_popup);
    m_sliderB = new QSlider(Qt::Horizontal, m_popup);
    m_valueA = new QLabel(m_popup);
    m_valueB = new QLabel(m_popup);
    m_nameA = new QLabel(QStringLiteral("hApert"), m_popup);
    m_nameB = new QLabel(QStringLiteral("vApert"), m_popup);
    m_popupLayout->addWidget(m_sliderA, 0, 0);
    m_popupLayout->addWidget(m_valueA, 0, 1);
    m_popupLayout->addWidget(m_nameA, 0, 2);
    m_popupLayout->addWidget(m_sliderB, 1, 0);
    m_popupLayout->addWidget(m_valueB, 1, 1);
    m_popupLayout->addWidget(m_nameB, 1, 2);
    connect(m_sliderA, &QSlider::valueChanged, this, &ToolBarMultiFocus::valAChanged);
    connect(m_sliderB, &QSlider::valueChanged, this, &ToolBarMultiFocus::valBChanged);
    m_popup->setOrientation(Qt::Horizontal);
    m_popup->setEffectDuration(10);
    m_popup->setAutoShow(true);
    m_popup->setAutoHide(true);
    // Both sliders start at 9, the middle of 3 to 15. Even positions can be chosen as well;
    // runMultiFocus() lowers them to the odd number below.
    for (QSlider* slider : {m_sliderA, m_sliderB}) {
        slider->setRange(3, 15);
        slider->setSingleStep(1);
        slider->setValue(9);
        slider->setEnabled(true);
    }
    // Signals are connected before the value is set, so the labels show it already.
    m_valueA->setEnabled(false);
    m_valueB->setEnabled(false);
}

void ToolBarMultiFocus::unprepareSettings()
{
    // The form's labels and buttons, which onDelete() writes to, are child widgets and still exist
    // while the destructor body runs.
    onDelete();
    if (!m_popup)
        return;
    delete m_popup; // its children: the sliders, the labels and their layout
    // The pointers are cleared because valAChanged(), valBChanged() and onCurrentIndexChanged()
    // test them before use, and because a second call of this method must find nothing to delete.
    m_popup = nullptr;
    m_popupLayout = nullptr;
    m_sliderA = m_sliderB = nullptr;
    m_valueA = m_valueB = m_nameA = m_nameB = nullptr;
}

void ToolBarMultiFocus::valAChanged(int value)
{
    if (m_valueA)
        m_valueA->setText(QString::number(value));
}

void ToolBarMultiFocus::valBChanged(int value)
{
    if (m_valueB)
        m_valueB->setText(QString::number(value));
}

// Button states only: the document changes only when the scene gets a new image.
void ToolBarMultiFocus::updateUI()
{
    const int n = int(m_entries.size());
    // Paging and running need at least two entries, while one entry is enough for deleting. With a
    // single image loaded, only the delete button is enabled.
    for (QToolButton* b : {toolButtonRUN, toolButtonBEFORE, toolButtonAFTER, toolButtonBEFORE_2, toolButtonAFTER_2})
        b->setEnabled(n > 1);
    toolButtonDELETE->setEnabled(n > 0);
}

void ToolBarMultiFocus::tabSelectionChanged(int index)
{
    enterOrLeave(index);
}

void ToolBarMultiFocus::onSelectedFromTab() {}

void ToolBarMultiFocus::onUnSelectedFromTab()
{
    // The list does not survive a change of page: coming back starts with no entries and no
    // reference size.
    onDelete();
}

void ToolBarMultiFocus::videoStarted(void*, cameraInfos*)
{
    // The whole panel is blocked while the camera runs, so no result can replace the scene's image
    // until videoStopped().
    setEnabled(false);
}

void ToolBarMultiFocus::videoStopped(void*)
{
    setEnabled(true);
}

void ToolBarMultiFocus::tellOperator(const QString& text)
{
    askOperator({QMessageBox::Warning, tr("MultiFocus"), text, QMessageBox::Ok, QMessageBox::NoButton});
}

void ToolBarMultiFocus::warnMismatch()
{
    askOperator({QMessageBox::Warning, tr("Matching Failed"), tr("images are removed from list"), QMessageBox::Ok,
                 QMessageBox::NoButton});
}

// Decodes the file for its size and thumbnail and keeps neither the decoded image.
ToolBarMultiFocus::Added ToolBarMultiFocus::addFile(const QString& path, bool appendMismatch)
{
    // The file is decoded before the list is touched, so an unreadable file leaves entries,
    // preview and reference as they were.
    const QImage image = RegularFile::readImage(path);
    if (image.isNull())
        return Added::Unreadable;
    const QFileInfo info(path);
    Entry entry;
    entry.path = path;
    entry.size = image.size();
    // File size and modification time are stored so that decode() can tell later whether the file
    // is still the one accepted here.
    entry.bytes = info.size();
    entry.modified = info.lastModified();
    entry.thumbnail = image.scaled(label->width(), label->height(), Qt::KeepAspectRatio, Qt::FastTransformation);
    label->setPixmap(QPixmap::fromImage(entry.thumbnail));

    const QRectF rect(QPointF(0, 0), QSizeF(image.size()));
    Added added = Added::Appended;
    // Compose takes mixed sizes; the other modes need equal ones. With 640x480 entries in the
    // list, an 800x600 file warns and empties the list. loadFiles() then lets that file start a
    // new list, so further 800x600 files fit, while a drop ends with an empty list.
    if (comboBoxMODE->currentIndex() != Compose && !m_entries.isEmpty() && rect != m_reference) {
        warnMismatch();
        onDelete();
        added = Added::Mismatch;
        if (!appendMismatch)
            return added;
    }
    // The image that starts a list is the reference of the images that follow.
    if (m_entries.isEmpty())
        m_reference = rect;
    // After a mismatch onDelete() has emptied the list, so this entry becomes the first and its
    // rectangle has just become the reference.
    m_entries.append(entry);
    return added;
}

void ToolBarMultiFocus::loadFiles(const QStringList& paths)
{
    // Unreadable names are collected and reported in one message after the loop, so a folder with
    // many wrong files does not open one dialog for each.
    QStringList unreadable;
    for (int i = 0; i < paths.size(); ++i) {
        if (addFile(paths.at(i), true) == Added::Unreadable)
            unreadable << QFileInfo(paths.at(i)).fileName();
        numInPreview->setText(QString::number(i));
    }
    if (!unreadable.isEmpty())
        tellOperator(tr("These files are no images and were left out: %1").arg(unreadable.join(QStringLiteral(", "))));
    m_host->fitSceneToNextFrame();
    updateUI();
}

void ToolBarMultiFocus::onRead()
{
    const QStringList paths = askOperatorOpenFiles(this, tr("Select files for MultiFocus"), m_host->dialogDirectory(),
                                                   QStringLiteral("Images ((*.png *.jpg *.jpeg *.tif *.tiff *.bmp)"));
    // A cancelled dialog gives no paths; the list then stays as it is.
    if (paths.isEmpty())
        return;
    loadFiles(paths);
}

void ToolBarMultiFocus::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // Only a drag of exactly one existing regular file is accepted. A web address has no local
    // file path and a folder is no file, so both end in ignore().
    if (mime->hasUrls() && mime->urls().size() == 1) {
        const QFileInfo info(mime->urls().constFirst().toLocalFile());
        if (info.exists() && info.isFile()) {
            event->acceptProposedAction();
            return;
        }
    }
    event->ignore();
}

void ToolBarMultiFocus::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

void ToolBarMultiFocus::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    const QString path = urls.constFirst().toLocalFile();
    // Passes false for appendMismatch: a dropped picture of another size clears the list but does
    // not start the next one.
    if (addFile(path, false) == Added::Unreadable)
        tellOperator(tr("These files are no images and were left out: %1").arg(QFileInfo(path).fileName()));
    m_host->fitSceneToNextFrame();
    updateUI();
}

void ToolBarMultiFocus::onCurrentIndexChanged(int index)
{
    // The apertures matter to the focus stack alone, so the pop-up answers only in that mode.
    if (m_popup)
        m_popup->setActive(index == MultiFocus);
    // Compose accepts what is loaded, whatever the sizes. Leaving it is the moment when mixed
    // sizes must be found, which the loop below does against the first image's rectangle.
    if (index == Compose)
        return;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (QRectF(QPointF(0, 0), QSizeF(entry.size)) != m_reference) {
            warnMismatch();
            onDelete();
            return;
        }
    }
}

void ToolBarMultiFocus::onDelete()
{
    // The preview index and the reference go with the entries: an index left at 5 would point past
    // a new short list, and an old reference would describe images no longer there.
    m_entries.clear();
    label->setPixmap(QPixmap());
    m_sendToDocument = false;
    m_previewIndex = 0;
    m_reference = QRectF();
    numInDoc->setText(QStringLiteral("0"));
    numInPreview->setText(QStringLiteral("0"));
    updateUI();
}

void ToolBarMultiFocus::showPreview(int index)
{
    label->setPixmap(QPixmap::fromImage(m_entries.at(index).thumbnail));
    numInPreview->setText(QString::number(index));
}

// Moves the preview one step and stops at either end. With Ctrl held, the entry reached is removed
// instead and a neighbour is shown. When m_sendToDocument is set, the entry shown is also decoded
// and put into the scene.
void ToolBarMultiFocus::page(int step)
{
    const int last = int(m_entries.size()) - 1;
    // std::clamp needs a lower bound not above the upper one, so an empty list, where last is -1,
    // uses 0 to 0. The test below then fails and nothing is read.
    m_previewIndex = std::clamp(m_previewIndex + step, 0, std::max(last, 0));
    if (m_previewIndex <= last) {
        if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
            m_entries.removeAt(m_previewIndex);
            // Removing on the way back shows the first entry, removing on the way forward the
            // last. From index 1 of 5, Ctrl with After removes entry 2 and shows index 3 of the 4
            // left.
            m_previewIndex = step < 0 ? 0 : std::max(int(m_entries.size()) - 1, 0);
            if (m_entries.isEmpty()) {
                m_sendToDocument = false;
                onDelete();
                return;
            }
            updateUI();
        }
        showPreview(m_previewIndex);
        if (m_sendToDocument) {
            const QImage image = decode(m_entries.at(m_previewIndex));
            if (!image.isNull()) {
                installResult(image, Refit::NextFrame);
                numInDoc->setText(QString::number(m_previewIndex));
            }
        }
    }
    // The request lasts for one step only. Without this reset, the plain Before and After buttons
    // would go on replacing the scene's image.
    m_sendToDocument = false;
}

void ToolBarMultiFocus::onBefore()
{
    page(-1);
}

void ToolBarMultiFocus::onAfter()
{
    page(1);
}

void ToolBarMultiFocus::onBefore2()
{
    // Must be set before onBefore(), because page() reads the flag and clears it within that call.
    m_sendToDocument = true;
    onBefore();
}

void ToolBarMultiFocus::onAfter2()
{
    m_sendToDocument = true;
    onAfter();
}

QImage ToolBarMultiFocus::decode(const Entry& entry)
{
    const QFileInfo info(entry.path);
    QImage image;
    // A file whose length or modification time differs from the stored values is not even read;
    // image stays null and takes the same way out as a failed read.
    if (info.isFile() && info.size() == entry.bytes && info.lastModified() == entry.modified)
        image = RegularFile::readImage(entry.path);
    // The size is checked again because the runs rely on it: the composition reserves its canvas
    // from the stored sizes, and the stack gives the engine one frame size for all.
    if (image.isNull() || image.size() != entry.size) {
        tellOperator(tr("%1 has changed or cannot be read since it was loaded").arg(info.fileName()));
        return {};
    }
    return image;
}

// Only a new scene image marks the document modified. A stack has the frames' size, so the
// view keeps its fit; other images refit it.
void ToolBarMultiFocus::installResult(const QImage& image, Refit refit)
{
    // A null result leaves both the picture and the document's modified state untouched.
    if (image.isNull() || !m_scene)
        return;
    m_scene->setUnderlayImage(&image, QPointF(0, 0));
    if (refit == Refit::Now && m_view)
        m_view->fitScale();
    if (refit != Refit::None)
        m_host->fitSceneToNextFrame();
    m_host->markDocumentModified();
}

void ToolBarMultiFocus::onRun()
{
    if (m_entries.isEmpty())
        return;
    switch (comboBoxMODE->currentIndex()) {
    case MultiFocus:
        runMultiFocus();
        break;
    case Compose:
        runCompose();
        break;
    case PanoFocus:
    case PanoFocusCrop:
        runPanorama(comboBoxMODE->currentIndex() == PanoFocusCrop);
        break;
    default:
        break;
    }
}

// Decodes one frame at a time into the engine's fold.
void ToolBarMultiFocus::runMultiFocus()
{
    // The engine accepts a limited number of frames. Entries past that limit are left out, and the
    // status line at the end reports it.
    const int n = std::min(int(m_entries.size()), m_focus.getMaxImageNum());
    QImage first = decode(m_entries.first());
    if (first.isNull())
        return;
    const QImage::Format format = stackFormat(first.format());
    first = first.convertToFormat(format);
    QImage out(first.size(), format);

    // Odd values pass unchanged and even ones drop by one: 10 becomes 9, 4 becomes 3. The slider
    // range of 3 to 15 therefore still yields 3 to 15.
    const auto odd = [](int v) { return quint32(v % 2 == 0 ? v - 1 : v); };
    m_focus.resetImages();
    m_focus.setDescription(quint32(out.width()), quint32(out.height()), quint32(out.bytesPerLine()),
                           quint32(out.depth()));
    // The engine is given the buffer of out here, so out must keep its memory in place until
    // finishFusion() has returned. Copying and then changing it in between would detach it.
    if (m_focus.beginFusion(out.bits(), odd(m_sliderA->value()), odd(m_sliderB->value())) != 0)
        return;
    m_focus.addFrame(first.constBits());
    // Frees the first frame before the loop decodes the next, so only out and one source frame are
    // held here at a time.
    first = QImage();
    for (int k = 1; k < n; ++k) {
        const QImage frame = decode(m_entries.at(k)).convertToFormat(format);
        // The engine gets bare pointers and was told one line length, so a frame with another
        // would be read wrongly. A null frame comes from decode(), which has already told the
        // operator.
        if (frame.isNull() || frame.bytesPerLine() != out.bytesPerLine()) {
            // The fusion begun above is closed on this way out too; out is then dropped and the
            // scene keeps its image.
            m_focus.finishFusion();
            return;
        }
        m_focus.addFrame(frame.constBits());
    }
    if (m_focus.finishFusion() != 0)
        return;
    installResult(out, Refit::None);
    numInDoc->setText(QStringLiteral("0"));
    if (m_entries.size() > n)
        m_host->showStatus(tr("%1 of %2 images stacked").arg(n).arg(m_entries.size()));
}

// One image decoded at a time; where an image is lower than the tallest, the canvas stays white.
void ToolBarMultiFocus::runCompose()
{
    // Widths add up and the tallest image gives the height: 640x480 beside 800x600 makes a canvas
    // of 1440x600, with the second image at x = 640 and 120 white rows under the first.
    int width = 0;
    int height = 0;
    for (const Entry& entry : std::as_const(m_entries)) {
        width += entry.size.width();
        height = std::max(height, entry.size.height());
    }
    QImage canvas(width, height, QImage::Format_RGB32);
    // QImage comes back null when the size cannot be allocated. Painting on it would do nothing,
    // so the operator is told instead.
    if (canvas.isNull()) {
        tellOperator(tr("The composition is too large"));
        return;
    }
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is handed on. On the early return,
        // too, the painter goes before the canvas it paints on.
        QPainter painter(&canvas);
        int x = 0;
        for (const Entry& entry : std::as_const(m_entries)) {
            const QImage image = decode(entry);
            if (image.isNull())
                return;
            painter.drawImage(x, 0, image);
            x += image.width();
        }
    }
    installResult(canvas, Refit::Now);
}

void ToolBarMultiFocus::runPanorama(bool crop)
{
    setCursor(Qt::WaitCursor);
    auto* splash = new QSplashScreen(QPixmap(QStringLiteral(":/splash.png")));
    splash->show();
    splash->showMessage(tr("Please Wait..."), Qt::AlignBottom | Qt::AlignHCenter, Qt::white);
    // Painted now: the stitcher holds the event loop until it is done.
    splash->repaint();
    // Lets the splash screen appear but holds back clicks and keys, so the operator cannot start
    // another run or empty the list in the middle of this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    m_pano.resetImages();
    bool readable = true;
    for (const Entry& entry : std::as_const(m_entries)) {
        const QImage image = decode(entry);
        if (image.isNull()) {
            readable = false;
            break;
        }
        // Unlike the stack, the stitcher is given all images before compute() starts.
        m_pano.setImage(image, nullptr);
    }
    QImage result;
    // -1 stands for an entry that could not be decoded. decode() has reported it by then, so the
    // messages below, which need a status of 0 or more, stay silent.
    const int status = readable ? m_pano.compute(result, crop, nullptr) : -1;
    // Clears the stitcher after success and failure alike, so the source images are not kept until
    // the next run.
    m_pano.resetImages();
    splash->close();
    delete splash;

    const int total = int(m_entries.size());
    if (status == cvPanoFocus::Done && !result.isNull()) {
        installResult(result, Refit::Now);
        // The stitcher may leave images out. With 5 of 7 joined the result is still installed, and
        // the status line reads "5 of 7 images joined".
        const int joined = m_pano.joinedImages();
        m_host->showStatus(joined == total ? tr("%1 images joined").arg(total)
                                           : tr("%1 of %2 images joined").arg(joined).arg(total));
    } else if (status >= 0) {
        const QString why = status == cvPanoFocus::CropFailed ? tr("Stitching failed: no part without black border")
                                                               : tr("Stitching failed");
        m_host->showStatus(why);
        tellOperator(why);
    }
    numInDoc->setText(QStringLiteral("0"));
    setCursor(Qt::ArrowCursor);
}
