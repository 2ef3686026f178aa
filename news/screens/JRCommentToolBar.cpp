/*
 * Builds the bottom comment bar and switches it between its collapsed and expanded forms. The
 * constructor makes the children of both forms on one white panel, and makes the clear cover as a
 * child of the screen rather than of the bar. showCollapsed and showExpanded set m_expanded, show
 * one set of parts through showParts, then call place, which pins the bar to the screen's bottom
 * edge, sizes the cover to the rest of the screen and lays out the children through layoutParts.
 * eventFilter re-places the bar when the screen is resized and turns Escape or focus leaving the
 * field into collapseRequested; it never collapses the bar itself. The send button is re-checked
 * from m_posting and the field's text on every text change.
 */
#include "news/screens/JRCommentToolBar.h"

#include "news/screens/JRIconButton.h"
#include "news/screens/NewsIcons.h"
#include "platform/widgets/RefreshableListView.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRTapGesture.h"
#include "ui/widgets/JRDrawing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// Painted as the bar's background, where it shows as a 2-pixel strip above the white panel, and
// used as the close button's second tint and the title's colour.
const QColor kBarBlue(0x2e, 0x62, 0xb1);

// The field look-alike of the collapsed bar. Its tap, from the mouse or from Space
// and Enter, opens the comment bar.
class SendView : public QWidget {
public:
    // The border colour comes from the bar's kind: solid grey on the article page, translucent
    // black on the comment list.
    SendView(QWidget *parent, QColor border) : QWidget(parent), m_border(border)
    {
        setCursor(Qt::IBeamCursor);
        // Reached by Tab only; a click does not focus it, and the tap gesture opens the bar
        // instead.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QString::fromUtf8("来说点什么吧"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xee, 0xee, 0xee));
        p.setPen(m_border);
        // The half-pixel inset puts the one-pixel border on the widget's outermost whole pixels,
        // inside its rectangle.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QColor m_border;
};

} // namespace

