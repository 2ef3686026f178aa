/*
 * Shows one article: a picture, a header view fed by this controller's data-source methods, and
 * the body in a web view from JRWebModule, all in one scroll area above the comment tool bar. On
 * each appearance, onNetworkView picks requestData or requestPushData by m_comeFromType; either
 * one shows content already held or fetches it. setupView then rebuilds the header on the main
 * thread, and setupWebView loads the body or, for the same text, only re-sizes it. The body never
 * scrolls itself: a script measures its height after every load or text-size change, layoutContent
 * sizes the column from that height, and eventFilter passes the body's wheel and scrolling keys to
 * the scroll area. The text size is m_fontSize, changed in steps of 10 by the FontTip buttons or
 * the shortcuts and applied by script.
 */
#include "news/screens/JRConsultingDetailController.h"

#include "account/core/JRCenterInfo.h"
#include "net/JRReachabilityManger.h"
#include "news/core/ConsultingManger.h"
#include "news/core/NewsResult.h"
#include "news/core/NewsText.h"
#include "news/screens/CommentSending.h"
#include "news/screens/JRArticlePage.h"
#include "news/screens/JRAspectImageView.h"
#include "news/screens/JRCommentToolBar.h"
#include "news/screens/JRCommentsController.h"
#include "news/screens/JRIconButton.h"
#include "platform/core/Analytics.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/widgets/FocusChain.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ViewTag.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/JRImagesRepository.h"
#include "ui/web/JRWebModule.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QApplication>
#include <QWebEngineView>

using namespace jr::news;

namespace {

const QString kKeyboardPanningDone = QStringLiteral("kViewOfKeyboardPanningDoneNotification");

// The text-size tip: a white box with a thin border over the page, in the page's
// own window so that Tab, Escape and assistive tools reach it. It takes the keys as it
// opens; it closes on Escape and the other back ways (the keys going back to the
// button that opened it), on a press outside it, and when the focus moves on to
// something outside it.
class FontTip : public QWidget {
public:
    FontTip(QWidget *parent, QAbstractButton *opener) : QWidget(parent), opener(opener)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(QString::fromUtf8("字体大小"));
        jr::setClosesOnBack(this, opener);
        // The tip closes when the focus goes from a widget inside it to one outside it, or to no
        // widget at all.
        m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (old && isAncestorOf(old) && !(now && isAncestorOf(now)))
                close();
        });
    }
    ~FontTip() override
    {
        // Its buttons going with it move the focus: nothing may answer that now.
        disconnect(m_focusWatch);
    }

    QPointer<QWidget> opener;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The keypad modifier is dropped so that the keypad's arrow keys count as plain arrows.
        const auto mods = event->modifiers() & ~Qt::KeypadModifier;
        if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            close();
            return;
        }
        if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && mods == Qt::NoModifier) {
            // Left and Right move between the tip's two buttons, Right going forward.
            focusNextPrevChild(event->key() == Qt::Key_Right);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        // Closed with the keys in it: they go back where it came from.
        QWidget *focus = QApplication::focusWidget();
        if (opener && focus && isAncestorOf(focus)) {
            // The watch is cut first; otherwise moving the focus to the opener would fire the
            // focus handler, which would call close again in the middle of closing.
            disconnect(m_focusWatch);
            opener->setFocus(Qt::OtherFocusReason);
        }
        QWidget::closeEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 128), 0.5));
        p.setBrush(Qt::white);
        // The rect is inset by half a pixel so the 0.5 pen stays inside the widget. The grey line
        // at x 60 falls in the gap between the buttons at 0–58 and 62–120.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p.fillRect(QRectF(60, 5, 1, 20), Qt::gray);
    }

private:
    QMetaObject::Connection m_focusWatch;
};

// The body's height in its document, after the app's styles and text size.
const char kMeasureScript[] =
    "(function(){var a=document.getElementById('jr-article')||document.body;"
    "return Math.ceil(a.getBoundingClientRect().bottom+12);})()";

} // namespace

JRConsultingDetailController::JRConsultingDetailController(QWidget *parent) : JRBaseController(parent)
{
    setTitle(QString::fromUtf8("资讯详情"));
    setHidesBottomBarWhenPushed(true);
    jr::NotificationCenter::defaultCenter().addObserver(this, kKeyboardPanningDone,
                                                        [this](const jr::Notification &) { showUnderToolBarView(); });
}

