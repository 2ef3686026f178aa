/*
 * Builds the product details screen and the document screen it opens. The details screen stacks an
 * empty header band, four fixed-height rows and an action row in a scrolling table, and a click on
 * any row pushes either the sign-up form (type 1) or the document screen. The document screen
 * starts a size-capped download in viewDidLoad and passes the bytes to the lazily loaded PDF
 * module. Every outcome goes through finish(), which removes the loading animation, shows a
 * message on failure and emits loadFinished.
 */
#include "settings/screens/JRProductDetailsController.h"

#include "net/AFWebServiceClient.h"
#include "platform/core/AppConfig.h"
#include "platform/widgets/ImageNamed.h"
#include "settings/screens/JRPdfModule.h"
#include "settings/screens/JRRegistrationController.h"
#include "platform/core/NetworkAccess.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/web/JRLoadingManager.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRDrawing.h"
#include "settings/screens/JRTableView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Fixed product data for section 0; priceText, listingDateText and the accessible descriptions all
// read these same constants, so they stay in step.
const char *const kProductName = "2026年证券从业资格考试 全程精讲班";
const char *const kCurrentPrice = "1980";
const char *const kFormerPrice = "2680";
const char *const kListingDate = "2026/11/01";
} // namespace

// The label ignores the mouse so presses fall through to the button, which then tracks its down
// state and emits clicked.
JRProductDetailsCell::JRProductDetailsCell(int height, QWidget *parent) : QAbstractButton(parent)
{
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_text = new QLabel(this);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setFont(jr::appFont(16));
    m_text->setStyleSheet(QStringLiteral("background: transparent; color: #333333;"));
    m_text->setWordWrap(true);
}

// Creates the arrow at most once, and passing false leaves an existing arrow in place. The call
// with nullptr reruns the layout so a new arrow is placed at the right edge at once.
void JRProductDetailsCell::setArrow(bool on)
{
    if (on && !m_arrow) {
        m_arrow = new QLabel(this);
        m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_arrow->setPixmap(jr::pixmapNamed(QStringLiteral("accessory_a")));
        m_arrow->setScaledContents(true);
        m_arrow->setFixedSize(8, 14);
        m_arrow->show();
    }
    resizeEvent(nullptr);
}

// setArrow calls this with nullptr, so the base handler runs only for real events. On a 320-wide,
// 50-high cell the text spans x 15 to 290 (320 - 45 = 275 wide), and the 8x14 arrow sits at x 297,
// y (50 - 14) / 2 = 18.
void JRProductDetailsCell::resizeEvent(QResizeEvent *event)
{
    if (event)
        QAbstractButton::resizeEvent(event);
    m_text->setGeometry(15, 0, qMax(0, width() - 45), height());
    if (m_arrow)
        m_arrow->move(width() - 23, (height() - 14) / 2);
}

// Passes isDown() so the shared background can follow the press, and adds a dotted rectangle while
// focused because the cell is a Tab stop.
void JRProductDetailsCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    JRTableViewCellBackgroudView look(0, 0, isDown());
    look.paint(p, rect());
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

JRProductDetailsController::JRProductDetailsController(int productType, QWidget *parent)
    : JRPushedScreen(parent), m_productType(productType)
{
    setTitle(titleFor(productType));
}

QString JRProductDetailsController::titleFor(int productType)
{
    switch (productType) {
    case 0: return QString::fromUtf8("套餐详情");
    case 1: return QString::fromUtf8("面授详情");
    case 2: return QString::fromUtf8("教辅详情");
    default: return QString();
    }
}

// Only type 1 gets the sign-up text; every other value, unknown ones included, gets the details
// text, matching the branch in rowSelected.
QString JRProductDetailsController::actionTextFor(int productType)
{
    return productType == 1 ? QString::fromUtf8("我要报名") : QString::fromUtf8("商品详情");
}

QString JRProductDetailsController::priceText()
{
    return QString::fromUtf8("<span style=\"color:orange; font-size:15px;\">现价</span>"
                             "<span style=\"color:orange; font-size:20px;\">：¥ %1</span><br/>"
                             "<span style=\"color:grey; font-size:13px; text-decoration:line-through;\">原价：¥ %2</span>")
        .arg(QLatin1String(kCurrentPrice), QLatin1String(kFormerPrice));
}