JRCommentToolBar::JRCommentToolBar(Kind kind, QWidget *screen) : QWidget(screen), m_kind(kind), m_screen(screen)
{
    setObjectName(QStringLiteral("toolBar"));
    // paintEvent fills the whole rectangle, so Qt can skip clearing it first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("toolBarView"));
    // The panel is placed 2 pixels below the bar's top, so its white fill leaves the blue strip
    // showing.
    m_panel->setAutoFillBackground(true);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(pal);

    // Collapsed form.
    m_sendView = new SendView(m_panel, kind == ArticleBar ? QColor(0xcc, 0xcc, 0xcc) : QColor(0, 0, 0, 51));
    m_sendView->setObjectName(QStringLiteral("sendView"));
    m_pen = new QLabel(m_sendView);
    m_pen->setPixmap(jr::news::newsPixmap(QStringLiteral("write_a"), QSize(16, 18)));
    // The pen and the invitation let mouse presses through, so a tap anywhere on the field reaches
    // the SendView's gesture.
    m_pen->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_invite = new QLabel(QString::fromUtf8("来说点什么吧"), m_sendView);
    m_invite->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The article's bar invites in its own face; the comment list's in the system's, at
    // 18, in the system's grey (half white).
    QFont systemFont = QApplication::font();
    systemFont.setPixelSize(18);
    m_invite->setFont(kind == ArticleBar ? jr::appFont(15) : systemFont);
    QPalette ipal = m_invite->palette();
    ipal.setColor(QPalette::WindowText, kind == ArticleBar ? QColor(0x81, 0x81, 0x81) : QColor(0x80, 0x80, 0x80));
    m_invite->setPalette(ipal);
    // The tap only emits the signal; the screen answers it, usually by calling showExpanded.
    addTapGestureOnTarget(m_sendView, this, [this] { Q_EMIT expandRequested(); });

    // Only the article bar gets these buttons. On the list bar they stay nullptr, which is why the
    // accessors can return nullptr and showParts skips null entries.
    if (kind == ArticleBar) {
        m_return = new JRIconButton(QStringLiteral("return"), {}, QSize(40, 40), m_panel);
        m_return->setToolTip(QString::fromUtf8("返回"));
        connect(m_return, &QAbstractButton::clicked, this, &JRCommentToolBar::returnClicked);
        m_comments = new JRIconButton(QString::fromUtf8("评论_a"), {}, QSize(40, 40), m_panel);
        m_comments->setToolTip(QString::fromUtf8("评论"));
        connect(m_comments, &QAbstractButton::clicked, this, &JRCommentToolBar::commentsClicked);
        m_share = new JRIconButton(QString::fromUtf8("分享@2x_a"), {}, QSize(20, 20), m_panel);
        m_share->setToolTip(QString::fromUtf8("分享"));
        connect(m_share, &QAbstractButton::clicked, this, &JRCommentToolBar::shareClicked);
        m_font = new JRIconButton(QStringLiteral("Font@2x_a"), {}, QSize(20, 20), m_panel);
        m_font->setToolTip(QString::fromUtf8("字体大小"));
        connect(m_font, &QAbstractButton::clicked, this, [this] { Q_EMIT fontClicked(m_font); });
    }

    // Expanded form.
    m_close = new JRIconButton(QStringLiteral("comment_no_a"), QStringLiteral("comment_no_ina"), QSize(40, 40), m_panel);
    m_close->setToolTip(QString::fromUtf8("关闭"));
    // The picture is white, for the dark network banner; this bar is white.
    m_close->setTint(QColor(0x81, 0x81, 0x81), kBarBlue);
    connect(m_close, &QAbstractButton::clicked, this, &JRCommentToolBar::collapseRequested);
    m_title = new QLabel(QString::fromUtf8("跟帖"), m_panel);
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = m_title->font();
    tf.setPixelSize(20);
    m_title->setFont(tf);
    QPalette tpal = m_title->palette();
    tpal.setColor(QPalette::WindowText, kBarBlue);
    m_title->setPalette(tpal);
    m_send = new JRIconButton(QStringLiteral("comment_ok_a"), QStringLiteral("comment_ok_ina"), QSize(40, 40), m_panel);
    m_send->setObjectName(QStringLiteral("upSendButton"));
    m_send->setToolTip(QString::fromUtf8("发表"));
    // Starts disabled; updateSendEnabled is the only place it is turned on.
    m_send->setEnabled(false);
    connect(m_send, &QAbstractButton::clicked, this, &JRCommentToolBar::sendClicked);
    m_textView = new JRTextView(m_panel);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setFont(jr::appFont(15));
    m_textView->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #eeeeee; border: 1px solid #dddddd; }"));
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the field for the send button instead of typing a tab character.
    m_textView->setTabChangesFocus(true);
    m_textView->setAccessibleName(QString::fromUtf8("评论内容"));
    m_textView->installEventFilter(this);
    // Each edit re-checks the send button, so it is off exactly while the field is empty or a post
    // is under way.
    connect(m_textView, &QPlainTextEdit::textChanged, this, &JRCommentToolBar::updateSendEnabled);

    // Tab goes along the bar as it is seen, left to right.
    if (kind == ArticleBar) {
        setTabOrder(m_return, m_sendView);
        setTabOrder(m_sendView, m_comments);
        setTabOrder(m_comments, m_font);
        setTabOrder(m_font, m_share);
    }
    // This order is set for both kinds: close, field, send.
    setTabOrder(m_close, m_textView);
    setTabOrder(m_textView, m_send);

    // Parented to the screen, so it can cover the area above the bar; it stays hidden until the
    // bar expands, and NoFocus keeps it out of the Tab chain.
    m_cover = new QPushButton(screen);
    m_cover->setObjectName(QStringLiteral("toolBarBackgroundView"));
    m_cover->setFlat(true);
    m_cover->setFocusPolicy(Qt::NoFocus);
    m_cover->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // A press on it closes the panel: read as what it does.
    m_cover->setAccessibleName(QString::fromUtf8("关闭评论框"));
    m_cover->hide();
    // pressed rather than clicked, so the bar asks to collapse as soon as the touch lands.
    connect(m_cover, &QAbstractButton::pressed, this, &JRCommentToolBar::collapseRequested);

    // The screen's resizes come through eventFilter and re-place the bar.
    screen->installEventFilter(this);
    // Starting collapsed also sizes and places the bar for the first time.
    showCollapsed();
}