JRConsultingDetailController::~JRConsultingDetailController()
{
    // The engine answers the scripts still running as its page goes; that must
    // happen while this screen is whole, not while its children are torn down.
    blockSignals(true);
    // m_webView is nulled before the delete, so callbacks reached during teardown, which all check
    // m_webView, find no body.
    QWidget *body = m_webView;
    m_webView = nullptr;
    delete body;
    jr::NotificationCenter::defaultCenter().removeObserver(this);
    // Now, while the fields it reaches are whole.
    delete m_fontTip;
}

QWebEngineView *JRConsultingDetailController::webView() const
{
    return static_cast<QWebEngineView *>(m_webView.data());
}

int JRConsultingDetailController::refusedNavigations() const
{
    // With no body or no web module there are no refusals to count.
    return m_webView && jr::web::module() ? jr::web::module()->refusedNavigations(m_webView) : 0;
}

void JRConsultingDetailController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content's size is set only by layoutContent from the measured heights, not by the scroll
    // area.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->verticalScrollBar()->setSingleStep(30);
    // A click gives it the scrolling keys; Tab goes from the body to the bar.
    m_scrollView->setFocusPolicy(Qt::ClickFocus);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("articleContent"));
    m_content->setAutoFillBackground(false);
    m_scrollView->setWidget(m_content);

    m_picture = new JRAspectImageView(m_content);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setPlaceholder(JRImagesRepository::sharedInstance().consultingMenuImage());
    m_picture->hide();

    m_toolBar = new JRCommentToolBar(JRCommentToolBar::ArticleBar, this);
    connect(m_toolBar, &JRCommentToolBar::expandRequested, this, &JRConsultingDetailController::showUpToolBarView);
    connect(m_toolBar, &JRCommentToolBar::collapseRequested, this, &JRConsultingDetailController::showUnderToolBarView);
    connect(m_toolBar, &JRCommentToolBar::sendClicked, this, &JRConsultingDetailController::subInfoComment);
    connect(m_toolBar, &JRCommentToolBar::returnClicked, this, &JRConsultingDetailController::leftButtonClicked);
    connect(m_toolBar, &JRCommentToolBar::commentsClicked, this, &JRConsultingDetailController::viewComments);
    connect(m_toolBar, &JRCommentToolBar::shareClicked, this, &JRConsultingDetailController::share);
    connect(m_toolBar, &JRCommentToolBar::fontClicked, this, &JRConsultingDetailController::AbuttonClick);
    // The reader's keys for the text size, as in other desktop readers; "Ctrl+=" is
    // Ctrl and the plus key without Shift.
    const auto addKeys = [this](const QList<QKeySequence> &keys, std::function<void()> action) {
        for (const QKeySequence &key : keys) {
            auto *shortcut = new QShortcut(key, this);
            // Scoped to this screen and its children, so the keys act only while the focus is
            // inside this page.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, action);
        }
    };
    // m_enlarger and m_shrinker stay null until the tip has been opened once. The size still
    // changes; only no button gets enabled or disabled.
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
            [this] { fontEnlarger(m_enlarger); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { fontShrink(m_shrinker); });
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { resetFontSize(); });
    // Lays out the empty column at once, before any content arrives.
    layoutContent();
}

void JRConsultingDetailController::resizeEvent(QResizeEvent *event)
{
    JRBaseController::resizeEvent(event);
    layoutContent();
}

void JRConsultingDetailController::layoutContent()
{
    if (!m_scrollView)
        return;
    // The scroll area stops above the collapsed tool bar.
    m_scrollView->setGeometry(0, 0, width(), qMax(0, height() - JRCommentToolBar::kCollapsedHeight));
    const int W = m_scrollView->viewport()->width();
    // Picture, header and body are one column: the window's width on a phone, the
    // body's readable width (and its margins) in the middle of a wide window.
    const int column = qMin(W, kMaxBodyWidth + 20);
    const int x0 = (W - column) / 2;
    m_picture->setGeometry(x0, 0, column, kPictureHeight);
    if (m_topView)
        m_topView->setGeometry(x0, kPictureHeight, column, kHeaderHeight);
    int bottom = kPictureHeight + kHeaderHeight;
    if (QWidget *body = m_webView ? m_webView.data() : m_webNotice.data()) {
        // The web view takes its measured height, at least 1 before any measure; the notice takes
        // its fixed height.
        const int h = m_webView ? qMax(1, m_bodyHeight) : kNoticeHeight;
        // The body sits 10 px inside the column on each side. It is never wider than kMaxBodyWidth
        // and never narrower than 1.
        const int bodyWidth = qBound(1, column - 20, kMaxBodyWidth);
        body->setGeometry(x0 + (column - bodyWidth) / 2, kPictureHeight + kHeaderHeight + 6, bodyWidth, h);
        bottom = body->geometry().bottom() + 1;
    }
    // The content ends at the body's bottom, and the scroll range follows it.
    m_content->resize(W, bottom);
    if (m_toolBar)
        m_toolBar->raise();
}

