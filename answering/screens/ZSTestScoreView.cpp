/*
 * Draws the score card. ZSTestScoreProcessView paints a ring whose arc covers a share of the full
 * turn; ZSTestScoreView puts that ring and its centred labels into a card and counts the shown
 * score up from 0 on a timer, moving the ring along with it. ZSCircleView renders a numbered
 * circle as a pixmap, which the result rows also use. ZSTestResultSegmentView is a two-tab header
 * for wrong and correct counts that tells a delegate which side was chosen. setTotalScore and
 * setScore must be called before startAnimating, because each step reads both.
 */
#include "answering/screens/ZSTestScoreView.h"

#include "platform/widgets/ImageNamed.h"
#include "ui/core/JRColor.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {
QFont systemFont(int size, bool bold = false)
{
    QFont f;
    f.setPixelSize(size);
    f.setBold(bold);
    return f;
}

QLabel *centredLabel(QWidget *parent, const QRect &frame, int size, const QColor &color)
{
    auto *l = new QLabel(parent);
    l->setGeometry(frame);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(systemFont(size));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}
} // namespace

// ---------------------------------------------------------------- ring

ZSTestScoreProcessView::ZSTestScoreProcessView(QWidget *parent) : QWidget(parent)
{
    m_picture = jr::imageNamed(QStringLiteral("processView2.jpg"));
}

void ZSTestScoreProcessView::setProgress(qreal progress)
{
    // Progress is capped at 1 but not raised from below; any value of 0 or less draws no arc. The
    // comparison adds 1 to both sides because qFuzzyCompare does not work against zero.
    progress = qMin<qreal>(progress, 1.0);
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    update();
}

void ZSTestScoreProcessView::setLineWidth(qreal width)
{
    // The stroke is never narrower than one pixel.
    m_lineWidth = qMax<qreal>(1, width);
    update();
}

