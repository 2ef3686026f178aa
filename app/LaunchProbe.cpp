#include "app/LaunchProbe.h"

#include "app/AppDelegate.h"
#include "news/screens/JRConsultingController.h"
#include "news/screens/JRConsultingDetailController.h"
#include "news/screens/JRConsultingCell.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QScrollBar>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class ListPaintWatch : public QObject {
public:
    ListPaintWatch(QAbstractItemView *list, bool quit) : QObject(list), m_list(list), m_quit(quit)
    {
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // The header row (the carousel) is always there; an article row makes two.
        if (!m_done && event->type() == QEvent::Paint && m_list->model() && m_list->model()->rowCount() > 1) {
            m_done = true;
            QTimer::singleShot(0, this, [this] {
                say("list-painted");
                if (m_quit)
                    QCoreApplication::exit(0);
            });
        }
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
    auto *poll = new QTimer(qApp);
    poll->start(20);
    QObject::connect(poll, &QTimer::timeout, poll, [delegate, poll] {
        QWidget *root = delegate->window();
        const auto pages = root ? root->findChildren<JRConsultingDetailController *>() : QList<JRConsultingDetailController *>();
        if (pages.isEmpty())
            return;
        poll->deleteLater();
        QObject::connect(pages.first(), &JRConsultingDetailController::bodyShown, qApp,
                         [] { say("article-shown"); }, Qt::SingleShotConnection);
    });
}

} // namespace

void installLaunchProbe(AppDelegate *delegate)
{
    const QByteArray mode = qgetenv("JR_LAUNCH_PROBE");
    if (mode.isEmpty() || !delegate || !delegate->consultingController())
        return;
    JRConsultingController *news = delegate->consultingController();
    news->loadViewIfNeeded();
    if (news->tableView())
        new ListPaintWatch(news->tableView(), mode == "exit");
    if (mode != "stay")
        return;
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [delegate, input] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        const QByteArray command(buf, int(n));
        if (command.contains("open")) {
            openArticle(delegate);
        } else if (command.contains("scroll")) {
            if (JRConsultingController *news = delegate->consultingController()) {
                QScrollBar *bar = news->tableView()->verticalScrollBar();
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
