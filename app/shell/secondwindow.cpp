/*
 * Builds a window whose central widget is another GraphicsView on the main window's scene;
 * mainWindow must not be null, and its scene and settings are read once, during construction.
 */
#include "secondwindow.h"

#include "mainwindow.h"

#include "views/graphicsview.h"
#include "scene/mesurescene.h"


SecondWindow::SecondWindow(MainWindow *mainWindow)
    : QMainWindow(nullptr, Qt::WindowFlags())
    , m_mainWindow(mainWindow)
{
    setMouseTracking(false);
    m_view = new GraphicsView(this);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_view->setScene(mainWindow->scene());
    m_view->setScrollBarsHidden(true);
    m_view->setWorkshopMode(mainWindow->userSettings().VWorkshop != 0);
    m_view->setScrollBars();
    setCentralWidget(m_view);
}

SecondWindow::~SecondWindow() = default;