// The label is padded with 27 spaces and styled white-space:pre, so rich-text rendering keeps the
// spaces and the date is pushed to the right.
QString JRProductDetailsController::listingDateText()
{
    const QString label = QString::fromUtf8("上架时间：") + QString(27, QLatin1Char(' '));
    return QStringLiteral("<span style=\"color:#999999; font-size:15px; white-space:pre;\">%1</span>"
                          "<span style=\"color:grey; font-size:15px;\">%2</span>")
        .arg(label, QLatin1String(kListingDate));
}

// Builds the column from top to bottom: header band, a 12 px gap, four rows 50, 60, 50 and 60
// high, another gap, the action row, then a stretch that keeps it all at the top. All five rows
// connect to the same rowSelected, so which row was clicked makes no difference.
void JRProductDetailsController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    auto *table = new QWidget;
    m_detailsTableView = makeTableView(this, table);
    auto *column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The space of a banner, left empty.
    m_header = new QWidget(table);
    m_header->setFixedHeight(180);
    column->addWidget(m_header);
    column->addSpacing(12);
    const int heights[] = {50, 60, 50, 60};
    for (int row = 0; row < 4; ++row) {
        auto *cell = new JRProductDetailsCell(heights[row], table);
        m_section0.append(cell);
        column->addWidget(cell);
        connect(cell, &QAbstractButton::clicked, this, &JRProductDetailsController::rowSelected);
    }
    m_section0[0]->textLabel()->setText(QString::fromUtf8(kProductName));
    m_section0[0]->setAccessibleName(QString::fromUtf8(kProductName));
    // The price HTML is kept in m_picUtil so that picUtil() returns exactly what row 1 shows.
    m_picUtil = priceText();
    // Only rows 1 and 2 switch to rich text; row 3 keeps no text and gets only an accessible name.
    for (int row : {1, 2}) {
        QLabel *label = m_section0[row]->textLabel();
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextFormat(Qt::RichText);
        label->setText(row == 1 ? m_picUtil : listingDateText());
    }
    m_section0[1]->setAccessibleName(QString::fromUtf8("价格"));
    m_section0[1]->setAccessibleDescription(QString::fromUtf8("现价：¥ %1，原价：¥ %2").arg(QLatin1String(kCurrentPrice), QLatin1String(kFormerPrice)));
    m_section0[2]->setAccessibleName(QString::fromUtf8("上架时间"));
    m_section0[2]->setAccessibleDescription(QLatin1String(kListingDate));
    m_section0[3]->setAccessibleName(QString::fromUtf8("空行"));
    column->addSpacing(12);
    m_action = new JRProductDetailsCell(50, table);
    m_action->textLabel()->setText(actionTextFor(m_productType));
    m_action->setAccessibleName(actionTextFor(m_productType));
    m_action->setArrow(true);
    connect(m_action, &QAbstractButton::clicked, this, &JRProductDetailsController::rowSelected);
    column->addWidget(m_action);
    column->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_detailsTableView);
}

// Any index outside section 0 rows 0 to 3 or section 1 row 0 gives nullptr, and so does every call
// made before viewDidLoad has built the rows.
JRProductDetailsCell *JRProductDetailsController::cell(int section, int row) const
{
    if (section == 0)
        return row >= 0 && row < m_section0.size() ? m_section0.at(row) : nullptr;
    return section == 1 && row == 0 ? m_action : nullptr;
}

void JRProductDetailsController::rowSelected()
{
    if (m_productType == 1)
        JRAppContext::pushOnOuterStack(new JRRegistrationController, true);
    else
        JRAppContext::pushOnOuterStack(new JRProductDetailsWebController, true);
}

// The address is fixed when the screen is built, so later changes to the setting do not reach this
// screen.
JRProductDetailsWebController::JRProductDetailsWebController(QWidget *parent) : JRPushedScreen(parent)
{
    setTitle(QString::fromUtf8("商品详情"));
    m_address = documentAddress();
}

