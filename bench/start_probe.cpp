// start_probe: how long a window takes from the program's start to its first
// paint, and the process's peak memory by then. Built twice: as the tool's
// window (start_tool) and as an empty 1120x650 QWidget (start_bare), the
// floor any Qt Widgets program of that size pays. Prints one line:
//   first_paint_ms=<ms> maxrss_kib=<KiB>
// and leaves at once. scripts/bench.sh runs both, offscreen.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#ifdef QX_TOOL_WINDOW
#include "startup.h"
#include "vanto_widget.h"
#endif

namespace {

QElapsedTimer sinceStart;

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // After the paint event is handled, so the paint itself counts.
            QTimer::singleShot(0, [] {
                const double ms = double(sinceStart.nsecsElapsed()) / 1e6;
                struct rusage usage {};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("first_paint_ms=%.3f maxrss_kib=%ld\n", ms, usage.ru_maxrss);
                std::fflush(stdout);
                // Gone at once, without tearing the window down: callgrind
                // counts instructions to the process's end, and taking a
                // window apart is not starting it.
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    sinceStart.start();
#ifdef QX_TOOL_WINDOW
    Startup::prepareProcess();
    QApplication app(argc, argv);
    Startup::prepareApplication();
    Vanto_Widget window;
#else
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1120, 650);
#endif
    FirstPaint probe;
    window.installEventFilter(&probe);
    window.show();
    // Bounded: a window that never paints ends the run with an error.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    return app.exec();
}