// m_cover is a QPointer, so a cover the screen has already destroyed reads as null here.
JRCommentToolBar::~JRCommentToolBar()
{
    // The cover belongs to the screen's view; it may be going away with it.
    if (m_cover)
        m_cover->deleteLater();
}

QAbstractButton *JRCommentToolBar::upSendButton() const { return m_send; }
QAbstractButton *JRCommentToolBar::xButton() const { return m_close; }
QAbstractButton *JRCommentToolBar::returnButton() const { return m_return; }
QAbstractButton *JRCommentToolBar::commentButton() const { return m_comments; }
QAbstractButton *JRCommentToolBar::shareButton() const { return m_share; }
QAbstractButton *JRCommentToolBar::fontButton() const { return m_font; }
// Returns the cover only while it is shown, that is, while the bar is expanded.
QAbstractButton *JRCommentToolBar::toolBarBackgroundView() const { return m_expanded ? m_cover : nullptr; }

QString JRCommentToolBar::text() const { return m_textView->toPlainText(); }

// The cursor goes to the end so typing continues after the kept text; the send button is then
// re-checked for the new text.
void JRCommentToolBar::setText(const QString &text)
{
    m_textView->setPlainText(text);
    m_textView->moveCursor(QTextCursor::End);
    updateSendEnabled();
}

void JRCommentToolBar::setPosting(bool posting)
{
    m_posting = posting;
    updateSendEnabled();
}

void JRCommentToolBar::updateSendEnabled()
{
    // Example: "" gives disabled; "hi" while posting gives disabled; "hi" when not posting gives
    // enabled. Text of only spaces counts as not empty.
    m_send->setEnabled(!m_posting && !m_textView->toPlainText().isEmpty());
}

// The other form's parts are hidden before this form's are shown; null entries are skipped.
void JRCommentToolBar::showParts(bool expanded)
{
    // The list bar has no buttons beside its field.
    const QList<QWidget *> collapsedParts{m_sendView, m_return, m_comments, m_share, m_font};
    const QList<QWidget *> expandedParts{m_close, m_title, m_send, m_textView};
    for (QWidget *w : expanded ? collapsedParts : expandedParts)
        if (w)
            w->hide();
    for (QWidget *w : expanded ? expandedParts : collapsedParts)
        if (w)
            w->show();
}

void JRCommentToolBar::showCollapsed()
{
    // Hiding the field would pass its keys along the window's chain, to whatever
    // comes next (a nameless bar button, the page).
    QWidget *focus = QApplication::focusWidget();
    // Taken before anything is hidden, because hiding the field moves the focus away. It is true
    // only when the focus was inside the open bar.
    const bool keysInBar = m_expanded && focus && m_panel->isAncestorOf(focus);
    m_expanded = false;
    showParts(false);
    m_cover->hide();
    if (m_textView->hasFocus())
        m_textView->clearFocus();
    place();
    // The entry gets the focus only if it is actually on screen, for example when the bar itself
    // is not hidden.
    if (keysInBar && m_sendView->isVisible())
        m_sendView->setFocus(Qt::OtherFocusReason);
}

void JRCommentToolBar::showExpanded(const QString &text)
{
    m_expanded = true;
    showParts(true);
    // Set after showParts, so the field is visible when its text and cursor change.
    setText(text);
    place();
    // Shown only after place has sized it. Raising the cover and then the bar keeps the bar above
    // the cover.
    m_cover->show();
    m_cover->raise();
    raise();
    // Focus comes last, once the field is shown and placed.
    m_textView->setFocus(Qt::OtherFocusReason);
}

