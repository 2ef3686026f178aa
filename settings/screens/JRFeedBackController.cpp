/*
 * Builds the feedback screen and sends what the user wrote. viewDidLoad puts a caption, a text
 * view, an address field and a send button inside a FeedbackForm. On each resize the form
 * re-centres them in a capped column and draws a dashed rule under the caption. didClickSendButton
 * checks the login, the text and the address in turn. It asks before resending a feedback whose
 * earlier reply was lost, then posts it and, on the main thread, sorts the reply into done,
 * unknown or refused, with LostChanges records keyed per user and content.
 */
#include "settings/screens/JRFeedBackController.h"
#include "settings/screens/JRTableView.h"

#include "account/core/JRCenterInfo.h"
#include "account/screens/JRLoginController.h"
#include "account/screens/JRUserTurn.h"
#include "net/LostChanges.h"
#include "net/WebServiceReply.h"
#include "platform/core/Dispatch.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/NavigationController.h"
#include "settings/core/JRSettingManger.h"
#include "ui/core/JRColor.h"
#include "ui/core/PXStringValidate.h"
#include "ui/views/JRButtonStyles.h"
#include "ui/views/JRFormField.h"
#include "ui/views/JRTextView.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRChangeOutcome.h"
#include "ui/widgets/JRHUDManager.h"
#include "ui/widgets/NavBarButtonItem.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The form: the caption over a dashed rule, the text, the address and "发送". It
// takes the width it gets, up to a readable column in the middle of a wide window;
// at 320 the parts sit where the phone layout puts them.
class FeedbackForm : public QWidget {
public:
    // Widest the column gets; a wider form leaves equal margins on both sides.
    static constexpr int kMaxWidth = 680;
    using QWidget::QWidget;

    // Set by viewDidLoad after creation; any may stay null, and layoutParts skips the null ones.
    QWidget *caption = nullptr;
    QWidget *text = nullptr;
    QWidget *email = nullptr;
    QWidget *emailRule = nullptr;
    QWidget *send = nullptr;

    // Centred column of the form's full height: at width 1000 it is 680 wide and starts at 160; at
    // 320 it is the whole width.
    QRect column() const
    {
        const int w = qMin(width(), kMaxWidth);
        return QRect((width() - w) / 2, 0, w, height());
    }

    // Positions are relative to the column's left edge; at width 320 this gives the same
    // rectangles viewDidLoad set first, e.g. the send button at 220,245, 80 by 30.
    void layoutParts()
    {
        const QRect c = column();
        const int x = c.left(), w = c.width();
        if (caption)
            caption->move(x + 10, 15);
        if (text)
            text->setGeometry(x + 15, 60, w - 30, 180);
        if (email)
            email->setGeometry(x + 15, 60 + 180 + 5, w - 120, 30);
        if (emailRule)
            emailRule->setGeometry(0, 29, w - 120, 1);
        if (send)
            send->setGeometry(x + w - 100, 60 + 180 + 5, 80, 30);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        layoutParts();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(QColor(0xc8, 0xc8, 0xc8), 1);
        pen.setDashPattern({2, 2});
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const QRect c = column();
        // Dashed line at y 50, inset 10 from each column edge: at width 320 it runs from 10 to
        // 310, because right() is one less than left plus width.
        p.drawLine(QPointF(c.left() + 10, 50), QPointF(c.right() + 1 - 10, 50));
    }
};

} // namespace

JRFeedBackController::JRFeedBackController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("反馈"));
}

