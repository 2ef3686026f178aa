/*
 * Builds the about screen: a header of emblem and version, four rows laid in a scroll area and a
 * footer fixed to the window's bottom. viewDidLoad creates the widgets at a 320-pixel design width
 * and resizeEvent moves them to the real width. The version row shows the last check's answer;
 * versionAnswer numbers each check in m_versionChecks so an older reply cannot overwrite a newer
 * one. The other rows and footer links push web or feedback screens onto the outer navigation
 * stack.
 */
#include "settings/screens/JRAboutController.h"

#include "net/AFWebServiceClient.h"
#include "platform/core/AppConfig.h"
#include "platform/widgets/ImageNamed.h"
#include "platform/widgets/NavigationController.h"
#include "settings/core/JRVersion.h"
#include "settings/screens/JRFeedBackController.h"
#include "settings/screens/JRMoreCell.h"
#include "settings/screens/JRSettingsAlerts.h"
#include "settings/screens/JRWebPage.h"
#include "settings/screens/JRWebSecondController.h"
#include "ui/core/Util.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/NavBarButtonItem.h"
#include "settings/screens/JRTableView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace {
// The emblem's and version's area above the first row, in pixels.
constexpr int kHeaderHeight = 146;
constexpr int kRowHeight = 50;
} // namespace

JRAboutController::JRAboutController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("关于"));
    JRSettingsAlerts::install();
}

QUrl JRAboutController::officialWebAddress()
{
    const QString configured = jr::AppConfig::string(QStringLiteral("about/officialWebUrl"));
    if (!configured.isEmpty())
        return QUrl(configured);
    // Only the path is replaced; scheme, host and port come from the web service's base URL.
    QUrl url = AFWebServiceClient::sharedClient()->baseUrl();
    url.setPath(QStringLiteral("/Default.aspx"));
    return url;
}

QString JRAboutController::companyName() { return QString::fromUtf8("Velmora金融教育科技有限公司 版权所有"); }

void JRAboutController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    jr::navitem::setRightItemWithEmpty(navigationItem());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(237, 237, 237));
    setPalette(pal);

    auto *table = new QWidget;
    m_tableView = makeTableView(this, table);
    // 146 + 4 × 50 = 346, so the header and four rows always fit inside the scrolled widget.
    table->setMinimumHeight(kHeaderHeight + 4 * kRowHeight);

    auto *emblem = new QLabel(table);
    emblem->setObjectName(QStringLiteral("aboutEmblem"));
    emblem->setPixmap(jr::pixmapNamed(QString::fromUtf8("关于我们_03")));
    emblem->setScaledContents(true);
    // 60 + 200 + 60 = 320: centred on the design width; resizeEvent shifts it for wider windows.
    emblem->setGeometry(60, 28, 200, 80);
    emblem->setAccessibleName(QString::fromUtf8("应用标志"));
    m_versionLabel = new QLabel(QString::fromUtf8("当前版本  V%1").arg(Util::getAppVersion()), table);
    m_versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    m_versionLabel->setGeometry(60, 108, 200, 40);
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel->setFont(jr::appFont(12));
    m_versionLabel->setStyleSheet(QStringLiteral("color: #a0a0a0; background: transparent;"));
    m_versionLabel->setAccessibleName(m_versionLabel->text());

    // The leading spaces indent the row titles.
    const char *texts[] = {"    版本更新", "    使用帮助", "    关于我们", "    意见反馈"};
    for (int i = 0; i < 4; ++i) {
        auto *cell = new JRMoreCell(QString::fromUtf8(texts[i]), table);
        // The drawn background sits behind the cell's contents and lets clicks through to the
        // cell.
        auto *background = new JRCellBackgroudView(0, 0, false, cell);
        background->hasLine = true;
        background->setAttribute(Qt::WA_TransparentForMouseEvents);
        background->lower();
        cell->setNohasLine(true);
        if (i == 0) {
            cell->setAccessoryView(nullptr);
            // The version row starts its check as soon as the screen is built and shows the answer
            // in place of an accessory.
            checkedversion(0, cell);
        }
        connect(cell, &QAbstractButton::clicked, this, [this, i] { rowSelected(i); });
        m_rows.append(cell);
    }

    // A child of the screen, not of the scrolled table, so scrolling never moves it.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("aboutFooter"));
    auto *company = new QLabel(companyName(), m_footer);
    company->setObjectName(QStringLiteral("aboutCompany"));
    company->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    company->setFont(jr::appFont(12));
    company->setStyleSheet(QStringLiteral("color: grey; background: transparent;"));
    company->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString linkStyle = QStringLiteral("QPushButton { color: rgb(30,75,156); background: transparent; border: none; }"
                                             "QPushButton:pressed { color: rgb(20,50,110); }");
    m_officialWeb = new QPushButton(QString::fromUtf8("官网"), m_footer);
    m_officialWeb->setFont(jr::appFont(11));
    m_officialWeb->setStyleSheet(linkStyle);
    m_officialWeb->setCursor(Qt::PointingHandCursor);
    m_officialWeb->setAccessibleName(QString::fromUtf8("官网"));
    connect(m_officialWeb, &QPushButton::clicked, this, &JRAboutController::officialWeb);
    auto *bar = new QWidget(m_footer);
    bar->setObjectName(QStringLiteral("aboutFooterBar"));
    bar->setStyleSheet(QStringLiteral("background: #c8c8c8;"));
    m_agreement = new QPushButton(QString::fromUtf8("服务条款"), m_footer);
    m_agreement->setFont(jr::appFont(11));
    m_agreement->setStyleSheet(linkStyle);
    m_agreement->setCursor(Qt::PointingHandCursor);
    m_agreement->setAccessibleName(QString::fromUtf8("服务条款"));
    connect(m_agreement, &QPushButton::clicked, this, &JRAboutController::userAgreement);
    company->setGeometry(0, 0, 320, 50);
}