void JRCommentToolBar::place()
{
    // m_screen is a QPointer; once the screen is gone there is nothing to place against.
    if (!m_screen)
        return;
    const int h = m_expanded ? kExpandedHeight : kCollapsedHeight;
    const QRect screen = m_screen->rect();
    // Example: on a 375×667 screen, expanded, the bar is at y 570 with height 97 and the cover is
    // 375×570; collapsed, the bar is at y 617 with height 50.
    setGeometry(0, screen.height() - h, screen.width(), h);
    m_cover->setGeometry(0, 0, screen.width(), screen.height() - h);
    layoutParts();
    // Keeps the bar above its siblings, such as the list filling the screen.
    raise();
}

void JRCommentToolBar::layoutParts()
{
    const int W = width();
    m_panel->setGeometry(0, 2, W, height() - 2);
    // On a wide window the bar's controls stay together over the column the page reads in.
    const int w = qMin(m_panel->width(), jr::RefreshableListView::kReadableWidth);
    // x0 centres the column. When the panel is narrower than the readable width, w is the panel's
    // width and x0 is 0.
    const int x0 = (m_panel->width() - w) / 2;
    if (!m_expanded) {
        if (m_kind == ArticleBar) {
            m_return->setGeometry(x0, 4, 40, 40);
            // The field takes the width left after the buttons, never less than 40. Example: w 375
            // gives a field 207 wide from x0+40, and the comments button at x0+247, one pixel past
            // the field's right edge.
            m_sendView->setGeometry(x0 + 40, 6, qMax(40, w - 20 - 38 - 40 - 70), 34);
            m_comments->setGeometry(m_sendView->geometry().right() + 1, 4, 40, 40);
            // Square touch areas around the 20-point pictures.
            m_font->setGeometry(x0 + w - 76 - 10, 3, 40, 40);
            m_share->setGeometry(x0 + w - 33 - 10, 3, 40, 40);
        } else {
            m_sendView->setGeometry(x0 + 10, 6, w - 20, 34);
        }
        // These coordinates are relative to the field, which is their parent.
        m_pen->setGeometry(10, 7, 16, 18);
        // Example: a field 207 wide gives an invitation 171 wide, starting just after the 16-pixel
        // pen.
        m_invite->setGeometry(30, 0, m_sendView->width() - 20 - 16, m_sendView->height());
    } else {
        m_close->setGeometry(x0 + 2, 0, 40, 40);
        m_send->setGeometry(x0 + w - 42, 0, 40, 40);
        // The title fills the space between the two 40-pixel buttons; its width floors at 0 on
        // very narrow panels.
        m_title->setGeometry(x0 + 42, 0, qMax(0, w - 84), 40);
        // The field is anchored 15 pixels above the panel's bottom. With the panel at 95 high (97
        // minus 2) it sits at y 40.
        m_textView->setGeometry(x0 + 15, m_panel->height() - 15 - 40, w - 30, 40);
    }
}

void JRCommentToolBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kBarBlue);
}

bool JRCommentToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen && event->type() == QEvent::Resize) {
        place();
    } else if (watched == m_textView) {
        // Escape is consumed here so it goes no further after asking to collapse.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            Q_EMIT collapseRequested();
            return true;
        }
        if (event->type() == QEvent::FocusOut && m_expanded) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Menus and other windows take the focus only for a while; Tab to the
            // bar's own close and send buttons stays in the bar.
            QWidget *next = QApplication::focusWidget();
            // isVisible skips the case where the bar itself is being hidden; the final test keeps
            // focus moves to the bar's own buttons from collapsing it.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::MenuBarFocusReason && isVisible() && !(next && m_panel->isAncestorOf(next)))
                Q_EMIT collapseRequested();
        }
    }
    // Everything else, including the events that were handled, still goes through to the base
    // filter.
    return QWidget::eventFilter(watched, event);
}
