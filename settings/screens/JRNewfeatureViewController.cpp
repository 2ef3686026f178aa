#include "settings/screens/JRNewfeatureViewController.h"

#include "platform/core/UserDefaults.h"
#include "platform/widgets/ImageNamed.h"
#include "ui/core/ObjectChannel.h"
#include "ui/core/Util.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
struct Feature {
    const char *icon;
    const char *headline;
    const char *detail;
};
const Feature kFeatures[] = {
    {"newfeature_1", "资讯", "行业动态、考试资讯\n第一时间送到眼前"},
    {"newfeature_2", "公开课", "名师课程随时随地看\n下载后离线也能学"},
    {"newfeature_3", "我的习题", "海量真题模拟练习\n错题解析逐题掌握"},
};

} // namespace

JRNewfeatureViewController::JRNewfeatureViewController(QWidget *parent) : JRBaseController(parent) {}

void JRNewfeatureViewController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    m_pages->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(m_pages);

    const int count = int(std::size(kFeatures));
    for (int i = 0; i < count; ++i) {
        auto *page = new QWidget;
        page->setAttribute(Qt::WA_TranslucentBackground);
        page->setAttribute(Qt::WA_TransparentForMouseEvents, i < count - 1);
        auto *pl = new QVBoxLayout(page);
        pl->setContentsMargins(32, 0, 32, 60);
        pl->addStretch(3);
        auto *icon = new QLabel(page);
        icon->setPixmap(jr::pixmapNamed(QString::fromLatin1(kFeatures[i].icon)));
        icon->setAlignment(Qt::AlignCenter);
        pl->addWidget(icon);
        pl->addSpacing(28);
        auto *headline = new QLabel(QString::fromUtf8(kFeatures[i].headline), page);
        headline->setAlignment(Qt::AlignCenter);
        headline->setStyleSheet(QStringLiteral("color: white; font-size: 28px; font-weight: bold; background: transparent;"));
        pl->addWidget(headline);
        pl->addSpacing(12);
        auto *detail = new QLabel(QString::fromUtf8(kFeatures[i].detail), page);
        detail->setAlignment(Qt::AlignCenter);
        detail->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 16px; background: transparent;"));
        pl->addWidget(detail);
        pl->addStretch(2);
        if (i == count - 1) {
            auto *button = new QPushButton(QString::fromUtf8("立即体验"), page);
            button->setObjectName(QStringLiteral("startButton"));
            button->setCursor(Qt::PointingHandCursor);
            button->setFixedSize(180, 44);
            button->setStyleSheet(QStringLiteral(
                "QPushButton { color: #2660AC; background: white; border-radius: 22px; font-size: 17px; }"
                "QPushButton:pressed { background: #dfe8f5; }"));
            connect(button, &QPushButton::clicked, this, &JRNewfeatureViewController::start);
            pl->addWidget(button, 0, Qt::AlignHCenter);
            m_start = button;
        } else {
            pl->addSpacing(44);
        }
        pl->addStretch(1);
        m_pages->addWidget(page);
    }
}

int JRNewfeatureViewController::pageCount() const { return m_pages ? m_pages->count() : 0; }
int JRNewfeatureViewController::currentPage() const { return m_pages ? m_pages->currentIndex() : -1; }

void JRNewfeatureViewController::showPage(int index)
{
    if (!m_pages || index < 0 || index >= m_pages->count())
        return;
    m_pages->setCurrentIndex(index);
    update();
}

void JRNewfeatureViewController::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && currentPage() < pageCount() - 1)
        showPage(currentPage() + 1);
    JRBaseController::mouseReleaseEvent(event);
}

void JRNewfeatureViewController::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor("#3A7BD5"));
    g.setColorAt(1, QColor("#1D4E8F"));
    p.fillRect(rect(), g);
    // Page dots.
    const int n = pageCount();
    const qreal gap = 16, y = height() - 30;
    const qreal x0 = width() / 2.0 - gap * (n - 1) / 2.0;
    for (int i = 0; i < n; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i == currentPage() ? QColor(Qt::white) : QColor(255, 255, 255, 90));
        p.drawEllipse(QPointF(x0 + i * gap, y), 4, 4);
    }
}

void JRNewfeatureViewController::start()
{
    if (m_started)
        return;
    m_started = true;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeOutMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, effect, [effect](const QVariant &v) { effect->setOpacity(v.toReal()); });
    connect(m_fade, &QVariantAnimation::finished, this, &JRNewfeatureViewController::finish);
    m_fade->start();
}

void JRNewfeatureViewController::finish()
{
    auto &defaults = jr::UserDefaults::standard();
    defaults.setBool(kUserFistLoginKey, true);
    defaults.synchronize();
    // The receiver of the block may drop this screen; nothing runs after the call.
    jr::ObjectChannel::sendObject(this, QVariant());
}
