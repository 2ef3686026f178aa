/*
 * Builds a bottom action sheet on a ModalCover. The constructor stores the button titles with the
 * cancel title last, and rebuildButtons() regenerates the whole panel from m_buttonTitles whenever
 * the title or the button list changes. The panel holds a rounded group with the title and the
 * other buttons split by separators, with a separate bold cancel group below it; relayout() pins
 * the panel to the bottom edge. Clicks pass their index to clickButtonAtIndex(), and the cover
 * calls aboutToPresent(), didPresent() and runCompletion() around showing it. The title label
 * survives each rebuild and belongs to the sheet itself whenever no group holds it.
 */
#include "platform/widgets/ActionSheet.h"

#include "platform/widgets/Accessibility.h"
#include "platform/widgets/FocusRing.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace jr {

namespace {
// Serves as both the panel's inset from the cover's left, right and bottom edges and the gap
// between the main group and the cancel group.
constexpr int kSideMargin = 8;
constexpr int kButtonHeight = 57;

// A plain QWidget paints a style-sheet background only with WA_StyledBackground. The object-name
// selector keeps the grey fill and rounded corners off the child buttons, and labels inside the
// group are made transparent.
QWidget *group(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("sheetGroup"));
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#sheetGroup { background: #F7F7F7; border-radius: 13px; }"
                                    "#sheetGroup QLabel { background: transparent; }"));
    auto *box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    return w;
}

QPushButton *sheetButton(const QString &title, const QFont &font, const QString &style, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setFont(font);
    b->setFixedHeight(kButtonHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}

} // namespace

ActionSheet::ActionSheet(const QString &title, const QString &cancelButtonTitle,
                         const QStringList &otherButtonTitles, Completion completion)
    : m_title(title)
    , m_cancelTitle(cancelButtonTitle)
    , m_completion(std::move(completion))
{
    m_buttonTitles = otherButtonTitles;
    // A null cancel title means no cancel button, but an empty, non-null title still adds one.
    if (!m_cancelTitle.isNull())
        m_buttonTitles << m_cancelTitle;

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("sheetPanel"));
    m_panel->setStyleSheet(QStringLiteral("#sheetPanel { background: transparent; }"));
    auto *box = new QVBoxLayout(m_panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kSideMargin);

    // Created without a parent. rebuildButtons() puts it into the main group only when the title
    // is non-empty, and otherwise the destructor deletes it.
    m_titleLabel = new QLabel(title);
    m_titleLabel->setFont(pixelFont(13, false));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setContentsMargins(16, 14, 16, 14);
    m_titleLabel->setStyleSheet(QStringLiteral("color: #8F8F8F; background: transparent;"));

    rebuildButtons();
}

ActionSheet::~ActionSheet()
{
    if (m_titleLabel && !m_titleLabel->parent())
        delete m_titleLabel; // kept aside while the sheet has no title
}

void ActionSheet::setTitle(const QString &title)
{
    // Computed before m_title changes. The sheet is announced only if it is on screen, the trimmed
    // title really changed, and the new title is not blank.
    const bool told = isShowing() && isVisible() && title.trimmed() != m_title.trimmed();
    m_title = title;
    m_titleLabel->setText(title);
    rebuildButtons();
    if (told && !title.trimmed().isEmpty())
        jr::a11y::announce(this);
}

int ActionSheet::addButtonWithTitle(const QString &title)
{
    // The new title goes just before the cancel title. Example: ["A","B","Cancel"] gives index 2
    // and becomes ["A","B","New","Cancel"], so cancelButtonIndex() moves from 2 to 3.
    const int index = m_cancelTitle.isNull() ? int(m_buttonTitles.size()) : int(m_buttonTitles.size()) - 1;
    m_buttonTitles.insert(index, title);
    rebuildButtons();
    return index;
}

void ActionSheet::rebuildButtons()
{
    auto *box = static_cast<QVBoxLayout *>(m_panel->layout());
    // Keep the title label: a caller may have restyled it.
    m_titleLabel->setParent(nullptr);
    // The old groups are deleted along with their buttons and separators. The title label was
    // unparented just before, so it is not deleted with them.
    while (QLayoutItem *item = box->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_buttons.clear();

    const int cancel = cancelButtonIndex();
    QWidget *main = group(m_panel);
    auto *mainBox = static_cast<QVBoxLayout *>(main->layout());
    // Stays true until something goes into the main group. It places separators only between items
    // and, further down, tells whether the group is empty.
    bool first = true;
    if (!m_title.isEmpty()) {
        m_titleLabel->setParent(main);
        mainBox->addWidget(m_titleLabel);
        first = false;
    }
    for (int i = 0; i < m_buttonTitles.size(); ++i) {
        if (i == cancel)
            continue;
        if (!first)
            mainBox->addWidget(separator(main, Qt::Horizontal));
        first = false;
        auto *b = sheetButton(m_buttonTitles.at(i), pixelFont(20, false), buttonStyleSheet(false), main);
        // i is captured at each rebuild, so a click reports the button's current index in
        // m_buttonTitles, not its position in m_buttons.
        connect(b, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        mainBox->addWidget(b);
        m_buttons << b;
    }
    // A sheet with no title and only a cancel button gets no main group.
    if (!first)
        box->addWidget(main);
    else
        delete main;

    if (cancel >= 0) {
        QWidget *cancelGroup = group(m_panel);
        // The cancel button uses the bold font and is appended last. m_buttons therefore holds the
        // other buttons first and the cancel button at the end.
        auto *b = sheetButton(m_buttonTitles.at(cancel), pixelFont(20, true), buttonStyleSheet(false), cancelGroup);
        connect(b, &QPushButton::clicked, this, [this, cancel] { clickButtonAtIndex(cancel); });
        cancelGroup->layout()->addWidget(b);
        box->addWidget(cancelGroup);
        m_buttons << b;
    }
    // Read as an alert named by its title, each choice described by it: a screen
    // reader on "从相册选取" says what it is chosen for.
    const QString asked = m_title.trimmed();
    setSpokenWords(this, asked, accessibleDescription());
    for (QPushButton *b : std::as_const(m_buttons))
        setSpokenWords(b, b->accessibleName(), asked);
    relayout();
}

void ActionSheet::aboutToPresent()
{
    Q_EMIT willPresent(this);
}

void ActionSheet::didPresent()
{
    if (!m_title.trimmed().isEmpty())
        jr::a11y::announce(this, true);
    // A choice is what the sheet is for; none is made by a press that only moves the keys.
    if (QPushButton *first = m_buttons.value(0)) {
        first->setFocus(Qt::OtherFocusReason);
        FocusRing::showOn(first);
    }
}

void ActionSheet::relayout()
{
    if (!m_panel)
        return;
    // Example: a 375-wide cover gives a 359-wide panel; with h = 200 in a 667-high cover, the
    // panel's top is at 667 - 8 - 200 = 459. The width never drops below 100.
    const int w = qMax(100, width() - 2 * kSideMargin);
    m_panel->layout()->invalidate();
    int h = m_panel->layout()->totalHeightForWidth(w);
    // Falls back to the size hint when the layout reports no height-for-width.
    if (h <= 0)
        h = m_panel->layout()->totalSizeHint().height();
    m_panel->setGeometry(kSideMargin, height() - kSideMargin - h, w, h);
}

void ActionSheet::runCompletion(int index)
{
    if (m_completion) {
        Completion fn = m_completion; // the block may replace or drop itself
        fn(this, index);
    }
}

QList<ActionSheet *> ActionSheet::visibleSheets()
{
    return visibleOf<ActionSheet>();
}

} // namespace jr
