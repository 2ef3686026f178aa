/*
 * The comment box of the video screen and its title bar. The bar is itself a button that hides the
 * box, with cancel and send buttons at its ends. Send is enabled only while the field holds text.
 * Showing the box remembers the widget that had focus and puts focus in the field. Hiding hands
 * focus back to that widget, or to the parent, but only when focus was inside the box. On send,
 * the delegate gets the text and a success callback, which clears the field and dismisses the box.
 */
#include "video/screens/JRLearnCommentView.h"

#include "ui/views/JRTextView.h"
#include "video/screens/VideoIcons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {
const QColor kHeaderBlue(29, 73, 160);

// A flat 17×17 icon button; its tooltip and accessible name are the same word.
QPushButton *commentButton(const QString &image, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setFlat(true);
    b->setIcon(jr::video::videoPixmap(image, QSize(17, 17)));
    b->setIconSize(QSize(17, 17));
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"
                                    "QPushButton:disabled { opacity: 0.4; }"));
    return b;
}
} // namespace

JRLearnCommentHeaderView::JRLearnCommentHeaderView(QWidget *parent)
    : QPushButton(parent)
    , m_cancelBtn(commentButton(QStringLiteral("comment_no_a"), QStringLiteral("取消"), this))
    , m_sendBtn(commentButton(QStringLiteral("comment_ok_a"), QStringLiteral("发送"), this))
    , m_titleTextLabel(new QLabel(QStringLiteral("发评论"), this))
{
    m_titleTextLabel->setAlignment(Qt::AlignCenter);
    QFont f = m_titleTextLabel->font();
    f.setPixelSize(14);
    m_titleTextLabel->setFont(f);
    m_titleTextLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Clicks on the title pass through to the bar, so they close the box as well.
    m_titleTextLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_sendBtn->setEnabled(false);
    setAccessibleName(QStringLiteral("发评论"));
    // A click on the bar does not take focus from the text field.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, &JRLearnCommentHeaderView::clickSelf);
}

// Hides the parent, which is the whole box, not the bar alone.
void JRLearnCommentHeaderView::clickSelf()
{
    if (QWidget *box = parentWidget())
        box->setHidden(true);
}

void JRLearnCommentHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag on the bar closes the box as a click does.
    if (event->buttons() & Qt::LeftButton) {
        // The bar is hidden in the middle of a press; releasing it first keeps it from showing
        // pressed next time.
        setDown(false);
        clickSelf();
        return;
    }
    QPushButton::mouseMoveEvent(event);
}

void JRLearnCommentHeaderView::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    const int w = width(), h = height();
    // Square buttons of the bar's height sit at each end, with an 80-pixel title centred between
    // them: for w=400 and h=44 the title starts at x=160 and send at x=356.
    m_cancelBtn->setGeometry(0, 0, h, h);
    m_titleTextLabel->setGeometry((w - 80) / 2, 0, 80, h);
    m_titleTextLabel->raise();
    m_sendBtn->setGeometry(w - h, 0, h, h);
}

void JRLearnCommentHeaderView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), kHeaderBlue);
}

JRLearnCommentView::JRLearnCommentView(QWidget *parent)
    : QWidget(parent)
    , m_textBackgroundView(new QWidget(this))
    , m_backgroundBtn(new QPushButton(this))
    , m_headerView(new JRLearnCommentHeaderView(this))
    , m_textView(new JRTextView(this))
{
    m_textBackgroundView->setAutoFillBackground(true);
    QPalette pal = m_textBackgroundView->palette();
    pal.setColor(QPalette::Window, QColor(235, 235, 235));
    m_textBackgroundView->setPalette(pal);
    m_backgroundBtn->setFlat(true);
    m_backgroundBtn->setFocusPolicy(Qt::NoFocus);
    m_backgroundBtn->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    m_backgroundBtn->setAccessibleName(QStringLiteral("关闭评论框"));
    // The clear layer hides the box at once, without the 150 ms delay of `dismiss`.
    connect(m_backgroundBtn, &QPushButton::clicked, this, [this] { setHidden(true); });
    connect(m_headerView->cancelBtn(), &QPushButton::clicked, this, &JRLearnCommentView::dismiss);
    connect(m_headerView->sendBtn(), &QPushButton::clicked, this, &JRLearnCommentView::sendBtnClick);
    m_textView->setPlaceholder(QStringLiteral("说点什么吧"));
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(15);
    m_textView->setFont(f);
    m_textView->setAccessibleName(QStringLiteral("评论内容"));
    // Catches Escape and Ctrl+Enter in the field; see `eventFilter`.
    m_textView->installEventFilter(this);
    connect(m_textView, &QPlainTextEdit::textChanged, this,
            [this] { m_headerView->sendBtn()->setEnabled(!m_textView->toPlainText().isEmpty()); });
    setAccessibleName(QStringLiteral("评论框"));
    // The base version, so no focus is moved while the box is built.
    QWidget::setVisible(false);
}

