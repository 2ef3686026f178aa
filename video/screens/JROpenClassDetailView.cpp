/*
 * Lays out an introduction page by hand inside a scroll area. setTexts() fills the labels
 * according to the type. layoutPage() places the icon, the title cut to two lines, the divider and
 * the wrapped content, then sizes the page to fit. Layout runs on resize, on showCourse(), and on
 * font or dynamic-property changes of the two labels. The constructor only sets the texts, so the
 * first resize produces the first layout.
 */
#include "video/screens/JROpenClassDetailView.h"

#include "ui/core/JRStringCipher.h"
#include "video/screens/VideoIcons.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <cmath>

namespace {

struct TitleLines {
    QString text;  // the lines to draw, joined by line breaks
    int height = 0;
    bool cut = false;
};

// Two lines at most; a title that needs more ends its second line in "…".
TitleLines titleLines(const QString &title, const QFont &font, int width)
{
    TitleLines out;
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList shown;
    qreal height = 0;
    layout.beginLayout();
    // Each new line is given the width first. A third line gets laid out but is not counted: its
    // arrival marks the title as cut and stops the loop, so the height is that of the first two
    // lines.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (shown.size() == 2) {
            out.cut = true;
            break;
        }
        height += line.height();
        shown << title.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (out.cut) {
        const QFontMetrics fm(font);
        // Everything from the second line's start, collapsed to single spaces, is elided into one
        // line that always ends in "…". Elision may drop the added "…" in favour of its own.
        const QString rest = title.mid(layout.lineAt(1).textStart()).simplified();
        shown[1] = fm.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
    }
    // Spaces left at the wrap points are trimmed off each line.
    for (QString &line : shown)
        line = line.trimmed();
    out.text = shown.join(QLatin1Char('\n'));
    out.height = int(std::ceil(height));
    return out;
}

QFont yaHei(int px)
{
    QFont f(QStringLiteral("MicrosoftYaHei"));
    f.setPixelSize(px);
    return f;
}
} // namespace

QString JROpenClassDetailView::decodedContent(const QString &encoded)
{
    // The text passes through JRStringDecodedReplace, is then read as Base64, and the resulting
    // bytes are read as UTF-8.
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
    // The page keeps the size layoutPage() gives it; its width follows the viewport, so horizontal
    // scrolling is turned off.
    setWidgetResizable(false);
    m_page->setObjectName(QStringLiteral("detailPage"));
    m_page->setStyleSheet(QStringLiteral("#detailPage { background: white; }"));
    m_iconView->setPixmap(jr::video::videoPixmap(QStringLiteral("title-icon"), QSize(12, 16)));
    m_iconView->adjustSize();
    // Its lines are laid out here (two at most, the second ending in "…" when the
    // title needs more), so the label only draws them.
    m_titleLable->setWordWrap(false);
    m_titleLable->setTextFormat(Qt::PlainText);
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
    m_title = courseName;
    // This full title is only temporary: layoutPage() replaces it with the cut lines and sets the
    // tooltip.
    m_titleLable->setText(courseName);
    m_titleLable->setAccessibleName(courseName);
    m_titleLable->setToolTip(QString());
    // Any type other than 0 or 1 leaves the content label as it was: empty on construction, the
    // previous text on showCourse().
    if (m_type == 0)
        m_contentLable->setText(content);
    else if (m_type == 1)
        m_contentLable->setText(decodedContent(content));
    // Its name says what it is; what it says is read as its description, in plain text.
    const QString shown = m_contentLable->text();
    // Rich text is converted to plain text for the description, so a screen reader does not read
    // out markup.
    m_contentLable->setAccessibleDescription(Qt::mightBeRichText(shown)
                                                 ? QTextDocumentFragment::fromHtml(shown).toPlainText()
                                                 : shown);
}

void JROpenClassDetailView::showCourse(const QString &courseName, const QString &content)
{
    setTexts(courseName, content);
    layoutPage();
}

bool JROpenClassDetailView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, so the labels still handle it themselves.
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
    // With the 12-wide icon at x 10, titleX is 32. At a viewport width of 375, titleW is then 333.
    const int titleX = m_iconView->geometry().right() + 1 + 10;
    const int titleW = qMax(40, w - titleX - 10);
    // Laid out from the whole title at this width, whatever an earlier width cut.
    const TitleLines lines = titleLines(m_title, m_titleLable->font(), titleW);
    m_titleLable->setText(lines.text);
    m_titleLable->setToolTip(lines.cut ? m_title : QString());
    // The title row is at least 35 high; two lines plus 4 px of padding can make it taller.
    const int titleH = qMax(35, lines.height + 4);
    m_titleLable->setGeometry(titleX, 3, titleW, titleH);
    m_iconView->move(10, m_titleLable->geometry().center().y() - m_iconView->height() / 2);
    m_line->setGeometry(10, m_titleLable->geometry().bottom() + 1, qMax(0, w - 15), 1);
    const int contentY = m_titleLable->geometry().bottom() + 1 + 2;
    const int contentW = qMax(40, w - 20);
    // Empty content is given height 0, so contentH is 5.
    const int optimum = m_contentLable->text().isEmpty() ? 0 : m_contentLable->heightForWidth(contentW);
    const int contentH = qMax(0, optimum) + 5;
    m_contentLable->setGeometry(10, contentY, contentW, contentH);
    // The page height covers the 3 px top margin, the title, the line and the content, plus room
    // below. For example, titleH 35 and contentH 205 give a page of 295.
    m_page->resize(w, titleH + 3 + 1 + contentH + 2 + 5 + 44);
}
