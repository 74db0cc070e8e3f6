// Walks the real main window through the scenes of the operator's guide and takes a screenshot of
// each from the display server (Xvfb under scripts/guide-screenshots.sh), so the guide's pictures
// can be made again whenever the window changes.
// Usage: guidetour <output folder>. Wants a data root of its own (OPTRIX_HOME) and the simulated
// camera (OPTRIX_CAPTURE=simulated); prints each picture's name as it is written.

#include "calibration.h"
#include "results/tableview.h"
#include "scene/askoperator.h"
#include "scene/globalcalibration.h"
#include "scene/mesurescene.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "views/graphicsview.h"
#include "shell/oxdockwidget.h"
#include "dockpages/toolbarcalib.h"
#include "dockpages/toolbarhardness.h"
#include "dockpages/toolbarmultifocus.h"
#include "dockpages/toolbarprocess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QString outputFolder;

// Lets the window system show what changed before the screen is read.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(60);
    }
}

// The screen's pixels under a rectangle (global coordinates), as the display server shows them.
void shoot(const QString& name, const QRect& area)
{
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = outputFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (picture.isNull() || !picture.save(path))
        std::fprintf(stderr, "guidetour: cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

void shoot(const QString& name, const QWidget* widget)
{
    shoot(name, widget->frameGeometry());
}

// Runs open(), which shows a modal dialog, shoots the dialog once it is up, and closes it.
void shootModal(const QString& name, const std::function<void()>& open,
                const std::function<void(QWidget*)>& prepare = {})
{
    auto* timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, name, prepare] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        if (prepare)
            prepare(modal);
        shoot(name, modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        timer->deleteLater();
    });
    timer->start();
    open();
}

// A polished metal section under the microscope: grains of several greys on a lighter ground.
QImage specimenPicture()
{
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(QColor(196, 192, 184));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(7);
    for (int i = 0; i < 60; ++i) {
        const QPointF centre(random.bounded(1024), random.bounded(768));
        const qreal r = 14 + random.bounded(40);
        QRadialGradient shade(centre, r);
        const int grey = 70 + random.bounded(90);
        shade.setColorAt(0, QColor(grey, grey - 8, grey - 16));
        shade.setColorAt(1, QColor(grey + 30, grey + 24, grey + 16));
        p.setBrush(shade);
        p.setPen(QPen(QColor(60, 56, 50), 1.5));
        p.drawEllipse(centre, r, r * (0.6 + random.bounded(40) / 100.0));
    }
    return image;
}

// The calibration target: a dark disk of known diameter on a light ground.
QImage targetPicture()
{
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(QColor(232, 232, 228));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 36));
    p.drawEllipse(QPointF(512, 384), 200, 200);
    return image;
}

class Tour
{
public:
    explicit Tour(MainWindow& window)
        : w(window)
    {
    }

    void drag(const QPointF& from, const QPointF& to)
    {
        GraphicsView* view = w.mainView();
        const QPoint a = view->mapFromScene(from);
        const QPoint b = view->mapFromScene(to);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, a);
        for (int i = 1; i <= 8; ++i) {
            const QPoint m = a + (b - a) * i / 8;
            QMouseEvent move(QEvent::MouseMove, QPointF(m), QPointF(view->viewport()->mapToGlobal(m)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
        }
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, b);
    }