bool JRConsultingDetailController::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only events of the web view and its descendants are redirected; all others go to the base
    // filter.
    const bool inBody = widget && m_webView && (widget == m_webView || m_webView->isAncestorOf(widget));
    if (!inBody || !m_scrollView)
        return JRBaseController::eventFilter(watched, event);
    QScrollBar *bar = m_scrollView->verticalScrollBar();
    switch (event->type()) {
    case QEvent::ChildAdded:
        // The engine makes its input widget late; it gets the same treatment.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
        break;
    case QEvent::Wheel:
        // The wheel goes to the page's scroll bar and is consumed, so it scrolls the page, not the
        // body.
        QCoreApplication::sendEvent(bar, event);
        return true;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        // Only keys without modifiers, plus Shift+Space for a page up, are mapped. Everything
        // else, such as selection keys or the Ctrl shortcuts, reaches the body unchanged.
        if (mods == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
            case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
            case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
            case Qt::Key_PageDown:
            case Qt::Key_Space: action = QAbstractSlider::SliderPageStepAdd; break;
            case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
            case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
            default: break;
            }
        } else if (mods == Qt::ShiftModifier && key->key() == Qt::Key_Space) {
            action = QAbstractSlider::SliderPageStepSub;
        }
        if (action == QAbstractSlider::SliderNoAction)
            break;
        bar->triggerAction(action);
        return true;
    }
    default:
        break;
    }
    return JRBaseController::eventFilter(watched, event);
}

void JRConsultingDetailController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    // Each appearance starts with the bar collapsed and shows or loads the article again.
    m_toolBar->showCollapsed();
    onNetworkView();
}

void JRConsultingDetailController::viewDidAppear(bool animated)
{
    JRBaseController::viewDidAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    // A draft kept from an earlier visit reopens the bar with its text.
    if (!m_preSendText.isEmpty())
        showUpToolBarView();
}

void JRConsultingDetailController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    jr::web::letGoOfKeys(m_webView);
    // Collapsing stores any typed text in m_preSendText, which viewDidAppear restores.
    showUnderToolBarView();
    if (m_fontTip)
        m_fontTip->close();
    m_jumpToComment = false;
}