void JRFeedBackController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    jr::navitem::setRightItemWithEmpty(navigationItem());

    auto *top = new FeedbackForm;
    top->setObjectName(QStringLiteral("feedbackTop"));
    // At least the phone layout's size, so the scroll area scrolls rather than squeezing the
    // parts.
    top->setMinimumSize(320, 282);
    m_scrollView = makeTableView(this, top);

    auto *caption = new QPushButton(QString::fromUtf8("发送至：Velmora"), top);
    caption->setGeometry(10, 15, 150, 25);
    JRButtonStyle::loginButtonStyle(caption);
    caption->setStyleSheet(caption->styleSheet() + QStringLiteral("QPushButton { border-width: 1px; border-radius: 12px; font-size: 14px; }"));
    caption->setFocusPolicy(Qt::NoFocus);
    caption->setAccessibleName(caption->text());

    m_textView = new JRTextView(top);
    m_textView->setGeometry(15, 60, 290, 180);
    m_textView->setPlaceholder(QString::fromUtf8("您的意见对我们非常重要！"));
    m_textView->setFont(jr::appFont(15));
    m_textView->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #63666b; background: white; border: none; }"));
    m_textView->setTabChangesFocus(true);
    m_textView->setAccessibleName(QString::fromUtf8("反馈内容"));

    m_emailTextField = new JRFormTextField(top);
    m_emailTextField->setGeometry(15, 60 + 180 + 5, 200, 30);
    m_emailTextField->setIndicatorHidden(true);
    m_emailTextField->setDrawsLine(false);
    m_emailTextField->textField()->setPlaceholderText(QString::fromUtf8("输入联系邮箱"));
    m_emailTextField->textField()->setAccessibleName(QString::fromUtf8("联系邮箱"));
    m_emailTextField->setStyleSheet(QStringLiteral("background: white;"));
    auto *rule = new QWidget(m_emailTextField);
    rule->setStyleSheet(QStringLiteral("background: #2960ae;"));
    rule->setGeometry(0, 29, 200, 1);
    top->caption = caption;
    top->text = m_textView;
    top->email = m_emailTextField;
    top->emailRule = rule;

    m_send = new QPushButton(QString::fromUtf8("发送"), top);
    m_send->setGeometry(320 - 100, 60 + 180 + 5, 80, 30);
    JRButtonStyle::registrButtonStyle(m_send);
    m_send->setAccessibleName(QString::fromUtf8("发送"));
    m_send->setCursor(Qt::PointingHandCursor);
    connect(m_send, &QPushButton::clicked, this, &JRFeedBackController::didClickSendButton);
    m_emailTextField->setReturnButton(m_send);
    top->send = m_send;
    // Places the parts for the form's current width at once, before any resize event arrives.
    top->layoutParts();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);
}

void JRFeedBackController::viewDidAppear(bool animated)
{
    JRPushedScreen::viewDidAppear(animated);
    // m_textView stays null until viewDidLoad has run.
    if (m_textView)
        m_textView->setFocus();
}

