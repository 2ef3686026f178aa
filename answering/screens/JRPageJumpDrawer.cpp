/*
 * Holds a page-jump panel and a dimming mask, which is a sibling widget in the host rather than a
 * child. Opening raises both, slides the panel from above the host's top edge to y 0, fades the
 * mask to 0.1 and focuses the number field. Closing fades the mask to 0, slides the panel back up
 * and returns focus to whatever had it before. The same two animations are reused for every open
 * and close, and m_isOpen and m_opener carry state between them. "go" or Return closes the drawer
 * and hands the parsed number to the delegate.
 */
#include "answering/screens/JRPageJumpDrawer.h"

#include "platform/widgets/FocusChain.h"
#include "ui/views/JRFormField.h"
#include "ui/widgets/JRDrawing.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QIntValidator>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVariantAnimation>

namespace {
// The dimming mask: black at the drawer's alpha, taking touches only while visible.
class DrawerMask : public QWidget {
public:
    using QWidget::QWidget;
    // A fraction from 0 to 1, scaled to 255 when painted: 0.1 paints alpha int(25.5) = 25.
    qreal alpha = 0;
    std::function<void()> tapped;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(alpha * 255)));
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (tapped)
            tapped();
    }
};
} // namespace

JRPageJumpDrawer::JRPageJumpDrawer(QWidget *hostView, const QVariantList &)
    : QWidget(hostView), m_host(hostView)
{
    // Parented to the host so it covers the whole host view; the drawer's destructor schedules its
    // deletion.
    auto *mask = new DrawerMask(hostView);
    mask->setGeometry(hostView->rect());
    mask->setAccessibleName(QString::fromUtf8("关闭页码输入"));
    mask->tapped = [this] { maskTapped(); };
    mask->hide(); // at alpha 0 the mask takes no touches
    m_mask = mask;

    const int aw = hostWidth();
    // Starts just above the host's top edge, out of sight until the slide brings it down.
    setGeometry(0, -kHeight, aw, kHeight);
    setAccessibleName(QString::fromUtf8("页码跳转"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 204));
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(1);
    setGraphicsEffect(shadow);

    m_pageTextField = new JRFormField(this);
    m_pageTextField->resize(100, 40);
    // Places the field and button by fractions of the host width: at 800 the field sits at x 270
    // and the button at 531.
    m_pageTextField->move(int(aw / 2.5 - 50), 20);
    m_pageTextField->textField()->setPlaceholderText(QString::fromUtf8("输入页码"));
    m_pageTextField->textField()->setValidator(new QIntValidator(0, 99999, m_pageTextField));
    m_pageTextField->textField()->setAccessibleName(QString::fromUtf8("输入页码"));
    connect(m_pageTextField->textField(), &QLineEdit::returnPressed, this, [this] {
        // Return follows the button's enabled state, so it does nothing until loading has
        // finished.
        if (m_goButton->isEnabled())
            itemButtonPressed();
    });

    m_goButton = new QPushButton(QStringLiteral("Loding.."), this);
    m_goButton->setFont(jr::appFont(20));
    m_goButton->setFlat(true);
    m_goButton->setStyleSheet(QStringLiteral("QPushButton{color:white;background:transparent;border:none;}"
                                             "QPushButton:disabled{color:#bbbbbb;}"));
    m_goButton->resize(80, 40);
    m_goButton->move(int(aw / 1.4 - 40), 20);
    m_goButton->setAccessibleName(QString::fromUtf8("跳转"));
    m_goButton->setEnabled(false);
    connect(m_goButton, &QPushButton::clicked, this, [this] { itemButtonPressed(); });

    m_slide = new QPropertyAnimation(this, "pos", this);
    m_slide->setDuration(kAnimationMs);
    // The mask darkens and clears with the slide, over the same time.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kAnimationMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (auto *m = static_cast<DrawerMask *>(m_mask.data())) {
            m->alpha = v.toReal();
            m->update();
        }
    });
    // Hides the mask only when a fade ended fully clear; an opening fade ending at 0.1 leaves it
    // shown.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        auto *m = static_cast<DrawerMask *>(m_mask.data());
        if (m && m->alpha <= 0) {
            m->hide();
            m->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        }
    });
    // Open, the ways back close it as a tap on the mask does, before they leave the screen.
    jr::setClosesOnBack(this, [this] { return m_isOpen; }, [this] { closePageJumpDrawer(); });
}