void JRLearnCommentView::setTextStr(const QString &text)
{
    // Only this setter updates `m_textStr`; typing in the field leaves it unchanged.
    m_textStr = text;
    m_textView->setText(text);
    m_headerView->sendBtn()->setEnabled(!text.isEmpty());
}

void JRLearnCommentView::setVisible(bool visible)
{
    // Read before hiding, since hiding moves the focus.
    QWidget *focus = QApplication::focusWidget();
    const bool wasVisible = isVisible();
    // Taken only when going from hidden to shown, and only from outside the box; showing it again
    // while open keeps the first one.
    if (visible && !wasVisible)
        m_openedFrom = focus && !isAncestorOf(focus) ? focus : nullptr;
    // Keys in the box (or nowhere, the box's field let go of them) go back with it.
    const bool keysHere = wasVisible && (!focus || isAncestorOf(focus));
    QWidget::setVisible(visible);
    if (!visible) {
        m_textView->clearFocus();
        // If focus was elsewhere outside the box, hiding leaves it there.
        if (keysHere)
            giveKeysBack();
    } else {
        raise();
        m_textView->setFocus(Qt::OtherFocusReason);
    }
}

// The opener is used only while it is still visible and enabled; `m_openedFrom` becomes null if
// that widget is deleted.
void JRLearnCommentView::giveKeysBack()
{
    if (m_openedFrom && m_openedFrom->isVisible() && m_openedFrom->isEnabled())
        m_openedFrom->setFocus(Qt::OtherFocusReason);
    else if (parentWidget())
        parentWidget()->setFocus(Qt::OtherFocusReason);
}

void JRLearnCommentView::dismiss()
{
    // Focus moves out at once, so keys do not go to the field during the 150 ms before the box
    // hides.
    if (isAncestorOf(QApplication::focusWidget()))
        giveKeysBack();
    QPointer<JRLearnCommentView> self(this);
    QTimer::singleShot(150, this, [self] {
        if (self)
            self->setHidden(true);
    });
}

void JRLearnCommentView::sendBtnClick()
{
    if (!m_delegate)
        return;
    QPointer<JRLearnCommentView> self(this);
    // Success clears the field and dismisses; failure keeps the text so it can be sent again.
    // `self` guards against a box deleted before the reply.
    m_delegate->learnCommentView(this, m_textView->toPlainText(), [self] {
        if (!self)
            return;
        self->m_textView->setText(QString());
        self->dismiss();
    }, [] {});
}

bool JRLearnCommentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        // Ctrl+Enter is swallowed even while send is disabled, so it never puts a new line in the
        // field.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (m_headerView->sendBtn()->isEnabled())
                sendBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void JRLearnCommentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    m_backgroundBtn->setGeometry(rect());
    // The bar and field sit at the bottom: for h=600 the bar starts at y=488, the grey panel at
    // 532, and the 48-pixel field at 542, leaving 10 pixels below it.
    const int headerY = h - kHeaderHeight - kTextHeight - 2 * kSpacing;
    m_headerView->setGeometry(0, headerY, w, kHeaderHeight);
    const int bottom = headerY + kHeaderHeight;
    m_textBackgroundView->setGeometry(0, bottom, w, h - bottom);
    m_textView->setGeometry(kMargin, bottom + kSpacing, w - 2 * kMargin, kTextHeight);
    // The grey panel sits under the clear layer in the original stacking; the
    // layer is raised over it and the bar and the field over the layer.
    m_backgroundBtn->raise();
    m_headerView->raise();
    m_textView->raise();
}
