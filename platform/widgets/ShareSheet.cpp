#include "platform/widgets/ShareSheet.h"

#include "platform/widgets/ActionSheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrlQuery>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace jr {

namespace {

std::function<void(const QString &)> &tipHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

void tell(bool tips, const QString &text)
{
    if (tips && tipHandler())
        tipHandler()(text);
}

// Only web addresses leave the app through the browser.
bool isWebAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// A frameless window over the app's that shows a picture of it.
class SnapshotOverlay : public QWidget {
public:
    explicit SnapshotOverlay(QWidget *window)
        : QWidget(window, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_picture(window->grab())
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

void ShareSheet::setStatusTipHandler(std::function<void(const QString &)> handler) { tipHandler() = std::move(handler); }

QString ShareSheet::titleOf(int kind)
{
    switch (kind) {
    case CopyLink: return QString::fromUtf8("复制链接");
    case OpenInBrowser: return QString::fromUtf8("在浏览器中打开");
    case MailTo: return QString::fromUtf8("发送邮件");
    default: return SocialShare::platformName(kind);
    }
}

QUrl ShareSheet::mailAddress(const SharePost &post)
{
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery query;
    QString body = post.text;
    if (!post.url.isEmpty())
        body += (body.isEmpty() ? QString() : QStringLiteral("\n")) + post.url;
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(post.title)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    url.setQuery(query);
    return url;
}

void ShareSheet::perform(int kind, const SharePost &post, bool tips, const ShareAuthOptions &authOptions, Result result)
{
    const auto finish = [tips, result](int k, bool ok, const QString &message) {
        tell(tips, message);
        if (result)
            result(k, ok, message);
    };
    const QUrl link(post.url);
    switch (kind) {
    case CopyLink:
        if (post.url.isEmpty()) {
            finish(kind, false, QString::fromUtf8("没有可复制的链接"));
            return;
        }
        QGuiApplication::clipboard()->setText(post.url);
        finish(kind, true, QString::fromUtf8("链接已复制"));
        return;
    case OpenInBrowser:
        if (!isWebAddress(link)) {
            finish(kind, false, QString::fromUtf8("没有可打开的链接"));
            return;
        }
        finish(kind, QDesktopServices::openUrl(link), QString::fromUtf8("已在浏览器中打开"));
        return;
    case MailTo:
        finish(kind, QDesktopServices::openUrl(mailAddress(post)), QString::fromUtf8("已打开邮件程序"));
        return;
    default:
        SocialShare::shared().post(kind, post, authOptions, [finish, kind](bool ok, const QString &message) {
            finish(kind, ok, message);
        });
        return;
    }
}

ActionSheet *ShareSheet::show(QWidget *anchor, const SharePost &post, const QList<int> &platforms, bool tips,
                              const ShareAuthOptions &authOptions, Result result)
{
    QList<int> kinds{CopyLink, OpenInBrowser, MailTo};
    kinds += platforms.isEmpty() ? SocialShare::shared().connectedPlatforms() : platforms;
    QStringList titles;
    for (int kind : kinds)
        titles << titleOf(kind);
    auto *sheet = new ActionSheet(QString::fromUtf8("分享到"), QString::fromUtf8("取消"), titles,
                                  [kinds, post, tips, authOptions, result](ActionSheet *, int index) {
                                      if (index >= 0 && index < kinds.size())
                                          perform(kinds.at(index), post, tips, authOptions, result);
                                  });
    sheet->setObjectName(QStringLiteral("shareSheet"));
    QWidget *window = anchor ? anchor->window() : nullptr;
    if (!window) {
        sheet->show();
        return sheet;
    }
    // A window of its own over the app's: a web page under the sheet would
    // otherwise draw itself over a cover laid inside the same window.
    // It shows a still picture of the app beneath, so it needs no compositing desktop.
    auto *overlay = new SnapshotOverlay(window);
    overlay->setAttribute(Qt::WA_DeleteOnClose);
    overlay->setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    overlay->show();
    QObject::connect(sheet, &ModalCover::dismissed, overlay, [overlay, window = QPointer<QWidget>(window)] {
        overlay->close();
        if (window)
            window->activateWindow();
    });
    sheet->showInView(overlay);
    // The keys go to the sheet's window while it shows and back to the app's after:
    // with no window manager to pass them on, the system would leave them nowhere.
    overlay->activateWindow();
    return sheet;
}

} // namespace jr