    void click(const QPointF& at)
    {
        GraphicsView* view = w.mainView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(at));
    }

    void tool(const QString& name) { emit w.processBar()->setSelect(name, 0); }

    QMenu* menu(const QString& title) const
    {
        for (QAction* action : w.menuBar()->actions())
            if (action->menu() && action->text().remove(QLatin1Char('&')) == title)
                return action->menu();
        return nullptr;
    }

    // A menu of the menu bar opened under its title, shot together with the window around it.
    void shootMenu(const QString& name, const QString& title)
    {
        QMenu* m = menu(title);
        if (!m)
            return;
        QAction* top = m->menuAction();
        const QRect titleRect = w.menuBar()->actionGeometry(top);
        m->popup(w.menuBar()->mapToGlobal(titleRect.bottomLeft()));
        settle();
        shoot(name, w.frameGeometry().united(m->geometry()));
        m->hide();
    }

    void page(int index)
    {
        w.cameraDock()->setCurrentIndex(index);
        settle();
    }

    int pageOf(QWidget* panel) const { return panel ? w.cameraDock()->indexOf(panel) : -1; }

    MainWindow& w;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("CORVANE"));
    QCoreApplication::setApplicationName(QStringLiteral("Optrix"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: guidetour <output folder>\n");
        return 2;
    }
    outputFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputFolder);

    // Questions and notes are answered at once and logged: the tour runs unattended.
    setAskOperatorHandler([](const OperatorQuestion& q) {
        std::fprintf(stderr, "guidetour: %s: %s\n", qPrintable(q.title), qPrintable(q.text));
        return QMessageBox::Ok;
    });

    // First start: the login, shot as the operator sees it, then the administrator logs in.
    MainWindow::setLoginScript([](LoginDialog* dialog) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            std::fprintf(stderr, "guidetour: a window did not show\n");
        dialog->identifierBox->setEditText(QStringLiteral("Administrator"));
        dialog->passwordEdit->setText(QStringLiteral("qorvt"));
        shoot(QStringLiteral("login"), dialog);
        dialog->slotAcceptLogin();
    });
    MainWindow window(QStringLiteral("en"), QString());
    window.setGeometry(0, 0, 1280, 860);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "guidetour: a window did not show\n");
    Tour tour(window);

    // Opening an image.
    const QImage specimen = specimenPicture();
    window.scene()->setUnderlayImage(&specimen, QPointF(0, 0));
    window.mainView()->fitScale();
    shoot(QStringLiteral("main-window"), &window);
    tour.shootMenu(QStringLiteral("file-menu"), QStringLiteral("File"));

    // Calibrating: automatic on the target's disk, then the manual rectangle.
    const QImage target = targetPicture();
    window.scene()->setUnderlayImage(&target, QPointF(0, 0));
    window.mainView()->fitScale();
    tour.page(1);
    if (QMenu* calibMenu = window.calibBar()->findChild<QMenu*>()) {
        const QList<QAction*> choices = calibMenu->actions();
        if (!choices.isEmpty())
            choices.first()->trigger();
        shoot(QStringLiteral("calibration-auto"), &window);
        if (choices.size() > 1)
            choices.at(1)->trigger();
        shoot(QStringLiteral("calibration-manual"), &window);
    }
    window.scene()->resetSelection();
    tour.shootMenu(QStringLiteral("calibration-menu"), QStringLiteral("Calibration"));

    // Drawing tools and measures on the specimen.
    window.scene()->clearScene();
    window.scene()->setUnderlayImage(&specimen, QPointF(0, 0));
    window.mainView()->resetScale();
    tour.page(0);
    tour.tool(QStringLiteral("LineItem"));
    tour.drag({120, 140}, {420, 180});
    tour.tool(QStringLiteral("LineItem"));
    tour.drag({160, 330}, {380, 90});
    tour.tool(QStringLiteral("CircleItem"));
    tour.drag({620, 240}, {700, 240});
    tour.tool(QStringLiteral("RectangleItem"));
    tour.drag({140, 420}, {380, 600});
    tour.tool(QStringLiteral("EllipseItem"));
    tour.drag({560, 430}, {760, 560});
    tour.tool(QStringLiteral("PointItem"));
    tour.click({820, 160});
    tour.tool(QStringLiteral("Select"));
    window.scene()->resetSelection();
    shoot(QStringLiteral("drawing-tools"), &window);

    // A measure from two selected lines.
    QList<AbstractBaseItem*> lines;
    for (QGraphicsItem* item : window.scene()->items())
        if (auto* base = dynamic_cast<AbstractBaseItem*>(item); base && base->getType() == QLatin1String("LineItem"))
            lines << base;
    if (lines.size() >= 2) {
        window.scene()->clearSelection();
        lines[0]->forceSelectionNoMove();
        lines[1]->forceSelectionNoMove();
        emit window.processBar()->setMesure(QStringLiteral("Angle"), 0);
    }
    tour.tool(QStringLiteral("Select"));
    shoot(QStringLiteral("measure-angle"), &window);

    // The results table and its exports.
    window.tableView();
    if (tableview* table = window.resultsWindow()) {
        table->resize(900, 320);
        table->move(160, 420);
        settle();
        shoot(QStringLiteral("results-table"), table);
        window.tableView();
    }

    // Documents: saved, then found again in the document selector.
    window.saveDoc(window.userSettings().docPath + QStringLiteral("/specimen.cvn"));
    shootModal(QStringLiteral("documents"), [&] { QMetaObject::invokeMethod(&window, "guiCVNdialog"); });

    // The report, in its preview.
    window.shortcutAction(QStringLiteral("PrintExDoc"))->trigger();
    if (QPrintPreviewDialog* preview = window.printPreviewDialog()) {
        preview->setGeometry(80, 40, 1000, 800);
        if (!QTest::qWaitForWindowExposed(preview))
            std::fprintf(stderr, "guidetour: a window did not show\n");
        shoot(QStringLiteral("report-preview"), preview);
        preview->close();
    }

    // The camera: opened from the Video Device menu, its page in the dock and the video menus.
    if (QMenu* devices = tour.menu(QStringLiteral("Video Device")))
        for (QAction* action : devices->actions())
            if (action->text() == QLatin1String("Camvex")) {
                action->trigger();
                settle();
            }
    for (int i = 0; i < window.cameraDock()->count(); ++i)
        if (window.cameraDock()->pageTitle(i) == QLatin1String("Camera"))
            tour.page(i);
    shoot(QStringLiteral("camera-page"), &window);
    tour.shootMenu(QStringLiteral("video-menu"), QStringLiteral("Video Device"));

    // The optional pages: focus stacking and panoramas, hardness.
    window.userSettings().BarMultifocus = 1;
    window.userSettings().BarHardness = 1;
    window.rebuildOptionalToolBars();
    tour.page(tour.pageOf(window.multiFocusBar()));
    shoot(QStringLiteral("multifocus-page"), &window);
    window.scene()->clearScene();
    window.scene()->setUnderlayImage(&specimen, QPointF(0, 0));
    tour.page(tour.pageOf(window.hardnessBar()));
    tour.tool(QStringLiteral("VickersPItem"));
    // The mark's four corners, clicked round the indentation.
    for (const QPointF corner : {QPointF(440, 330), QPointF(520, 410), QPointF(440, 490), QPointF(360, 410)})
        tour.click(corner);
    tour.tool(QStringLiteral("Select"));
    shoot(QStringLiteral("hardness-page"), &window);

    // Configuration.
    shootModal(QStringLiteral("configuration"),
               [&] { window.shortcutAction(QStringLiteral("Config"))->trigger(); });
    shootModal(QStringLiteral("toolbars-dialog"),
               [&] { window.shortcutAction(QStringLiteral("ToolBars"))->trigger(); });

    window.setDocumentModified(false);
    return 0;
}
