#include "video/screens/JROpenClassDetailView.h"

#include "ui/core/JRStringCipher.h"
#include "video/screens/VideoIcons.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

namespace {
QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}
} // namespace

QString JROpenClassDetailView::decodedContent(const QString &encoded)
{
    return QString::fromUtf8(QByteArray::fromBase64(JRStringDecodedReplace(encoded).toLatin1()));
}

JROpenClassDetailView::JROpenClassDetailView(const QString &courseName, const QString &content, int type, QWidget *parent)
    : QScrollArea(parent)
    , m_page(new QWidget)
    , m_iconView(new QLabel(m_page))
    , m_titleLable(new QLabel(m_page))
    , m_line(new QWidget(m_page))
    , m_contentLable(new QLabel(m_page))
    , m_type(type)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(m_page);
    setWidgetResizable(false);
    m_page->setObjectName(QStringLiteral("detailPage"));
    m_page->setStyleSheet(QStringLiteral("#detailPage { background: white; }"));
    m_iconView->setPixmap(jr::video::videoPixmap(QStringLiteral("title-icon"), QSize(12, 16)));
    m_iconView->adjustSize();
    m_titleLable->setWordWrap(true);
    m_titleLable->setFont(yaHei(17));
    m_titleLable->setStyleSheet(QStringLiteral("color: #222222; background: transparent;"));
    m_titleLable->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_line->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #cccccc, stop:1 white);"));
    m_contentLable->setWordWrap(true);
    m_contentLable->setFont(yaHei(16));
    m_contentLable->setTextFormat(Qt::AutoText);
    m_contentLable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_contentLable->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTexts(courseName, content);
    m_titleLable->installEventFilter(this);
    m_contentLable->installEventFilter(this);
    setAccessibleName(QStringLiteral("简介"));
    m_contentLable->setAccessibleName(QStringLiteral("课程介绍"));
}

void JROpenClassDetailView::setTexts(const QString &courseName, const QString &content)
{
    m_titleLable->setText(courseName);
    m_titleLable->setAccessibleName(courseName);
    if (m_type == 0)
        m_contentLable->setText(content);
    else if (m_type == 1)
        m_contentLable->setText(decodedContent(content));
}

void JROpenClassDetailView::showCourse(const QString &courseName, const QString &content)
{
    setTexts(courseName, content);
    layoutPage();
}

bool JROpenClassDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Type(QEvent::DynamicPropertyChange) || event->type() == QEvent::FontChange)
        layoutPage();
    return QScrollArea::eventFilter(watched, event);
}

void JROpenClassDetailView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutPage();
}

void JROpenClassDetailView::layoutPage()
{
    const int w = viewport()->width();
    m_iconView->move(10, 3);
    const int titleX = m_iconView->geometry().right() + 1 + 10;
    // Two lines at most: the label is as high as two lines and elides the rest.
    const QFontMetrics fm(m_titleLable->font());
    const int titleW = qMax(40, w - titleX - 10);
    QString title = m_titleLable->text();
    const QRect two = fm.boundingRect(QRect(0, 0, titleW, 10000), Qt::TextWordWrap, title);
    if (two.height() > 2 * fm.lineSpacing()) {
        while (!title.isEmpty()
               && fm.boundingRect(QRect(0, 0, titleW, 10000), Qt::TextWordWrap, title + QStringLiteral("…")).height() > 2 * fm.lineSpacing())
            title.chop(1);
        m_titleLable->setToolTip(m_titleLable->text());
        m_titleLable->blockSignals(true);
        m_titleLable->setText(title + QStringLiteral("…"));
        m_titleLable->blockSignals(false);
    }
    const int titleH = qMax(35, qMin(two.height(), 2 * fm.lineSpacing()) + 4);
    m_titleLable->setGeometry(titleX, 3, titleW, titleH);
    m_iconView->move(10, m_titleLable->geometry().center().y() - m_iconView->height() / 2);
    m_line->setGeometry(10, m_titleLable->geometry().bottom() + 1, qMax(0, w - 15), 1);
    const int contentY = m_titleLable->geometry().bottom() + 1 + 2;
    const int contentW = qMax(40, w - 20);
    const int optimum = m_contentLable->text().isEmpty() ? 0 : m_contentLable->heightForWidth(contentW);
    const int contentH = qMax(0, optimum) + 5;
    m_contentLable->setGeometry(10, contentY, contentW, contentH);
    m_page->resize(w, titleH + 3 + 1 + contentH + 2 + 5 + 44);
}
