#pragma once

#include <QMainWindow>

class MainWindow;
class GraphicsView;

// The full-screen window of the second monitor: one more view of the main window's scene.
class SecondWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit SecondWindow(MainWindow *mainWindow);
    ~SecondWindow() override;

    GraphicsView *view() const { return m_view; }

private:
    MainWindow *m_mainWindow;
    GraphicsView *m_view = nullptr;
};
