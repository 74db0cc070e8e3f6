#include "secondwindow.h"

#include "mainwindow.h"

#include "document/mesurescene.h"

#include <QGraphicsView>

SecondWindow::SecondWindow(MainWindow *mainWindow)
    : QMainWindow(nullptr, Qt::WindowFlags())
    , m_mainWindow(mainWindow)
{
    setMouseTracking(false);
    m_view = new QGraphicsView(this);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    m_view->setScene(mainWindow->scene);
    // The second display shows the scene without scroll bars.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(m_view);
}

SecondWindow::~SecondWindow() = default;
