/*
 * Shows a products list of ten rows, each a clickable cell laid out by hand over a table-cell
 * background. Each row is filled with the same sample name, picture and prices, and the item
 * passed is not read. Clicking any row pushes a product details screen for the list's products
 * type, which the menu sets.
 */
#include "settings/screens/JRStoreProductsController.h"

#include "settings/screens/JRProductDetailsController.h"
#include "ui/core/JRColor.h"
#include "ui/views/JRCellBackgroundViews.h"
#include "ui/widgets/JRAppContext.h"
#include "ui/widgets/JRDrawing.h"
#include "ui/widgets/JRImagesRepository.h"
#include "settings/screens/JRTableView.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The colour is a hex string without '#', such as "999999". The labels wrap and align top-left.
QLabel *makeLabel(QWidget *parent, int pixelSize, const char *color)
{
    auto *label = new QLabel(parent);
    // Lets clicks on the text reach the cell button beneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(jr::appFont(pixelSize));
    label->setStyleSheet(QStringLiteral("color: #%1; background: transparent;").arg(QLatin1String(color)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}
} // namespace

JRStoreProductsCell::JRStoreProductsCell(QWidget *parent) : QAbstractButton(parent)
{
    setFixedHeight(105);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_image = new QLabel(this);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_image->setScaledContents(true);
    m_name = makeLabel(this, 15, "1f1f1f");
    m_profile = makeLabel(this, 12, "999999");
    m_price = makeLabel(this, 15, "1f1f1f");
    m_price->setTextFormat(Qt::RichText);
}

void JRStoreProductsCell::updateCellWithProductsItem(const JRStoreProductsItem *)
{
    m_image->setPixmap(QPixmap::fromImage(JRImagesRepository::sharedInstance().consultingFocusDefaultImage()));
    m_name->setText(QString::fromUtf8("证券交易"));
    m_profile->setText(QString::fromUtf8("证券交易的内容帮助学员进行快捷的沟通"));
    m_price->clear();
    const QString current = QString::fromUtf8("¥1200现价");
    const QString former = QStringLiteral("  %1").arg(QString::fromUtf8("¥1000原价"));
    // The strike-through runs over the two spaces as well.
    m_picUtil = QStringLiteral("<span style=\"color:orange; font-size:15px;\">%1</span>"
                               "<span style=\"color:grey; font-size:13px; text-decoration:line-through;\">%2</span>")
                    .arg(current.toHtmlEscaped(), QString(former).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
    m_price->setText(m_picUtil);
    setAccessibleName(m_name->text());
    // The spoken description joins the profile, the current price and the former price without its
    // leading spaces.
    setAccessibleDescription(m_profile->text() + QStringLiteral(" ") + current + QStringLiteral(" ") + former.trimmed());
}

void JRStoreProductsCell::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // Text columns start at x 145, right of the 125 by 84 image. Example: a row 320 wide gives
    // text 160 wide.
    const int x = 15 + 125 + 5, w = qMax(0, width() - x - 15);
    m_image->setGeometry(15, 10, 125, 84);
    m_name->setGeometry(x, 10, w, 25);
    m_profile->setGeometry(x, 35, w, 35);
    m_price->setGeometry(x, 72, w, 25);
}

void JRStoreProductsCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The background is drawn in its pressed look while the button is held down.
    JRTableViewCellBackgroudView look(0, 2, isDown());
    look.hasLine = true;
    look.lineX = 140;
    look.lineBottom = 27;
    look.lineWidth = width() - 10;
    look.paint(p, rect());
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

JRStoreProductsController::JRStoreProductsController(QWidget *parent) : JRBaseController(parent) {}

void JRStoreProductsController::viewDidLoad()
{
    JRBaseController::viewDidLoad();
    auto *list = new QWidget;
    m_productslist = makeTableView(this, list);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Always ten rows, each filled with the same sample content.
    for (int i = 0; i < 10; ++i) {
        auto *row = new JRStoreProductsCell(list);
        row->updateCellWithProductsItem(nullptr);
        // The row index is captured, but rowSelected does not use it.
        connect(row, &QAbstractButton::clicked, this, [this, i] { rowSelected(i); });
        column->addWidget(row);
        m_rows.append(row);
    }
    column->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_productslist);
}

void JRStoreProductsController::rowSelected(int)
{
    // Each click pushes a new details screen carrying this list's products type.
    JRAppContext::pushOnOuterStack(new JRProductDetailsController(m_productsType), true);
}
