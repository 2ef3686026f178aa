#include "platform/widgets/AlertView.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/FocusRing.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace jr {

namespace {
constexpr int kPanelWidth = 270;
constexpr int kButtonHeight = 44;
} // namespace

AlertView::AlertView(const QString &title, const QString &message, const QString &cancelButtonTitle,
                     const QStringList &otherButtonTitles, Completion completion)
    : m_title(title)
    , m_message(message)
    , m_completion(std::move(completion))
{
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

AlertView::~AlertView() = default;

void AlertView::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    updateSpokenWords();
    relayout();
}

void AlertView::setMessage(const QString &message)
{
    m_message = message;
    m_messageLabel->setText(message);
    m_messageLabel->setVisible(!message.isEmpty());
    updateSpokenWords();
    relayout();
}

QString AlertView::spokenText() const
{
    QStringList words;
    for (const QString &w : {m_title.trimmed(), m_message.trimmed()})
        if (!w.isEmpty())
            words << w;
    return words.join(QLatin1Char('\n'));
}

void AlertView::updateSpokenWords()
{
    // Read as a message box is: named by the question, the rest of its words after it.
    // An alert of a message alone (a field's) is named by the message.
    // Each change is news on the bus: set only what differs, so an alert made with its
    // words is raised once, with them.
    const QString title = m_title.trimmed();
    const QString message = m_message.trimmed();
    setSpokenWords(this, title.isEmpty() ? message : title, title.isEmpty() ? QString() : message);
    // A screen reader on a button says the button; its description says what it answers.
    const QString asked = spokenText();
    for (QPushButton *button : std::as_const(m_buttons))
        setSpokenWords(button, button->accessibleName(), asked);
    // New words on an alert that shows are news, as a HUD's are (a field's alert
    // takes each check's message).
    if (isShowing() && isVisible() && asked != m_told) {
        m_told = asked;
        jr::a11y::announce(this);
    }
}

void AlertView::setCancelButtonIndex(int index)
{
    if (index < -1 || index >= m_buttonTitles.size() || index == m_cancelIndex)
        return;
    m_cancelIndex = index;
    rebuildButtons();
}

int AlertView::safeButtonIndex() const
{
    if (m_cancelIndex >= 0)
        return m_cancelIndex;
    return m_buttonTitles.isEmpty() ? -1 : 0;
}

int AlertView::addButtonWithTitle(const QString &title)
{
    m_buttonTitles << title;
    rebuildButtons();
    return int(m_buttonTitles.size()) - 1;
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
            rowBox->addWidget(separator(m_buttonArea, Qt::Vertical));
        }
        auto *cell = new QVBoxLayout;
        cell->setSpacing(0);
        auto *button = new QPushButton(m_buttonTitles.at(i), m_buttonArea);
        button->setFont(pixelFont(17, false));
        button->setStyleSheet(buttonStyleSheet(i == safeButtonIndex()));
        button->setFixedHeight(kButtonHeight);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        cell->addWidget(separator(m_buttonArea, Qt::Horizontal));
        cell->addWidget(button);
        rowBox->addLayout(cell, 1);
        m_buttons << button;
    }
    updateSpokenWords();
    static_cast<QVBoxLayout *>(m_panel->layout())->addWidget(m_buttonArea);
    relayout();
}

void AlertView::didPresent()
{
    // Showing told it: it is an alert, named by its words.
    m_told = spokenText();
    jr::a11y::announce(this, true);
    // Shown, the labels measure with their final fonts: size the panel again.
    relayout();
    // The safe answer has the keys, and shows it: the alert may have come up by a key
    // (Delete on a row) whose user's next Return must not be the destructive answer.
    if (QPushButton *safe = m_buttons.value(safeButtonIndex())) {
        safe->setFocus(Qt::OtherFocusReason);
        FocusRing::showOn(safe);
    }
}

void AlertView::relayout()
{
    if (!m_panel)
        return;
    const int w = qMin(kPanelWidth, qMax(200, width() - 40));
    // Texts may have changed while hidden. Invalidating the outer layout leaves the
    // inner one's cached height, for the old text: a new, longer title came out cut.
    const std::function<void(QLayout *)> invalidateAll = [&invalidateAll](QLayout *layout) {
        layout->invalidate();
        for (int i = 0; i < layout->count(); ++i) {
            if (QLayout *inner = layout->itemAt(i)->layout())
                invalidateAll(inner);
        }
    };
    invalidateAll(m_panel->layout());
    int h = m_panel->layout()->totalHeightForWidth(w);
    if (h <= 0)
        h = m_panel->layout()->totalSizeHint().height();
    m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

int AlertView::escapeButtonIndex() const
{
    if (m_cancelIndex >= 0)
        return m_cancelIndex;
    return m_buttonTitles.size() == 1 ? 0 : -1;
}

int AlertView::defaultButtonIndex() const
{
    return safeButtonIndex();
}

void AlertView::runCompletion(int index)
{
    if (m_completion) {
        Completion fn = m_completion; // the block may replace or drop itself
        fn(this, index);
    }
}

QList<AlertView *> AlertView::visibleAlerts()
{
    return visibleOf<AlertView>();
}

} // namespace jr