void ZSTestScoreProcessView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The radius keeps the stroke, which is centred on its path, inside the width. For example, a
    // 180-wide ring with an 18-pixel line gets radius 81, so the outer edge lies at 90. Only the
    // width is used, which assumes the square geometry that layoutCard gives the ring.
    const qreal radius = (width() - m_lineWidth) / 2.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Soft shadow under the background circle.
    QPen shadow(QColor(0, 0, 0, 40), m_lineWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(shadow);
    p.drawEllipse(circle.translated(0, 3));
    p.setPen(QPen(m_backgroundTint, m_lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(circle);
    if (m_progress <= 0)
        return;
    // Qt angles run counter-clockwise from three o'clock, in 1/16 degree.
    const int start = 90 * 16;
    // A negative span runs clockwise from twelve o'clock. For example, progress 0.25 gives -1440,
    // a quarter turn.
    const int span = -int(std::lround(360.0 * 16 * m_progress));
    QPen arc(m_progressTint, m_lineWidth, Qt::SolidLine, Qt::RoundCap);
    // When the picture loads, the arc is stroked with it, scaled to the widget, and the tint
    // colour is not used; otherwise the tint is used.
    if (!m_picture.isNull())
        arc.setBrush(QBrush(m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    p.setPen(arc);
    p.drawArc(circle, start, span);
}

// ---------------------------------------------------------------- card

ZSTestScoreView::ZSTestScoreView(QWidget *parent) : QWidget(parent)
{
    m_ring = new ZSTestScoreProcessView(this);
    m_ring->setProgressTintColor(QColor(224, 80, 15));
    m_ring->setBackgroundTintColor(colorWithHexString(QStringLiteral("ffffff")));
    m_ring->setLineWidth(18);
    m_ring->setAccessibleName(QString::fromUtf8("得分环"));

    // These three labels are children of the ring and placed in its coordinates, within the
    // 180-pixel square that layoutCard gives it.
    m_totalQuestionLabel = centredLabel(m_ring, QRect(20, 45, 140, 15), 14, Qt::lightGray);
    m_scoreLabel = centredLabel(m_ring, QRect(20, 60, 140, 60), 55, Qt::black);
    m_scoreLabel->setText(QStringLiteral("0"));
    m_scoreLabel->setAccessibleName(QString::fromUtf8("得分 0"));
    m_useTimeLabel = centredLabel(m_ring, QRect(20, 120, 140, 15), 14, Qt::lightGray);
    // The total-score label starts with an empty frame; layoutCard places it.
    m_totalScoreLabel = centredLabel(this, QRect(), 18, Qt::black);
    m_completeTimeBtn = new QPushButton(this);
    m_completeTimeBtn->setFlat(true);
    m_completeTimeBtn->setIcon(jr::pixmapNamed(QStringLiteral("hours")));
    m_completeTimeBtn->setFont(systemFont(14));
    m_completeTimeBtn->setStyleSheet(QStringLiteral("QPushButton{color:#aaaaaa;background:transparent;border:none;"
                                                    "text-align:left;padding-left:10px;}"));
    m_completeTimeBtn->setEnabled(false); // it only shows
    m_completeTimeBtn->setFocusPolicy(Qt::NoFocus);

    // Each timeout advances the count by one whole point.
    m_timer = new QTimer(this);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, &ZSTestScoreView::showStep);
    // 320 × 200 as laid out, plus the two lines below the ring.
    resize(320, 250);
    layoutCard();
}

void ZSTestScoreView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

// The ring in the middle of the card's width, the two lines under it across it: the
// card follows the width of its row.
void ZSTestScoreView::layoutCard()
{
    // The ring area is 200 high and the ring a 180 square centred across the width; a 320-wide
    // card puts it at x 70. The total line then sits at y 190 and the time line at 220, ending at
    // 250, which is the height the constructor gives the card.
    const int w = width(), h = 200;
    const int side = h - 20;
    const QRect square(w / 2 - side / 2, 0, side, side);
    m_ring->setGeometry(square);
    m_totalScoreLabel->setGeometry(0, square.bottom() + 1 + 10, w, 30);
    m_completeTimeBtn->setGeometry(0, m_totalScoreLabel->geometry().bottom() + 1, w, 30);
}

void ZSTestScoreView::paintEvent(QPaintEvent *)
{
    // The grey disc under the ring.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The grey disc is inset 25 pixels from the ring's bounds, with a faint copy 3 pixels lower as
    // its shadow.
    const QRectF disc = QRectF(m_ring->geometry()).adjusted(25, 25, -25, -25);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(disc.translated(0, 3));
    p.setBrush(colorWithHexString(QStringLiteral("f5f5f5")));
    p.drawEllipse(disc);
}

void ZSTestScoreView::setTotalQuestion(const QString &count)
{
    m_totalQuestionLabel->setText(QString::fromUtf8("共%1题").arg(count));
}

void ZSTestScoreView::setUseTime(const QString &minutes)
{
    m_useTimeLabel->setText(QString::fromUtf8("使用%1分钟").arg(minutes));
}

void ZSTestScoreView::setTotalScore(float total)
{
    m_totalScore = total;
    m_totalScoreLabel->setText(QString::asprintf("总分：%0.1f分", double(total)));
}

void ZSTestScoreView::setScore(float score)
{
    m_score = score;
    // The accessible name gets the final score at once, while the visible label is still counting.
    m_scoreLabel->setAccessibleName(QString::fromUtf8("得分 %1").arg(scoreText(int(std::trunc(score)), score)));
}

void ZSTestScoreView::setCompleteTime(const QString &time)
{
    m_completeTimeBtn->setText(QString::fromUtf8("完成时间：%1").arg(time));
    m_completeTimeBtn->setAccessibleName(m_completeTimeBtn->text());
}

QString ZSTestScoreView::scoreText(int step, float score)
{
    // A whole score prints the step as an integer. Otherwise the score's fraction is added to the
    // step, so with 87.5 the count shows "42.5" at step 42 and ends at "87.5".
    const float frac = score - std::trunc(score);
    if (frac == 0)
        return QString::number(step);
    return QString::asprintf("%0.1f", double(step + frac));
}

qreal ZSTestScoreView::ringShare(int step, float totalScore)
{
    // A paper worth nothing shows an empty ring.
    if (totalScore <= 0)
        return 0;
    // For example, step 45 of a 100-point paper gives 0.45; setProgress caps any share above 1.
    return float(step) / totalScore;
}

void ZSTestScoreView::startAnimating()
{
    // Step 0 is shown at once. The timer runs only if steps remain, so a score under 1 shows its
    // final value without ticking.
    m_step = 0;
    showStep();
    if (m_step <= int(std::trunc(m_score)))
        m_timer->start();
}

bool ZSTestScoreView::isAnimating() const { return m_timer->isActive(); }

void ZSTestScoreView::showStep()
{
    // The last step is the integer part of the score. For a score of 3, steps 0 to 3 are shown,
    // four updates in total, and the timer stops once the last one is shown.
    const int last = int(std::trunc(m_score));
    if (m_step > last) {
        m_timer->stop();
        return;
    }
    m_ring->setProgress(ringShare(m_step, m_totalScore));
    m_scoreLabel->setText(scoreText(m_step, m_score));
    ++m_step;
    if (m_step > last)
        m_timer->stop();
}

// ---------------------------------------------------------------- circle

ZSCircleView::ZSCircleView(QWidget *parent) : QWidget(parent)
{
    resize(35, 35);
}

QPixmap ZSCircleView::picture(int number, const QColor &color, qreal dpr)
{
    // The pixmap is allocated at physical pixel size and marked with the ratio, so it draws 35
    // logical pixels wide.
    QPixmap pm(QSize(35, 35) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1));
    p.drawEllipse(QRectF(8, 8, 22, 22));
    QFont f;
    f.setPixelSize(12);
    p.setFont(f);
    // Numbers are padded to two digits, so 5 prints as "05". From 100 the text starts 3 pixels
    // further left to stay inside the circle.
    const QString text = QString::asprintf("%02d", number);
    const QFontMetrics fm(f);
    p.drawText(QPointF(number >= 100 ? 9 : 12, 12 + fm.ascent()), text);
    return pm;
}

void ZSCircleView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, picture(number, colorOfNumber, devicePixelRatioF()));
}