void JRAboutController::resizeEvent(QResizeEvent *event)
{
    JRPushedScreen::resizeEvent(event);
    // resizeEvent can come before viewDidLoad has built the widgets.
    if (!m_tableView)
        return;
    const int w = width();
    m_tableView->setGeometry(0, 0, w, height());
    // The emblem and version stay centred on a wide window.
    const int dx = (w - 320) / 2;
    if (auto *emblem = m_tableView->widget()->findChild<QLabel *>(QStringLiteral("aboutEmblem")))
        emblem->move(60 + qMax(0, dx), 28);
    m_versionLabel->move(60 + qMax(0, dx), 108);
    for (int i = 0; i < m_rows.size(); ++i) {
        // Rows stack under the header: row 3 at 146 + 3 × 50 = 296.
        m_rows[i]->setGeometry(0, kHeaderHeight + i * kRowHeight, w, kRowHeight);
        if (auto *bg = m_rows[i]->findChild<JRCellBackgroudView *>())
            bg->setGeometry(m_rows[i]->rect());
    }
    // The footer stays put at the bottom, whatever the table's scroll position.
    m_footer->setGeometry(0, height() - 50, w, 50);
    // Raised so it paints over the scroll area it overlaps.
    m_footer->raise();
    if (auto *company = m_footer->findChild<QLabel *>(QStringLiteral("aboutCompany")))
        company->setGeometry(0, 0, w, 50);
    // At width 320 the web link covers x 102 to 145, the one-pixel bar sits at 146 and the terms
    // link runs from 146 to 209, both starting just past the web link's right edge.
    m_officialWeb->setGeometry(w / 2 - 58, 0, 44, 22);
    m_footer->findChild<QWidget *>(QStringLiteral("aboutFooterBar"))->setGeometry(m_officialWeb->geometry().right() + 1, 6, 1, 10);
    m_agreement->setGeometry(m_officialWeb->geometry().right() + 1, 0, 64, 22);
}

JRMoreCell *JRAboutController::row(int index) const
{
    // Null for any index outside the four rows.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr;
}

QString JRAboutController::versionRowText(const jr::WebServiceResult &result)
{
    // A failed call leaves the code empty, so only a successful reply can reach the "1" test.
    const QString code = result.ok() ? result.reply().result() : QString();
    if (result.ok() && code == QLatin1String("0"))
        return QString::fromUtf8("已经是最新版本");
    if (code == QLatin1String("1"))
        return QString::fromUtf8("检测到新版本");
    // Covers a failed call and any other code, for instance "2".
    return QString::fromUtf8("检测未成功");
}

std::function<void(const jr::WebServiceResult &)> JRAboutController::versionAnswer(JRMoreCell *cell)
{
    // Each call takes the next number; only the reply carrying the current number may set the row.
    const quint64 check = ++m_versionChecks;
    QPointer<JRAboutController> self(this);
    QPointer<JRMoreCell> row(cell);
    return [self, row, check](const jr::WebServiceResult &result) {
        // The screen may be gone by the time the reply arrives.
        if (!self)
            return;
        // A slow reply to an earlier check is older news than what the row says.
        if (row && check == self->m_versionChecks)
            row->setDetailText(versionRowText(result));
        // Emitted for every reply while the screen lives, even one the row ignored or whose row is
        // gone.
        Q_EMIT self->versionCheckAnswered();
    };
}

void JRAboutController::checkedversion(int, JRMoreCell *cell)
{
    // The row index is not used; the check sends the app's own version.
    AFWebServiceClient::sharedClient()->existsNewVersionWithVersionNum(Util::getAppVersion(), versionAnswer(cell));
}

void JRAboutController::rowSelected(int index)
{
    switch (index) {
    case 0:
        // The row says what its last check found: the one its tap made, once answered.
        JRVersion::sharedInstance().checkVersion(versionAnswer(m_rows.value(0)));
        break;
    case 1: reviewHelpWord(); break;
    case 2: aboutAs(); break;
    case 3: feedBack(); break;
    default: break;
    }
}

void JRAboutController::openBundlePage(const QString &title, const QString &page)
{
    // The page is pushed on the outer stack, not this screen's navigation controller.
    auto *web = new JRWebPage;
    web->setTitle(title);
    web->setContent(JRWebController::bundlePage(page));
    JRAppContext::pushOnOuterStack(web, true);
}

void JRAboutController::reviewHelpWord() { openBundlePage(QString::fromUtf8("使用帮助"), QStringLiteral("helpMe")); }
void JRAboutController::aboutAs() { openBundlePage(QString::fromUtf8("关于我们"), QStringLiteral("aboutus")); }
void JRAboutController::userAgreement() { openBundlePage(QString::fromUtf8("用户协议"), QStringLiteral("agree")); }

void JRAboutController::feedBack() { JRAppContext::pushOnOuterStack(new JRFeedBackController, true); }

void JRAboutController::officialWeb()
{
    // Opens the address from officialWebAddress in a second web screen on the outer stack.
    auto *web = new JRWebSecondController;
    web->setTitle(QStringLiteral("Velmora"));
    web->setWebsite(officialWebAddress().toString());
    JRAppContext::pushOnOuterStack(web, true);
}
