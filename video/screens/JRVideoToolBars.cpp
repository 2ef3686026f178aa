/*
 * Draws and lays out two tool bars for the video screens, and the picture-over-title button the
 * lesson bar uses. JRLearnToolBar builds three JRLearnToolBarButtons, spreads them evenly across
 * its width on resize and paints a white body under a one-pixel blue top line. JROpenClassToolBar
 * lays a white 48 px strip over a blue background and holds a return button, a button styled as a
 * comment field, and a share button. Each bar forwards clicks to its delegate only when one is
 * set, so with none a click does nothing.
 */
#include "video/screens/JRVideoToolBars.h"

#include "video/screens/VideoIcons.h"

#include <QLabel>
#include <QPainter>

namespace {

// One blue shared by the lesson bar's top line, the button focus ring and the button titles.
const QColor kBarBlue(29, 73, 160);

QFont yaHei(int size)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    // A pixel size, so the text height fits the bars' pixel layout.
    f.setPixelSize(size);
    return f;
}

} // namespace

// ------------------------------------------------------------- button

JRLearnToolBarButton::JRLearnToolBarButton(QWidget *parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not move focus onto the button.
    setFocusPolicy(Qt::TabFocus);
}

QRectF JRLearnToolBarButton::imageRectForContentRect(const QRectF &c) const
{
    // The picture band is the top 65 percent from y = 2, and the title band starts 2 px above 65
    // percent, so they overlap by 4 px; at height 50 the picture spans 2 to 34.5 and the title
    // 30.5 to 50.
    return QRectF(0, 2, c.width(), 0.65 * c.height());
}

QRectF JRLearnToolBarButton::titleRectForContentRect(const QRectF &c) const
{
    const qreal top = 0.65 * c.height() - 2;
    return QRectF(0, top, c.width(), c.height() - top);
}

void JRLearnToolBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF content(rect());
    // A pressed button gets a faint dark shade.
    if (isDown())
        p.fillRect(rect(), QColor(0, 0, 0, 20));
    if (hasFocus())
        p.setPen(QPen(kBarBlue, 1, Qt::DotLine)), p.drawRect(rect().adjusted(1, 1, -2, -2));
    const QRectF img = imageRectForContentRect(content);
    const QPixmap pm = jr::video::videoPixmap(m_imageName, QSize(22, 22));
    // The device-independent size centres a high-density pixmap by its logical size rather than
    // its pixel count.
    const QSizeF s = pm.deviceIndependentSize();
    p.drawPixmap(QPointF(img.center().x() - s.width() / 2, img.center().y() - s.height() / 2), pm);
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(kBarBlue);
    // Titles are drawn at 11 px in the bar blue, whatever the widget's own palette.
    p.drawText(titleRectForContentRect(content), Qt::AlignCenter, text());
}

// ------------------------------------------------------------- lesson bar

JRLearnToolBar::JRLearnToolBar(int type, QWidget *parent)
    : QWidget(parent), m_lineView(new QWidget(this)), m_type(type)
{
    // The top line is a child filled with the bar blue; resizeEvent keeps it 1 px high across the
    // full width.
    m_lineView->setAutoFillBackground(true);
    QPalette pal = m_lineView->palette();
    pal.setColor(QPalette::Window, kBarBlue);
    m_lineView->setPalette(pal);
    // The title also becomes the button's accessible name.
    m_goBackBtn = setupBtn(QStringLiteral("返回"), QStringLiteral("返回"));
    m_commentBtn = setupBtn(QStringLiteral("评论"), QStringLiteral("评论"));
    m_downloadBtn = setupBtn(QStringLiteral("download"), QStringLiteral("下载"));
    // The delegate is not owned and is called only when set.
    connect(m_goBackBtn, &QPushButton::clicked, this, [this] { if (m_delegate) m_delegate->learnToolBarDidClickGoBackBtn(this); });
    connect(m_commentBtn, &QPushButton::clicked, this, [this] { if (m_delegate) m_delegate->learnToolBarDidClickCommentBtn(this); });
    connect(m_downloadBtn, &QPushButton::clicked, this, [this] { if (m_delegate) m_delegate->learnToolBarDidClickDownloadBtn(this); });
    m_goBackBtn->setToolTip(QStringLiteral("返回"));
    m_commentBtn->setToolTip(QStringLiteral("写评论"));
    m_downloadBtn->setToolTip(QStringLiteral("下载课件"));
    setAccessibleName(QStringLiteral("课件工具栏"));
}

JRLearnToolBarButton *JRLearnToolBar::setupBtn(const QString &imageName, const QString &title)
{
    auto *b = new JRLearnToolBarButton(this);
    b->setImageName(imageName);
    b->setText(title);
    b->setAccessibleName(title);
    return b;
}

void JRLearnToolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_lineView->setGeometry(0, 0, width(), 1);
    const QList<JRLearnToolBarButton *> buttons{m_goBackBtn, m_commentBtn, m_downloadBtn};
    const qreal gap = 50;
    const int n = int(buttons.size());
    // The width left after the 50 px gaps is shared equally: at 400 px each button is (400 - 100)
    // / 3 = 100 px, at x = 0, 150 and 300.
    const qreal w = (width() - gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i)
        buttons[i]->setGeometry(QRectF(i * (w + gap), 0, w, height()).toRect());
}

void JRLearnToolBar::paintEvent(QPaintEvent *)
{
    // A plain white body; the blue line is its own child.
    QPainter(this).fillRect(rect(), Qt::white);
}

// ------------------------------------------------------------- open-class bar

JROpenClassToolBar::JROpenClassToolBar(QWidget *parent)
    : QWidget(parent)
    , m_toolBarView(new QWidget(this))
    , m_sendView(new QPushButton(m_toolBarView))
    , m_writeImageView(new QLabel(m_sendView))
    , m_writeLetter(new QLabel(QStringLiteral("来说点什么吧"), m_sendView))
    , m_returnButton(new QPushButton(m_toolBarView))
    , m_shareButton(new QPushButton(m_toolBarView))
{
    m_toolBarView->setObjectName(QStringLiteral("toolBarView"));
    // WA_StyledBackground lets the style sheet paint a plain QWidget's background.
    m_toolBarView->setAttribute(Qt::WA_StyledBackground);
    m_toolBarView->setStyleSheet(QStringLiteral("#toolBarView { background: white; }"));
    m_sendView->setObjectName(QStringLiteral("sendView"));
    // The send button is styled as a grey text field; its pencil and placeholder labels let mouse
    // events through, so a click anywhere on it hits the button.
    m_sendView->setStyleSheet(QStringLiteral("#sendView { background: #eeeeee; border: 1px solid #cccccc; }"));
    m_sendView->setCursor(Qt::IBeamCursor);
    m_sendView->setAccessibleName(QStringLiteral("来说点什么吧"));
    m_sendView->setToolTip(QStringLiteral("写评论"));
    m_writeImageView->setGeometry(10, 7, 16, 18);
    m_writeImageView->setPixmap(jr::video::videoPixmap(QStringLiteral("write_a"), QSize(16, 18)));
    m_writeImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_writeLetter->setFont(yaHei(15));
    m_writeLetter->setStyleSheet(QStringLiteral("color: #818181; background: transparent;"));
    m_writeLetter->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_returnButton->setFlat(true);
    m_returnButton->setIcon(jr::video::videoPixmap(QStringLiteral("return"), QSize(24, 24)));
    m_returnButton->setIconSize(QSize(24, 24));
    m_returnButton->setToolTip(QStringLiteral("返回"));
    m_returnButton->setAccessibleName(QStringLiteral("返回"));
    m_shareButton->setFlat(true);
    m_shareButton->setIcon(jr::video::videoPixmap(QStringLiteral("分享@2x_a"), QSize(20, 20)));
    m_shareButton->setIconSize(QSize(20, 20));
    m_shareButton->setToolTip(QStringLiteral("分享"));
    m_shareButton->setAccessibleName(QStringLiteral("分享"));
    connect(m_sendView, &QPushButton::clicked, this, [this] { if (m_delegate) m_delegate->openClassToolBarDidClickCommentButton(this); });
    connect(m_returnButton, &QPushButton::clicked, this, [this] { if (m_delegate) m_delegate->openClassToolBarDidClickLeftButton(this); });
    connect(m_shareButton, &QPushButton::clicked, this, [this] { if (m_delegate) m_delegate->openClassToolBarDidClickShareButton(this); });
    setAccessibleName(QStringLiteral("公开课工具栏"));
    // Tab reads the bar left to right, as it is drawn, not in the order it was made.
    QWidget::setTabOrder(m_returnButton, m_sendView);
    QWidget::setTabOrder(m_sendView, m_shareButton);
}

void JROpenClassToolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The white strip starts 2 px down, so the blue paint shows as a 2 px line above it, and below
    // it too when the bar is taller than 50.
    m_toolBarView->setGeometry(0, 2, width(), 48);
    const int t = m_toolBarView->width();
    // At a width of 375 the field runs from 40 to 321 (282 wide) and the share icon sits at 342,
    // leaving 40 px for return on the left.
    m_sendView->setGeometry(40, 6, t - 93, 34);
    // The placeholder starts 4 px right of the pencil, whose right edge is 25, so x is 30.
    const int x = m_writeImageView->geometry().right() + 1 + 4;
    m_writeLetter->setGeometry(x, 0, m_sendView->width() - 20 - m_writeImageView->width(), m_sendView->height());
    m_returnButton->setGeometry(0, 4, 40, 40);
    m_shareButton->setGeometry(t - 33, 13, 20, 20);
}

void JROpenClassToolBar::paintEvent(QPaintEvent *)
{
    // The blue that shows around the white strip.
    QPainter(this).fillRect(rect(), QColor(QStringLiteral("#2e62b1")));
}