// ---------------------------------------------------------------- segment header

ZSTestResultSegmentView::ZSTestResultSegmentView(QWidget *parent) : QWidget(parent)
{
    completeTimeImageView = new QLabel(this);
    completeTimeImageView->setPixmap(jr::pixmapNamed(QStringLiteral("time")));
    completeTimeImageView->setScaledContents(true);
    completeTimeLabel = new QLabel(QString::fromUtf8("完成时间：2014年12月12日 19:19:19"), this);
    completeTimeLabel->setFont(systemFont(12));
    QPalette grey = completeTimeLabel->palette();
    grey.setColor(QPalette::WindowText, Qt::lightGray);
    completeTimeLabel->setPalette(grey);
    // The count and caption labels ignore the mouse, so clicks anywhere on the tab reach its
    // button.
    auto makeTab = [this](QLabel *&count, QLabel *&mark, const QString &caption, void (ZSTestResultSegmentView::*act)()) {
        auto *tab = new QPushButton(this);
        tab->setFlat(true);
        tab->setAccessibleName(caption);
        tab->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
        connect(tab, &QPushButton::clicked, this, act);
        count = new QLabel(QStringLiteral("00"), tab);
        count->setFont(systemFont(20, true));
        count->setAlignment(Qt::AlignCenter);
        count->setAttribute(Qt::WA_TransparentForMouseEvents);
        mark = new QLabel(caption, tab);
        mark->setFont(systemFont(14));
        mark->setAlignment(Qt::AlignCenter);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        return tab;
    };
    button1 = makeTab(wrongLabel1, wrongLabelMark1, QString::fromUtf8("错题"), &ZSTestResultSegmentView::button1Clicked);
    button2 = makeTab(wrongLabel2, wrongLabelMark2, QString::fromUtf8("正确"), &ZSTestResultSegmentView::button2Clicked);
    layoutTabs();
}

void ZSTestResultSegmentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void ZSTestResultSegmentView::layoutTabs()
{
    const int w = width(), h = height();
    completeTimeImageView->setGeometry(60, 8, 10, 10);
    completeTimeLabel->setGeometry(80, 3, qMax(0, w - 30), 20);
    const QImage pattern = jr::imageNamed(QStringLiteral("bj_1136x640"));
    // The tab width is the image's width capped at a third of the view, or 80 pixels when the
    // image cannot be loaded.
    const int tabW = pattern.isNull() ? 80 : qMin(int(pattern.deviceIndependentSize().width()), w / 3);
    const int tabH = qMax(0, h - 60);
    // Each tab is inset one fifth of the width from its own side.
    button1->setGeometry(w / 5, 30, tabW, tabH);
    button2->setGeometry(w - w / 5 - tabW, 30, tabW, tabH);
    wrongLabel1->setGeometry(0, 0, tabW, qMax(0, tabH - 25));
    wrongLabelMark1->setGeometry(0, wrongLabel1->height() - 8, tabW, tabH - wrongLabel1->height() + 8);
    // The right tab's count label starts 5 pixels down and its height depends on the view's
    // height, so the two tabs do not lay out identically.
    wrongLabel2->setGeometry(0, 5, tabW, qMax(0, tabH - 5 - (h / 3 - 5)));
    wrongLabelMark2->setGeometry(0, wrongLabel2->geometry().bottom() + 1 - 8, tabW,
                                 qMax(0, tabH - wrongLabel2->geometry().bottom() - 1 + 8));
}

void ZSTestResultSegmentView::paintTab(QWidget *tab, bool chosen)
{
    // Only the chosen tab fills its background, with the image as its brush; the other tab stays
    // transparent.
    tab->setAutoFillBackground(chosen);
    QPalette p = tab->palette();
    p.setBrush(QPalette::Button, chosen ? QBrush(jr::pixmapNamed(QStringLiteral("bj_1136x640"))) : QBrush(Qt::transparent));
    p.setBrush(QPalette::Window, p.brush(QPalette::Button));
    tab->setPalette(p);
    tab->update();
}

void ZSTestResultSegmentView::setDelegate(ZSTestResultSegmentViewDelegate *delegate)
{
    m_delegate = delegate;
    // Setting a delegate selects the left tab immediately, so the new delegate receives a
    // left-segment call straight away.
    button1Clicked();
}

void ZSTestResultSegmentView::setErrorCount(const QString &count)
{
    m_errorCount = count;
    wrongLabel1->setText(count);
}

void ZSTestResultSegmentView::setCorrectCount(const QString &count)
{
    m_correctCount = count;
    wrongLabel2->setText(count);
}

void ZSTestResultSegmentView::setCompleteTime(const QString &time)
{
    m_completeTime = time;
    completeTimeLabel->setText(QString::fromUtf8("完成时间：%1").arg(time));
}

namespace {
void colour(QLabel *l, const QString &hex)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colorWithHexString(hex));
    l->setPalette(p);
}
} // namespace

// The chosen side's count and caption turn dark red and the other side's turn grey before the
// delegate is told.
void ZSTestResultSegmentView::button1Clicked()
{
    paintTab(button1, true);
    paintTab(button2, false);
    colour(wrongLabelMark1, QStringLiteral("9f0810"));
    colour(wrongLabel1, QStringLiteral("9f0810"));
    colour(wrongLabel2, QStringLiteral("989898"));
    colour(wrongLabelMark2, QStringLiteral("989898"));
    if (m_delegate)
        m_delegate->ZSTestResultSegmentViewChangeSegmentToLeft(this);
}

void ZSTestResultSegmentView::button2Clicked()
{
    paintTab(button1, false);
    paintTab(button2, true);
    colour(wrongLabel1, QStringLiteral("989898"));
    colour(wrongLabelMark1, QStringLiteral("989898"));
    colour(wrongLabel2, QStringLiteral("9f0810"));
    colour(wrongLabelMark2, QStringLiteral("9f0810"));
    if (m_delegate)
        m_delegate->ZSTestResultSegmentViewChangeSegmentToRight(this);
}
