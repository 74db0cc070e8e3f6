#pragma once

#include <QObject>

class QWidget;

// The start-up timed phase by phase, to see where it goes: with OPTRIX_STARTUP_PHASES set, each
// mark writes to standard error the time since the process began (the dynamic loader's work
// before main included) and since the mark before. Without it a mark costs a test of a flag.
namespace StartupPhases {
void mark(const char *phase);
// The process's peak resident memory so far (VmHWM), in kB; 0 when unknown.
long peakResidentKb();
} // namespace StartupPhases

// Tells once, by painted(), that a widget of the window has been painted, then stops looking.
class FirstPaintWatch : public QObject
{
    Q_OBJECT
public:
    explicit FirstPaintWatch(QWidget *window);

signals:
    void painted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};