qreal JRPageJumpDrawer::maskAlpha() const
{
    auto *m = static_cast<DrawerMask *>(m_mask.data());
    // A hidden mask reports 0 even if its alpha field still holds an older value.
    return m && m->isVisible() ? m->alpha : 0;
}

JRPageJumpDrawer::~JRPageJumpDrawer()
{
    if (m_mask)
        m_mask->deleteLater();
}


// Falls back to the drawer's own width once the host is gone.
int JRPageJumpDrawer::hostWidth() const { return m_host ? m_host->width() : width(); }

void JRPageJumpDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 204));
}

void JRPageJumpDrawer::setIsFinishedLoad(bool loaded)
{
    m_isFinishedLoad = loaded;
    m_goButton->setEnabled(loaded);
    m_goButton->setText(loaded ? QStringLiteral("go") : QStringLiteral("Loding.."));
}

void JRPageJumpDrawer::animateTo(int top, qreal maskAlpha, bool closing)
{
    auto *mask = static_cast<DrawerMask *>(m_mask.data());
    if (!mask)
        return;
    // Refits the mask to the host on each move, because the host may have been resized since the
    // last one.
    mask->setGeometry(m_host ? m_host->rect() : mask->geometry());
    // Opening, the mask takes taps at once; closing, it lets them through at once and
    // goes when it has cleared.
    mask->setAttribute(Qt::WA_TransparentForMouseEvents, maskAlpha <= 0);
    if (maskAlpha > 0)
        mask->show();
    m_fade->stop();
    // A visible mask fades on from its current alpha, so a reversal partway through continues
    // without a jump; a hidden one starts from 0.
    m_fade->setStartValue(mask->isVisible() ? mask->alpha : 0.0);
    m_fade->setEndValue(maskAlpha);
    m_fade->start();
    resize(hostWidth(), kHeight);
    m_slide->stop();
    // Drops any earlier close handler, so a close interrupted by a reopen never reports
    // drawerDidClose; only a closing slide connects it again.
    disconnect(m_slide, &QPropertyAnimation::finished, this, nullptr);
    if (closing) {
        connect(m_slide, &QPropertyAnimation::finished, this, [this] {
            if (m_delegate)
                m_delegate->drawerDidClose();
        });
    }
    m_slide->setStartValue(pos());
    m_slide->setEndValue(QPoint(0, top));
    m_slide->start();
}

void JRPageJumpDrawer::openPageJumpDrawer()
{
    if (m_mask)
        m_mask->raise();
    raise();
    m_isOpen = true;
    m_opener = jr::openerOf(this);
    show();
    // Fully shown at y 0 with the mask at its darkest, 0.1.
    animateTo(0, 0.1, false);
    m_pageTextField->textField()->setFocus();
}

void JRPageJumpDrawer::closePageJumpDrawer()
{
    m_isOpen = false;
    if (m_delegate)
        m_delegate->drawerWillClose();
    // Ends at -104 - 40 = -144, well above the top edge for an 80-pixel panel.
    animateTo(-104 - kHeight / 2, 0, true);
    // The keys go back to what opened it (定位), not nowhere.
    QWidget *focus = QApplication::focusWidget();
    // Moves focus only if it was inside the drawer; when it cannot go back to the opener, the
    // field gives it up instead.
    if (focus && (focus == this || isAncestorOf(focus)) && !jr::giveFocusBack(m_opener))
        m_pageTextField->textField()->clearFocus();
    m_opener = nullptr;
}

// Traces: "  -12ab" gives -12, "abc" gives 0, "-2147483648" gives INT_MIN. Only ASCII digits
// count, and the loop stops past INT_MAX + 1, so "99999999999" clamps to INT_MAX.
int JRPageJumpDrawer::numberFromText(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        value = value * 10 + t[i].digitValue();
        if (value > qint64(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX)));
}

void JRPageJumpDrawer::itemButtonPressed()
{
    if (!m_delegate)
        return;
    // Closes first, so the delegate hears drawerWillClose before the number. The text is still
    // read afterwards, because closing leaves it in place.
    closePageJumpDrawer();
    m_delegate->didTapButtonAtIndex(numberFromText(m_pageTextField->textField()->text()));
}

void JRPageJumpDrawer::maskTapped()
{
    // The delegate hears drawerWillClose before didTapOnMask.
    closePageJumpDrawer();
    if (m_delegate)
        m_delegate->didTapOnMask();
}