void JRFeedBackController::didClickSendButton()
{
    const JRCenterInfo &user = JRCenterInfo::sharedInstance();
    // Not logged in: the login screen is pushed instead and nothing is sent; with no navigation
    // controller the click does nothing.
    if (!user.isLogin()) {
        if (auto *nav = navigationController())
            nav->pushViewController(new JRLoginController, true);
        return;
    }
    const QString text = m_textView->toPlainText();
    if (text.isEmpty()) {
        JRHUDManager::totastOnView(this, QString::fromUtf8("请输入反馈内容"));
        return;
    }
    const QString email = m_emailTextField->textField()->text();
    // A returned message means the address was rejected; it is shown and the send stops.
    if (const auto message = PXStringValidate::validateEmail(email)) {
        JRHUDManager::totastOnView(this, *message);
        return;
    }
    // The user's feedback: one whose answer was lost may have reached the server, and
    // no read can tell; the same feedback again is sent only when the user says so.
    const QString what = QStringLiteral("feedback/%1").arg(user.UserId());
    // The address is part of the content key, so the same text with another address counts as a
    // different feedback.
    const QString content = email + QLatin1Char('\n') + text;
    if (jr::LostChanges::pending(what, content)) {
        QPointer<JRFeedBackController> self(this);
        auto *alert = new jr::AlertView(QString::fromUtf8("这条反馈可能已经送达"), QString::fromUtf8("确定再发送一次吗？"),
                                        QString::fromUtf8("取消"), {QString::fromUtf8("再次发送")},
                                        [self, what, content](jr::AlertView *, int index) {
                                            // Only index 1, the resend button, goes on, and only
                                            // while the screen still exists.
                                            if (index != 1 || !self)
                                                return;
                                            // Forgetting first lets the repeated call pass the
                                            // pending check; it then reads the fields again and
                                            // repeats every check.
                                            jr::LostChanges::forget(what, content);
                                            self->didClickSendButton();
                                        });
        alert->show();
        return;
    }
    const auto hud = JRHUDManager::sharedInstance()->progressHUDOnView(this, nullptr, 0, QString::fromUtf8("发送中..."),
                                                                      QString());
    QPointer<JRFeedBackController> self(this);
    // Marks the attempt as in flight; the returned value travels with the reply to goneBeforeReply
    // and tellUnknown.
    const qint64 sentAt = jr::LostChanges::sending(what, content);
    // Told to the user who sent it alone: after a log-out or another login its reply
    // says nothing. While that user stays, the outcome is told even when this screen
    // was left meanwhile (as a toast then, which names it): the feedback reached the
    // server or it did not.
    const JRUserTurn turn = JRUserTurn::now();
    const JRChangeOutcome::Place place{this, this, [turn] { return turn.loginHolds(); }, user.UserId()};
    JRSettingManger::insertSuggestWithLinkType(
        QStringLiteral("2"), email, user.UserId(), text,
        [self, hud, what, content, sentAt, place](const std::optional<QVariantMap> &error) {
            // Everything below touches widgets, so it runs queued on the main thread whatever
            // thread delivered the reply.
            jr::Dispatch::mainAsync([self, hud, error, what, content, sentAt, place] {
                auto *manager = JRHUDManager::sharedInstance();
                const QVariant value = error ? error->value(QStringLiteral("error")) : QVariant();
                // Only a WebServiceError that changeOutcome classes as Unknown counts as unknown;
                // a string or any other error value is a refusal.
                const bool unknown = value.metaType() == QMetaType::fromType<jr::WebServiceError>()
                    && jr::changeOutcome(value.value<jr::WebServiceError>()) == jr::ChangeOutcome::Unknown;
                const jr::ChangeOutcome outcome = !error ? jr::ChangeOutcome::Done
                    : unknown                            ? jr::ChangeOutcome::Unknown
                                                         : jr::ChangeOutcome::Refused;
                const QString failed = QString::fromUtf8("意见反馈失败！");
                // A string error is shown as it came; a WebServiceError is rendered with the
                // generic failure text as its fallback; anything else gets the generic text.
                const QString title = value.typeId() == QMetaType::QString ? value.toString()
                    : value.metaType() == QMetaType::fromType<jr::WebServiceError>()
                    ? value.value<jr::WebServiceError>().shownWith(failed)
                    : failed;
                // Kept for a user who had gone: it says what it is about.
                const QString away = outcome == jr::ChangeOutcome::Done ? QString::fromUtf8("意见反馈发送成功")
                    : outcome == jr::ChangeOutcome::Unknown
                    ? QString::fromUtf8("意见反馈结果未知，未收到确切答复，反馈可能已经送达")
                    : title == failed ? failed
                                      : QString::fromUtf8("意见反馈失败：") + title;
                // When this reports true it has already told the outcome, so nothing more is shown
                // here.
                if (JRChangeOutcome::goneBeforeReply(hud, place, outcome, what, content, sentAt, {}, away))
                    return;
                if (!error) {
                    // Delivered: the record is dropped, so the next identical send is not
                    // questioned.
                    jr::LostChanges::forget(what, content);
                    const QString told = JRChangeOutcome::named(hud, place, QString::fromUtf8("发送成功"),
                                                                QString::fromUtf8("意见反馈"));
                    // After a one-second message the stack returns to its root, provided the
                    // screen still exists and sits in a navigation controller.
                    manager->progressHUDDismissWithText(hud, told, [self] {
                        if (self && self->navigationController())
                            self->navigationController()->popToRootViewControllerAnimated(true);
                    }, 1.0);
                    return;
                }
                // Unknown keeps the record, so sending the same content again first raises the
                // resend question.
                if (unknown) {
                    JRChangeOutcome::tellUnknown(hud, place, QString::fromUtf8("意见反馈结果未知"),
                                                 QString::fromUtf8("未收到确切答复，反馈可能已经送达"), what, content, sentAt);
                    return;
                }
                // Refused: the server did not take it, so a retry goes straight through.
                jr::LostChanges::forget(what, content);
                manager->progressHUDDismissWithText(hud, title, {}, 1.0);
            });
        });
}