// A non-empty store/productDocUrl setting wins; otherwise the fixed path replaces whatever path
// the web service client's base URL carries.
QUrl JRProductDetailsWebController::documentAddress()
{
    const QString configured = jr::AppConfig::string(QStringLiteral("store/productDocUrl"));
    if (!configured.isEmpty())
        return QUrl(configured);
    QUrl url = AFWebServiceClient::sharedClient()->baseUrl();
    url.setPath(QStringLiteral("/store/docs/monthly-2026-11.pdf"));
    return url;
}

// Empty before viewDidLoad and while the label is hidden, which lasts until a failure is shown.
QString JRProductDetailsWebController::message() const
{
    return m_message && !m_message->isHidden() ? m_message->text() : QString();
}

void JRProductDetailsWebController::viewDidLoad()
{
    JRPushedScreen::viewDidLoad();
    takeKeysOnClick(this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("documentMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(jr::appFont(15));
    m_message->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
    m_message->hide();

    // The animation covers the page from the start; the load's end, good or bad, removes it.
    JRLoadingManager::sharedInstance()->showWebLoadingOnView(this);
    m_loading = true;
    jr::HttpRequest request(m_address);
    request.transferTimeoutMs = 30000;
    // A reply that grows past the bound is cut as it streams rather than read whole.
    request.maxReplyBytes = kMaxDocumentBytes;
    jr::HttpReply *reply = jr::NetworkAccess::get(request);
    // self guards both callbacks, since the reply or the viewer can finish after this screen is
    // gone; the destroyed connection also aborts the reply so it stops streaming.
    QPointer<JRProductDetailsWebController> self(this);
    connect(this, &QObject::destroyed, reply, [reply] { reply->abort(); });
    connect(reply, &jr::HttpReply::finished, this, [self, reply] {
        reply->deleteLater();
        if (!self)
            return;
        // A status of 0 is accepted as well as 200, so a reply without error that carries no HTTP
        // status counts as success.
        const int status = reply->statusCode();
        if (reply->error() != jr::HttpReply::NoError || (status != 0 && status != 200)) {
            self->finish(false, QString::fromUtf8("商品详情未能载入，请检查网络后重试"));
            return;
        }
        const QByteArray data = reply->readAll();
        // The viewer is loaded here on first use, and a failed load is reported with the same text
        // as an unreadable document.
        JRPdfModule *viewer = jr::pdf::module();
        if (!viewer) {
            self->finish(false, QString::fromUtf8("无法显示商品详情文档"));
            return;
        }
        // The view stays hidden until the document proves readable; m_view is set at once so
        // resizeEvent keeps it sized meanwhile.
        QWidget *view = viewer->createView(self);
        view->setObjectName(QStringLiteral("documentView"));
        view->setAccessibleName(QString::fromUtf8("商品详情文档"));
        view->setGeometry(self->rect());
        view->hide();
        self->m_view = view;
        viewer->setDocument(view, data, [self, view](int pages) {
            if (!self)
                return;
            self->m_pages = pages;
            // Zero or fewer pages means unreadable data: the view is scheduled for deletion, after
            // which the QPointer m_view reads null and documentView() returns nullptr.
            if (pages <= 0) {
                view->deleteLater();
                self->finish(false, QString::fromUtf8("无法显示商品详情文档"));
                return;
            }
            view->show();
            view->setFocus();
            self->finish(true);
        });
    });
}

// The single exit of every load path. The animation is dismissed only while this screen still
// hosts it, so another screen's loading is left alone.
void JRProductDetailsWebController::finish(bool ok, const QString &message)
{
    m_loading = false;
    JRLoadingManager *loading = JRLoadingManager::sharedInstance();
    if (loading->host() == this)
        loading->webLoadingDismiss(true, 0, this);
    if (!ok && m_message) {
        m_message->setText(message);
        m_message->setGeometry(rect().adjusted(20, 0, -20, 0));
        m_message->show();
        m_message->raise();
    }
    Q_EMIT loadFinished(ok);
}

// Keeps the document view full size and the message inset 20 px on each side whenever the screen
// resizes.
void JRProductDetailsWebController::resizeEvent(QResizeEvent *event)
{
    JRPushedScreen::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
    if (m_message)
        m_message->setGeometry(rect().adjusted(20, 0, -20, 0));
}
