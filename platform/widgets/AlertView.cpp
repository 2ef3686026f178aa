#include "platform/widgets/AlertView.h"

#include "platform/widgets/Window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace jr {

namespace {
constexpr int kPanelWidth = 270;
constexpr int kButtonHeight = 44;

QList<AlertView *> &visibleList()
{
    static QList<AlertView *> list;
    return list;
}

QFont pixelFont(int px, bool bold)
{
    QFont f = QApplication::font();
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

const char *buttonStyle(bool bold)
{
    return bold ? "QPushButton { border: none; background: transparent; color: #007AFF; font-weight: bold; }"
                  "QPushButton:pressed { background: rgba(0,0,0,20); }"
                : "QPushButton { border: none; background: transparent; color: #007AFF; }"
                  "QPushButton:pressed { background: rgba(0,0,0,20); }";
}
} // namespace

QWidget *AlertView::defaultHost()
{
    if (Window *key = Window::keyWindow(); key && key->isVisible())
        return key;
    QWidget *active = QApplication::activeWindow();
    if (active && active->windowType() != Qt::Popup)
        return active;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && w->windowType() != Qt::Popup
            && w->windowType() != Qt::ToolTip)
            return w;
    }
    return nullptr;
}

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles, Completion completion)
    : QWidget(nullptr)
    , m_title(title)
    , m_message(message)
    , m_completion(std::move(completion))
{
    QWidget::setVisible(false);
    if (!cancelButtonTitle.isNull()) {
        m_buttonTitles << cancelButtonTitle;
        m_cancelIndex = 0;
    }
    m_buttonTitles << otherButtonTitles;

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("alertPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    // Scoped so that a style sheet on the window does not bleed into the panel.
    m_panel->setStyleSheet(QStringLiteral("#alertPanel { background: #F7F7F7; border-radius: 12px; }"
                                          "#alertPanel QLabel { background: transparent; color: black; }"
                                          "#alertButtons { background: transparent; }"));
    auto *box = new QVBoxLayout(m_panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(16, 20, 16, 20);
    texts->setSpacing(4);
    m_titleLabel = new QLabel(m_panel);
    m_titleLabel->setFont(pixelFont(17, true));
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("color: black;"));
    m_messageLabel = new QLabel(m_panel);
    m_messageLabel->setFont(pixelFont(13, false));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setStyleSheet(QStringLiteral("color: black;"));
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_messageLabel);
    box->addLayout(texts);

    setTitle(title);
    setMessage(message);
    rebuildButtons();
}

AlertView::~AlertView()
{
    visibleList().removeAll(this);
}

void AlertView::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    relayout();
}

void AlertView::setMessage(const QString &message)
{
    m_message = message;
    m_messageLabel->setText(message);
    m_messageLabel->setVisible(!message.isEmpty());
    relayout();
}

int AlertView::addButtonWithTitle(const QString &title)
{
    m_buttonTitles << title;
    rebuildButtons();
    return int(m_buttonTitles.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    return m_buttonTitles.value(index);
}

void AlertView::rebuildButtons()
{
    // The button area is rebuilt whole: titles are few and change rarely.
    delete m_buttonArea;
    m_buttons.clear();
    m_buttonArea = new QWidget(m_panel);
    m_buttonArea->setObjectName(QStringLiteral("alertButtons"));
    m_buttonArea->setAttribute(Qt::WA_StyledBackground, true);
    auto *rowBox = new QBoxLayout(m_buttonTitles.size() == 2 ? QBoxLayout::LeftToRight
                                                              : QBoxLayout::TopToBottom,
                                  m_buttonArea);
    rowBox->setContentsMargins(0, 0, 0, 0);
    rowBox->setSpacing(0);
    // Two buttons sit side by side; one or more than two are stacked.
    const bool row = m_buttonTitles.size() == 2;
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        if (row && i == 1) {
            auto *divider = new QFrame(m_buttonArea);
            divider->setFixedWidth(1);
            divider->setStyleSheet(QStringLiteral("background: #DBDBDF;"));
            rowBox->addWidget(divider);
        }
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        auto *line = new QFrame(m_buttonArea);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: #DBDBDF;"));
        auto *button = new QPushButton(m_buttonTitles.at(i), m_buttonArea);
        button->setFont(pixelFont(17, false));
        button->setStyleSheet(QString::fromLatin1(buttonStyle(i == m_cancelIndex)));
        button->setFixedHeight(kButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        cell->addWidget(line);
        cell->addWidget(button);
        rowBox->addLayout(cell, 1);
        m_buttons << button;
    }
    static_cast<QVBoxLayout *>(m_panel->layout())->addWidget(m_buttonArea);
    relayout();
}

void AlertView::show()
{
    showInView(defaultHost());
}

void AlertView::showInView(QWidget *host)
{
    if (host)
        host = host->window();
    if (!host)
        return; // nowhere to show it: stays closed, like an alert without a window
    if (parentWidget() != host) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(host);
        host->installEventFilter(this);
    }
    if (!m_showing) {
        m_showing = true;
        visibleList().append(this);
    }
    setGeometry(host->rect());
    relayout();
    QWidget::setVisible(true);
    raise();
    if (!m_buttons.isEmpty())
        m_buttons.last()->setFocus();
}

void AlertView::relayout()
{
    if (!m_panel)
        return;
    const int w = qMin(kPanelWidth, qMax(200, width() - 40));
    m_panel->layout()->invalidate(); // texts may have changed while hidden
    int h = m_panel->layout()->totalHeightForWidth(w);
    if (h <= 0)
        h = m_panel->layout()->totalSizeHint().height();
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void AlertView::clickButtonAtIndex(int index)
{
    if (index < 0 || index >= m_buttonTitles.size())
        return;
    close(true, index);
}

void AlertView::dismiss()
{
    close(false, -1);
}

void AlertView::close(bool runCompletion, int index)
{
    if (!m_showing)
        return;
    m_showing = false;
    visibleList().removeAll(this);
    QWidget::setVisible(false);

    QPointer<AlertView> self(this);
    if (runCompletion) {
        Q_EMIT clickedButtonAtIndex(index);
        if (self && m_completion) {
            Completion fn = m_completion; // the block may replace or drop itself
            fn(this, index);
        }
    }
    if (!self)
        return;
    Q_EMIT dismissed();
    if (self && m_deleteWhenDismissed && !m_showing)
        deleteLater();
}

QList<AlertView *> AlertView::visibleAlerts()
{
    return visibleList();
}

void AlertView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool AlertView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void AlertView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void AlertView::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // modal: nothing below is touched
}

} // namespace jr