void JRConsultingDetailController::leftButtonClicked()
{
    if (auto *nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void JRConsultingDetailController::onNetworkView()
{
    // 0 is an article from the list or carousel, 1 a push opened by id. Any other value loads
    // nothing.
    if (m_comeFromType == 0)
        requestData();
    else if (m_comeFromType == 1)
        requestPushData();
}

void JRConsultingDetailController::requestData()
{
    if (!m_item)
        return;
    // For content already held, the read count is raised locally and reported with a handler that
    // ignores the answer, and the stored text is shown without a request.
    if (!m_item->Content().isEmpty()) {
        m_item->setTimesOfReadCache(m_item->timesOfReadCache() + 1);
        if (m_manager)
            m_manager->updateInfoClick(m_item, [](const Result &) {});
        setupView();
        return;
    }
    // Without network the failure view is shown and a status check is started; its result is not
    // awaited here.
    if (!JRReachabilityManger::sharedInstance()->hasNetWork()) {
        detectionNetwork();
        raiseOverNetworkView(m_toolBar);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    if (!m_manager) {
        detectionNetwork();
        raiseOverNetworkView(m_toolBar);
        return;
    }
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(this, nullptr, 0, QString::fromUtf8("正在加载.."),
                                                                      QString());
    QPointer<JRConsultingDetailController> self(this);
    m_manager->getInfoByItem(m_item, QStringLiteral("1"), [self, hud](const Result &r) {
        // The HUD is dismissed even when the screen has gone.
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        if (!self)
            return;
        if (isSuccess(r)) {
            self->removeNetworkView();
            // The read count rises only after a successful fetch, as in the stored case.
            self->m_item->setTimesOfReadCache(self->m_item->timesOfReadCache() + 1);
            self->setupView();
        } else {
            self->detectionNetwork(failureReason(r, kArticleFailedText));
            self->raiseOverNetworkView(self->m_toolBar);
        }
    });
}

void JRConsultingDetailController::requestPushData()
{
    if (!m_item)
        return;
    // Unlike requestData, this path raises no read count.
    if (!m_item->Content().isEmpty()) {
        setupView();
        return;
    }
    if (!JRReachabilityManger::sharedInstance()->hasNetWork() || !m_manager) {
        detectionNetwork();
        raiseOverNetworkView(m_toolBar);
        JRReachabilityManger::sharedInstance()->checkNetworkStatus();
        return;
    }
    // The HUD goes on the navigation controller when there is one, so it covers the whole stack.
    QWidget *hudView = navigationController() ? static_cast<QWidget *>(navigationController()) : this;
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(hudView, nullptr, 0,
                                                                      QString::fromUtf8("正在加载.."), QString());
    QPointer<JRConsultingDetailController> self(this);
    m_manager->getPushInfoItem(m_item, [self, hud](const Result &r) {
        JRHUDManager::sharedInstance()->progressHUDDismiss(hud);
        if (!self)
            return;
        if (isSuccess(r)) {
            self->removeNetworkView();
            self->setupView();
        } else {
            self->detectionNetwork(failureReason(r, kArticleFailedText));
            self->raiseOverNetworkView(self->m_toolBar);
        }
    });
}

void JRConsultingDetailController::setupView()
{
    QPointer<JRConsultingDetailController> self(this);
    // Deferred to the main thread because it is called from reply callbacks. The checks cover the
    // screen or its record being gone by then.
    jr::Dispatch::mainAsync([self] {
        if (!self || !self->m_item)
            return;
        ++self->m_builds;
        if (self->m_delegate)
            self->m_delegate->refreshConsultingItem(self->m_item);
        const int W = self->m_scrollView->viewport()->width();
        // The old header is deleted later, not at once, since it may be inside one of its own
        // events. The new one asks this screen for its title, date and count.
        if (self->m_topView)
            self->m_topView->deleteLater();
        self->m_topView = new JRConsultingDetailTopView(QRect(0, kPictureHeight, W, kHeaderHeight), self->m_content);
        self->m_topView->setDataSource(self);
        self->m_topView->show();
        self->m_picture->show();
        const QString hot = self->m_item->HotImage();
        // The picture reloads only when its address has changed, or when the address is empty,
        // which puts the placeholder back.
        if (QUrl(hot) != self->m_picture->imageUrl() || hot.isEmpty())
            self->m_picture->setImageUrl(QUrl(hot));
        self->setupWebView();
        self->layoutContent();
    });
}

void JRConsultingDetailController::setupWebView()
{
    const QString html = decodeServerText(m_item ? m_item->Content() : QString());
    // The text size methods call setupWebView too. With an unchanged body, only the size script
    // and the measure run again, without reloading the page.
    if (m_webView && html == m_loadedHtml) {
        // The same body: only the text size may have changed.
        applyFontSizeAndMeasure();
        return;
    }
    JRWebModule *engine = jr::web::module();
    if (!engine) {
        // Said where the body would be: standard error alone leaves a blank page.
        if (!m_webNotice) {
            m_webNotice = jr::web::createUnavailableNotice(m_content);
            m_webNotice->show();
            layoutContent();
        }
        return;
    }
    if (!m_webView) {
        QPointer<JRConsultingDetailController> self(this);
        JRWebViewOptions options;
        options.lockedDown = true;
        options.transparent = true;
        options.linkClicked = &JRArticlePage::linkClicked;
        options.loadFinished = [self](bool) {
            // After every load, the text size is applied and the body measured, then the keys may
            // move into the body.
            if (!self)
                return;
            self->applyFontSizeAndMeasure();
            self->giveKeysToTheBody();
        };
        options.contentsSizeChanged = [self](const QSizeF &size) {
            // Pictures arriving late make the body taller.
            if (self && int(size.height()) > self->m_bodyHeight)
                self->applyFontSizeAndMeasure();
        };
        options.contextMenuRequested = [self](const QPoint &at) {
            if (self)
                self->showBodyMenu(at);
        };
        QWidget *view = engine->createView(m_content, options);
        view->setObjectName(QStringLiteral("articleBody"));
        jr::setViewTag(view, kWebViewTag);
        // The body never scrolls itself (it is as tall as its text): the wheel and
        // the scrolling keys belong to the page around it.
        view->installEventFilter(this);
        // This covers the view and its present children; children the engine makes later are
        // caught by ChildAdded in eventFilter.
        for (QWidget *child : view->findChildren<QWidget *>())
            child->installEventFilter(this);
        m_webView = view;
        // Height 1 until the first measure, so layoutContent gives the view a non-empty geometry.
        m_bodyHeight = 1;
        view->show();
    }
    // Stored before setHtml, so a following call with the same text takes the short path.
    m_loadedHtml = html;
    engine->setHtml(m_webView, JRArticlePage::documentFor(html, decodeServerText(m_item ? m_item->Title() : QString())),
                    QUrl());
    layoutContent();
}

// On arrival the body did not exist yet and the keys went to the first control (返回,
// where Return would leave): once the text is there, a reader starts on it, named by
// its title. Only if the keys are still where the arrival put them.
void JRConsultingDetailController::giveKeysToTheBody()
{
    m_bodyLoaded = true;
    // m_bodyLoaded is set first so that arrivalControl, if the push ends later, gives the keys to
    // the body directly. Nothing moves if the body already had the keys, there is no view, the
    // screen is hidden or no arrival control was noted.
    if (m_bodyHadTheKeys || !m_webView || !isVisible() || !m_arrivalKeys)
        return;
    auto *nav = navigationController();
    // The keys move only when this screen is on top and the focus is still on the arrival control,
    // so a reader who has tabbed elsewhere keeps their place.
    if (nav && nav->topViewController() == this && QApplication::focusWidget() == m_arrivalKeys) {
        m_bodyHadTheKeys = true;
        m_webView->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *JRConsultingDetailController::arrivalControl()
{
    // The keys go to the body at most once; after that nullptr is returned.
    if (m_bodyHadTheKeys)
        return nullptr;
    // Loaded before the push ended: straight to it.
    if (m_bodyLoaded && m_webView) {
        m_bodyHadTheKeys = true;
        return m_webView;
    }
    // Else the screen's first control takes them for now: noted once it has them.
    QPointer<JRConsultingDetailController> self(this);
    // On the next turn, once the first control has the focus, the focused widget inside this
    // screen is noted for giveKeysToTheBody to compare against.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isAncestorOf(QApplication::focusWidget()))
            self->m_arrivalKeys = QApplication::focusWidget();
    });
    return nullptr;
}

QMenu *JRConsultingDetailController::bodyMenu() const
{
    // Returns the menu only while it is open.
    return m_bodyMenu && m_bodyMenu->isVisible() ? m_bodyMenu.data() : nullptr;
}

void JRConsultingDetailController::showBodyMenu(const QPoint &at)
{
    JRWebModule *engine = jr::web::module();
    if (!engine || !m_webView)
        return;
    // Only one menu at a time: an open one is closed and, having WA_DeleteOnClose set, deleted.
    if (m_bodyMenu)
        m_bodyMenu->close();
    // The body is to be read and quoted: copy and select all, nothing of a browser's.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("bodyMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // If the body is gone by the time an action is chosen, the action does nothing.
    QPointer<QWidget> body = m_webView;
    QAction *copy = menu->addAction(QString::fromUtf8("复制"), menu, [body] {
        if (body && jr::web::module())
            jr::web::module()->edit(body, JRWebEdit::Copy);
    });
    copy->setShortcut(QKeySequence::Copy);
    // Copy is enabled only if something is selected when the menu opens.
    copy->setEnabled(!engine->selectedText(m_webView).isEmpty());
    QAction *all = menu->addAction(QString::fromUtf8("全选"), menu, [body] {
        if (body && jr::web::module())
            jr::web::module()->edit(body, JRWebEdit::SelectAll);
    });
    all->setShortcut(QKeySequence::SelectAll);
    m_bodyMenu = menu;
    menu->popup(m_webView->mapToGlobal(at));
}

QString JRConsultingDetailController::fontSizeScript(float fontSize)
{
    // Example: fontSize 110 gives "110.000000%" for the first property and "110%" for the second.
    const QString percent = QString::asprintf("%f", double(fontSize));
    // The first statement is what phones honour; desktop engines size text by the second.
    return QStringLiteral("document.getElementsByTagName('body')[0].style.webkitTextSizeAdjust='%1%';"
                          "document.getElementsByTagName('body')[0].style.fontSize='%2%';")
        .arg(percent, QString::number(double(fontSize)));
}

void JRConsultingDetailController::applyFontSizeAndMeasure()
{
    if (!m_webView)
        return;
    JRWebModule *engine = jr::web::module();
    QPointer<JRConsultingDetailController> self(this);
    // Both scripts go to the same page, the size first, so the measure sees the body at its new
    // size.
    engine->runJavaScript(m_webView, fontSizeScript(m_fontSize), {});
    engine->runJavaScript(m_webView, QString::fromLatin1(kMeasureScript), [self](const QVariant &result) {
                            if (!self)
                                return;
                            // An empty or failed result converts to 0 and becomes 1, which keeps
                            // the body's geometry non-empty.
                            const int h = qMax(1, result.toInt());
                            self->m_bodyHeight = h;
                            self->layoutContent();
                            // bodyShown is emitted after every measure, not only the first one.
                            Q_EMIT self->bodyShown();
                        });
}

QString JRConsultingDetailController::titleOfJRConsultingDetailTopView(JRConsultingDetailTopView *)
{
    // Every call logs an analytics event with the title, so each header build is counted.
    const QString title = decodeServerText(m_item ? m_item->Title() : QString());
    jr::Analytics::shared().event(QStringLiteral("ConsultingDetail"), title);
    return title;
}

QString JRConsultingDetailController::leftDesOfJRConsultingDetailTopView(JRConsultingDetailTopView *)
{
    return m_item ? m_item->PubDate() : QString();
}

QString JRConsultingDetailController::rightDesOfJRConsultingDetailTopView(JRConsultingDetailTopView *)
{
    // The count is the server's Hits plus this run's local reads, and non-numeric Hits count as 0.
    // Example: Hits "120" and two local reads give " 122".
    const int count = m_item ? m_item->Hits().toInt() + m_item->timesOfReadCache() : 0;
    return QStringLiteral(" %1").arg(count);
}

// ---------------------------------------------------------------- text size

void JRConsultingDetailController::AbuttonClick(QAbstractButton *sender)
{
    // Pressing the same button while its tip is open closes the tip; a press from any other button
    // replaces it.
    if (sender && sender == m_tipTarget && m_fontTip) {
        m_tipTarget = nullptr;
        if (m_fontTip)
            m_fontTip->close();
        return;
    }
    if (m_fontTip)
        m_fontTip->close();
    auto *tip = new FontTip(this, sender);
    tip->setObjectName(QStringLiteral("fontTip"));
    tip->resize(120, 30);
    auto *shrink = new JRIconButton(QStringLiteral("A-"), QStringLiteral("A-ina"), QSize(58, 30), tip);
    shrink->setGeometry(0, 0, 58, 30);
    shrink->setObjectName(QStringLiteral("fontShrinkButton"));
    // Each button starts disabled at its limit.
    shrink->setEnabled(m_fontSize > kMinFontSize);
    shrink->setToolTip(QString::fromUtf8("缩小字体"));
    shrink->setAccessibleName(shrink->toolTip());
    auto *enlarge = new JRIconButton(QStringLiteral("A+"), QStringLiteral("A+ina"), QSize(58, 30), tip);
    enlarge->setGeometry(62, 0, 58, 30);
    enlarge->setObjectName(QStringLiteral("fontEnlargerButton"));
    enlarge->setEnabled(m_fontSize < kMaxFontSize);
    enlarge->setToolTip(QString::fromUtf8("放大字体"));
    enlarge->setAccessibleName(enlarge->toolTip());
    connect(shrink, &QAbstractButton::clicked, this, [this, shrink] { fontShrink(shrink); });
    connect(enlarge, &QAbstractButton::clicked, this, [this, enlarge] { fontEnlarger(enlarge); });
    m_shrinker = shrink;
    m_enlarger = enlarge;
    m_fontTip = tip;
    m_tipTarget = sender;
    // Above the button, pointing at it, kept inside the page.
    const QPoint anchor = sender ? sender->mapTo(this, QPoint(sender->width() / 2, 0)) : rect().center();
    // The tip is 120 wide, so subtracting 60 centres it on the button's top middle. It is kept 4
    // px from each side and placed 36 px above the anchor, its 30 px height plus a 6 px gap.
    // Example: width 400 and anchor x 390 give 330, capped to 276.
    const int x = qBound(4, anchor.x() - 60, qMax(4, width() - 124));
    tip->move(x, qMax(0, anchor.y() - 36));
    tip->show();
    tip->raise();
    // The keys go on in the tip, however it was opened, so that Escape closes it.
    (shrink->isEnabled() ? static_cast<QWidget *>(shrink) : enlarge)->setFocus(Qt::TabFocusReason);
}

void JRConsultingDetailController::resetFontSize()
{
    // Back to 100 percent, with both buttons enabled again; setupWebView then only re-applies the
    // size when the body is unchanged.
    m_fontSize = 100;
    if (m_shrinker)
        m_shrinker->setEnabled(true);
    if (m_enlarger)
        m_enlarger->setEnabled(true);
    setupWebView();
}

void JRConsultingDetailController::fontEnlarger(QAbstractButton *sender)
{
    // Steps of 10. At the limit the size stays and the calling button is disabled; the body is
    // re-sized and the event logged either way.
    if (m_fontSize < kMaxFontSize) {
        m_fontSize += 10;
        if (m_shrinker)
            m_shrinker->setEnabled(true);
    } else if (sender) {
        sender->setEnabled(false);
    }
    setupWebView();
    jr::Analytics::shared().event(QStringLiteral("FontResize"), QString::fromUtf8("放大字体"));
}

void JRConsultingDetailController::fontShrink(QAbstractButton *sender)
{
    // The mirror of fontEnlarger: down by 10 until kMinFontSize, and the enlarge button is enabled
    // again.
    if (m_fontSize > kMinFontSize) {
        m_fontSize -= 10;
        if (m_enlarger)
            m_enlarger->setEnabled(true);
    } else if (sender) {
        sender->setEnabled(false);
    }
    setupWebView();
    jr::Analytics::shared().event(QStringLiteral("FontResize"), QString::fromUtf8("缩小字体"));
}

// ---------------------------------------------------------------- comment bar

void JRConsultingDetailController::showUnderToolBarView()
{
    if (!m_toolBar)
        return;
    // An expanded bar's text is kept as the draft before it collapses; a collapsed bar leaves the
    // draft as it was.
    if (m_toolBar->isExpanded())
        m_preSendText = m_toolBar->text();
    m_toolBar->showCollapsed();
}

void JRConsultingDetailController::showUpToolBarView()
{
    if (m_toolBar)
        m_toolBar->showExpanded(m_preSendText);
}

void JRConsultingDetailController::subInfoComment()
{
    if (!m_toolBar)
        return;
    // The draft is saved before sending. The callback clears the bar's text, and collapsing a
    // still-expanded bar then saves that empty text as the draft.
    m_preSendText = m_toolBar->text();
    // The event is logged only for a logged-in user.
    if (m_item && JRCenterInfo::sharedInstance().isLogin())
        jr::Analytics::shared().event(QStringLiteral("ConsultingComments"), decodeServerText(m_item->Title()));
    QPointer<JRConsultingDetailController> self(this);
    sendComment(this, m_toolBar, m_item, [self] {
        if (!self)
            return;
        self->m_toolBar->setText(QString());
        self->showUnderToolBarView();
    });
}

void JRConsultingDetailController::viewComments()
{
    auto *comments = new JRCommentsController;
    comments->setConsultingItem(m_item);
    m_jumpToComment = true;
    // Without a navigation controller the comments page is deleted unused, though m_jumpToComment
    // is already set.
    if (auto *nav = navigationController())
        nav->pushViewController(comments, true);
    else
        delete comments;
}

namespace {
JRConsultingDetailController::ShareHook &shareHook()
{
    // A function-local static: one hook shared by all detail pages, empty until setShareHook is
    // called, and share does nothing while it is empty.
    static JRConsultingDetailController::ShareHook hook;
    return hook;
}
} // namespace

void JRConsultingDetailController::setShareHook(ShareHook hook) { shareHook() = std::move(hook); }

void JRConsultingDetailController::share()
{
    if (shareHook())
        shareHook()(this, m_item);
}
