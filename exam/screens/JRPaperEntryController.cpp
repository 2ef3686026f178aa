/*
 * Shows a handed-over paper as a simple entry screen. Its title is the paper's name, or "练习" when
 * there is none, and one centred label sums up the road and the number of questions. The screen
 * shows the navigation bar while visible and hides it again when it leaves.
 */
#include "exam/screens/JRPaperEntryController.h"


#include "platform/widgets/NavigationController.h"

#include <QLabel>
#include <QVBoxLayout>

JRPaperEntryController::JRPaperEntryController(JRPaperHandOver handOver, QWidget *parent)
    : JRBaseController(parent), m_handOver(std::move(handOver))
{
    // A hand-over without a paper item, or with an empty name, gets the generic title.
    setTitle(m_handOver.paperItem && !m_handOver.paperItem->PaperName.isEmpty() ? m_handOver.paperItem->PaperName
                                                                              : QStringLiteral("练习"));
}

QString JRPaperEntryController::summaryText() const
{
    using Road = JRPaperHandOver::Road;
    switch (m_handOver.road) {
    case Road::NewRun:
        // A new run counts the paper's countedQuestions, and without a paper it reads 0. The other
        // roads count the topics handed over.
        return QStringLiteral("新的练习，共 %1 题").arg(m_handOver.paperJson ? m_handOver.paperJson->countedQuestions() : 0);
    case Road::Resume:
        return QStringLiteral("继续上次的练习，共 %1 题").arg(m_handOver.allTopics.size());
    case Road::CachedResult:
    case Road::ServerResult:
    case Road::ArchivedResult:
        return QStringLiteral("已交卷，共 %1 题").arg(m_handOver.allTopics.size());
    case Road::ExerciseWithoutPaper:
    case Road::DailyExercise:
        // Roads without a paper fall through to the "暂无试题" text below.
        break;
    }
    return QStringLiteral("暂无试题");
}

void JRPaperEntryController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(summaryText(), this);
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setWordWrap(true);
    m_summary->setAccessibleName(m_summary->text());
    layout->addWidget(m_summary);
    // Strong focus lets setFocus in viewWillAppear put keyboard focus on this screen.
    setFocusPolicy(Qt::StrongFocus);
}

// Pushed on the outer stack, whose bar is hidden: the bar with its back button shows
// while this screen does.
void JRPaperEntryController::viewWillAppear(bool animated)
{
    JRBaseController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(false, animated);
    setFocus();
}

void JRPaperEntryController::viewWillDisappear(bool animated)
{
    JRBaseController::viewWillDisappear(animated);
    // Hiding the bar again restores the hidden bar of the outer stack for the screen beneath.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
}
