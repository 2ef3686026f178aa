/*
 * Records named launch moments with their monotonic times into a fixed array until the news list
 * first paints with an article row, then prints them on stdout along with the process's resource
 * usage. installLaunchProbe reads JR_LAUNCH_PROBE and installs ListPaintWatch on the news list
 * viewport. In "stay" mode it also reads commands from stdin through the event loop. The watch
 * prints once, from a zero-delay timer after the qualifying paint, and sets g_painted so that
 * markLaunch stops recording.
 */
#include "app/LaunchProbe.h"

#include "app/AppDelegate.h"
#include "news/screens/JRConsultingController.h"
#include "news/screens/JRConsultingDetailController.h"
#include "news/screens/JRConsultingCell.h"
#include "platform/core/NetworkAccess.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QScrollBar>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Moment {
    const char *name;
    double ms;
};
// Fixed capacity of 40; markLaunch drops moments once it is full instead of growing it, so marking
// never allocates.
Moment g_moments[40];
int g_momentCount = 0;
// Set just before the report is printed; from then on markLaunch keeps nothing, so the printed
// list is final.
bool g_painted = false;
bool g_networkAtPaint = false;

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // For example, tv_sec 5 and tv_nsec 250000000 give 5250.0 ms; this is the same clock the
    // benchmark reads at start, so the two can be subtracted.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void sayMoments()
{
    std::fputs("launch-moments", stdout);
    for (int i = 0; i < g_momentCount; ++i)
        std::fprintf(stdout, " %s=%.3f", g_moments[i].name, g_moments[i].ms);
    // Every thread's, and that of any process waited for (a helper the start ran).
    rusage use{}, children{};
    getrusage(RUSAGE_SELF, &use);
    // RUSAGE_CHILDREN counts only children that have ended and been waited for.
    getrusage(RUSAGE_CHILDREN, &children);
    // Microseconds divided by 1e3 give milliseconds: 1 s and 500000 us give 1500.0.
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    std::fprintf(stdout,
                 "\nlaunch-usage user_ms=%.1f sys_ms=%.1f children_ms=%.1f minflt=%ld majflt=%ld nvcsw=%ld nivcsw=%ld "
                 "network_at_paint=%d\n",
                 ms(use.ru_utime), ms(use.ru_stime), ms(children.ru_utime) + ms(children.ru_stime), use.ru_minflt,
                 use.ru_majflt, use.ru_nvcsw, use.ru_nivcsw, int(g_networkAtPaint));
}

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // The flush lets a reader on a pipe, where stdout is fully buffered, see the line at once; it
    // also pushes out the report that sayMoments left unflushed.
    std::fflush(stdout);
}

class ListPaintWatch : public QObject {
public:
    // Parented to the list, so it is destroyed with the list.
    ListPaintWatch(QAbstractItemView *list, bool quit) : QObject(list), m_list(list), m_quit(quit)
    {
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // The header row (the carousel) is always there; an article row makes two.
        if (!m_done && event->type() == QEvent::Paint && m_list->model() && m_list->model()->rowCount() > 1) {
            m_done = true;
            // m_done makes this branch run for one paint only.
            markLaunch("paint");
            g_networkAtPaint = jr::NetworkAccess::isLoaded();
            // The zero-delay timer fires after this paint event has been handled, so "painted"
            // marks the end of the paint rather than its start.
            QTimer::singleShot(0, this, [this] {
                markLaunch("painted");
                g_painted = true;
                sayMoments();
                say("list-painted");
                if (m_quit)
                    QCoreApplication::exit(0);
            });
        }
        // Returning false lets the viewport go on painting normally.
        return false;
    }

private:
    QAbstractItemView *m_list;
    bool m_quit;
    bool m_done = false;
};

void openArticle(AppDelegate *delegate)
{
    JRConsultingController *news = delegate->consultingController();
    if (!news)
        return;
    news->skipToConsultingDetailWithRelationId(QStringLiteral("1"));
    // Polls every 20 ms until the detail page exists under the window.
    auto *poll = new QTimer(qApp);
    poll->start(20);
    QObject::connect(poll, &QTimer::timeout, poll, [delegate, poll] {
        QWidget *root = delegate->window();
        const auto pages = root ? root->findChildren<JRConsultingDetailController *>() : QList<JRConsultingDetailController *>();
        if (pages.isEmpty())
            return;
        // deleteLater rather than delete, because this runs inside the timer's own timeout.
        poll->deleteLater();
        // SingleShotConnection prints "article-shown" once, even if the body is shown again;
        // "open" gets no "done".
        QObject::connect(pages.first(), &JRConsultingDetailController::bodyShown, qApp,
                         [] { say("article-shown"); }, Qt::SingleShotConnection);
    });
}

} // namespace

void markLaunch(const char *moment)
{
    if (g_painted || g_momentCount == int(std::size(g_moments)))
        return;
    // Stores only the pointer, so the name must outlive the probe, which is why the header asks
    // for a literal.
    g_moments[g_momentCount++] = Moment{moment, monotonicMs()};
}

void installLaunchProbe(AppDelegate *delegate)
{
    const QByteArray mode = qgetenv("JR_LAUNCH_PROBE");
    if (mode.isEmpty() || !delegate || !delegate->consultingController())
        return;
    JRConsultingController *news = delegate->consultingController();
    // Loads the view so tableView() exists before the watch is attached.
    news->loadViewIfNeeded();
    if (news->tableView())
        new ListPaintWatch(news->tableView(), mode == "exit");
    if (mode != "stay")
        return;
    // Fires in the event loop whenever stdin is readable, so no thread is needed.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [delegate, input] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // At EOF or on an error the notifier is disabled so that it does not fire again and again.
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        // Commands are matched by substring in the first matching branch order, so a read holding
        // "open scroll" runs only "open".
        const QByteArray command(buf, int(n));
        if (command.contains("open")) {
            openArticle(delegate);
        } else if (command.contains("scroll")) {
            if (JRConsultingController *news = delegate->consultingController()) {
                QScrollBar *bar = news->tableView()->verticalScrollBar();
                // qMin keeps the target within the scroll range when the list is short.
                bar->setValue(qMin(bar->maximum(), JRConsultingController::kCarouselHeight + 40));
            }
            say("done");
        } else if (command.contains("tab1")) {
            delegate->tabBarController()->setSelectedIndex(1);
            say("done");
        } else if (command.contains("resize")) {
            delegate->window()->resize(500, 700);
            say("done");
        } else if (command.contains("minimise")) {
            delegate->window()->showMinimized();
            say("done");
        }
    });
}
