#pragma once

#include "framework/abstractbaseitem.h"
#include "calibration.h"
#include "scene/globalcalibration.h"
#include "scene/grouplayer.h"
#include "scene/mesurescene.h"
#include "results/itemregistry.h"
#include "results/tableview.h"
#include "fakeneighbours.h"
#include "fakescenehost.h"
#include "sceneitems.h"
#include "shell/scenewiring.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTest>

#include <memory>

inline QImage plainUnderlay(int width, int height, const QColor& colour = QColor(200, 200, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Draws on the program's scene the way the operator does: the scene with an underlay, shown 1:1
// in a plain view, the processing tool bar wired to it as the main window wires it, and mouse
// and key input sent to the view so that it takes the scene's own routing. Scene positions are
// given in whole pixels; the view shows the scene from its top-left corner.
class DrawingHarness
{
public:
    // A null underlay leaves the scene as it starts, in the mode "select" with no image.
    explicit DrawingHarness(const QImage& underlay = plainUnderlay(640, 480))
    {
        m_ownsCalibration = !globalCalibration;
        createGlobalCalibration();
        scene = std::make_unique<MesureScene>(&host);
        MesureScene::setMainScene(scene.get());
        host.watch(scene.get());
        connectSceneToDockPages(scene.get(), &processBar, nullptr, nullptr);
        QObject::connect(&processBar, &ToolBarProcess::keyboardModeToggled, &host.receiver,
                         [this] { host.keyboard = host.keyboard ? 0 : 1; });
        if (!underlay.isNull())
            scene->setUnderlayImage(&underlay);

        view.setScene(scene.get());
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The view turns tracking on only once an item takes hover events; the cross-hair follows
        // a mouse with no button down from the start.
        view.viewport()->setMouseTracking(true);
        view.resize(underlay.isNull() ? QSize(640, 480) : underlay.size());
        view.show();
        view.activateWindow();
        view.setFocus();
        shown = QTest::qWaitForWindowActive(&view);
    }

    ~DrawingHarness()
    {
        view.setScene(nullptr);
        // The program's scene lives as long as the program: its links to automatic texts are
        // taken out here, so that the next harness's items never meet an entry left at an
        // address they happen to reuse.
        for (QGraphicsItem* item : scene->items())
            if (auto* owner = dynamic_cast<AbstractBaseItem*>(item))
                removeLinkedText(owner);
        scene.reset();
        if (m_ownsCalibration)
            deleteGlobalCalibration();
    }

    DrawingHarness(const DrawingHarness&) = delete;
    DrawingHarness& operator=(const DrawingHarness&) = delete;

    // The hardness and segmentation pages, connected as the main window connects them.
    void useDockPages(ToolBarHardness* hardness, ToolBarWShade* wshade)
    {
        connectSceneToDockPages(scene.get(), nullptr, hardness, wshade);
    }

    // What the processing tool bar sends when the operator picks a tool or "Select".
    void setMode(const QString& mode) { emit processBar.setSelect(mode, 0); }

    QPoint toView(const QPointF& scenePos) const { return view.mapFromScene(scenePos); }

    void press(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        m_buttons |= b;
        QTest::mousePress(view.viewport(), b, m, toView(p));
    }
    // QTest moves carry no modifiers and, with no button down, only move the cursor: the event
    // is made here.
    void move(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint local = toView(p);
        QMouseEvent e(QEvent::MouseMove, QPointF(local), QPointF(view.viewport()->mapToGlobal(local)), Qt::NoButton,
                      m_buttons, m);
        QCoreApplication::sendEvent(view.viewport(), &e);
    }
    void release(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        m_buttons &= ~Qt::MouseButtons(b);
        QTest::mouseRelease(view.viewport(), b, m, toView(p));
    }
    void doubleClick(const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseDClick(view.viewport(), b, m, toView(p));
    }
    // Press on the first point, move through every point after it, release on the last.
    void drag(const QList<QPointF>& path, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        if (path.isEmpty())
            return;
        press(path.first(), m, b);
        for (qsizetype i = 1; i < path.size(); ++i)
            move(path.at(i), m);
        release(path.last(), m, b);
    }

    // Answers whether the event came back accepted.
    bool keyPress(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier, bool autoRepeat = false)
    {
        return sendKey(QEvent::KeyPress, key, m, autoRepeat);
    }
    bool keyRelease(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier, bool autoRepeat = false)
    {
        return sendKey(QEvent::KeyRelease, key, m, autoRepeat);
    }

    // Runs the deletions the scene left for later.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QList<AbstractBaseItem*> items() const { return ::items(scene.get()); }

    // The one item on the layer when it is an Item; null otherwise.
    template <class Item>
    Item* only() const
    {
        const QList<AbstractBaseItem*> all = items();
        return all.size() == 1 ? qobject_cast<Item*>(all.first()) : nullptr;
    }

    // The results table's cells, row by row.
    static QList<QStringList> rows()
    {
        QList<QStringList> result;
        tableview* table = resultsTable();
        if (!table)
            return result;
        const QTableWidget* widget = table->tableWidget();
        for (int r = 0; r < widget->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < widget->columnCount(); ++c)
                cells << (widget->item(r, c) ? widget->item(r, c)->text() : QString());
            result << cells;
        }
        return result;
    }

    // The items of the items layer as a document holds them: one element per item, named after
    // its class, under the root "QuantivueData".
    QByteArray xml() const
    {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("QuantivueData"));
        doc.appendChild(root);
        for (AbstractBaseItem* item : items()) {
            QDomElement e = doc.createElement(item->getType());
            item->toXml(e);
            root.appendChild(e);
        }
        return doc.toByteArray(4);
    }
    bool writeXml(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml()) > 0;
    }

    FakeSceneHost host;
    FakeProcessToolBar processBar;
    std::unique_ptr<MesureScene> scene;
    QGraphicsView view;
    bool shown = false;

private:
    bool sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers m, bool autoRepeat)
    {
        QKeyEvent e(type, key, m, QString(), autoRepeat);
        QCoreApplication::sendEvent(&view, &e);
        return e.isAccepted();
    }

    Qt::MouseButtons m_buttons;
    bool m_ownsCalibration = false;
};
