/*
 * A plain-text editor with a placeholder label laid over its first line. The label is shown at
 * full opacity while the editor is empty and a placeholder is set, and faded out once text
 * appears. It is created on first use; because the constructor sets the placeholder font, it
 * exists from construction on. Its visibility lives in an opacity effect, not in show and hide.
 * Text edits fade with an animation, while setting the placeholder jumps straight to the new
 * opacity.
 */
#include "ui/views/JRTextView.h"

#include "platform/widgets/ViewTag.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

JRTextView::JRTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    // Set before setPlaceholderFont below creates the label, which copies this colour into its
    // palette.
    m_placeholderColor = QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
    QFont font = this->font();
    font.setPixelSize(14);
    connect(this, &QPlainTextEdit::textChanged, this, &JRTextView::textChanged);
    setPlaceholderFont(font);
}

QLabel *JRTextView::placeHolderLabel()
{
    if (!m_label) {
        m_label = new QLabel(this);
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_label->setAttribute(Qt::WA_TranslucentBackground);
        m_label->setFont(m_placeholderFont);
        QPalette pal = m_label->palette();
        pal.setColor(QPalette::WindowText, m_placeholderColor);
        m_label->setPalette(pal);
        m_opacity = new QGraphicsOpacityEffect(m_label);
        // Starts invisible; only setPlaceholder or a text change raises it.
        m_opacity->setOpacity(0);
        m_label->setGraphicsEffect(m_opacity);
        jr::setViewTag(m_label, kPlaceholderTag);
        m_label->show();
        layoutPlaceholder();
    }
    return m_label;
}

qreal JRTextView::placeholderAlpha() const
{
    return m_opacity ? m_opacity->opacity() : 0;
}

void JRTextView::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    QLabel *label = placeHolderLabel();
    label->setText(placeholder);
    layoutPlaceholder();
    // Unanimated: a new placeholder shows at once over an empty editor, and an empty placeholder
    // hides the label.
    fadeTo(!placeholder.isEmpty() && toPlainText().isEmpty() ? 1 : 0, false);
}

void JRTextView::setPlaceholderColor(const QColor &color)
{
    m_placeholderColor = color;
    QLabel *label = placeHolderLabel();
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

void JRTextView::setPlaceholderFont(const QFont &font)
{
    m_placeholderFont = font;
    placeHolderLabel()->setFont(font);
    layoutPlaceholder();
}

void JRTextView::setText(const QString &text)
{
    setPlainText(text); // textChanged follows from the edit itself
}

void JRTextView::textChanged()
{
    if (m_placeholder.isEmpty())
        return;
    fadeTo(toPlainText().isEmpty() ? 1 : 0, true);
}

void JRTextView::fadeTo(qreal alpha, bool animated)
{
    if (!m_opacity)
        return;
    // A running fade is stopped first, which deletes it since it was started with
    // DeleteWhenStopped, so two animations never drive the opacity at once.
    if (m_fade)
        m_fade->stop();
    if (!animated) {
        m_opacity->setOpacity(alpha);
        return;
    }
    auto *fade = new QPropertyAnimation(m_opacity, "opacity", m_opacity);
    fade->setDuration(kFadeMs);
    // Starts from the current opacity, so a fade reversed halfway carries on smoothly.
    fade->setStartValue(m_opacity->opacity());
    fade->setEndValue(alpha);
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void JRTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    layoutPlaceholder();
}

// Over the first line of text: same inset as the document's first character.
void JRTextView::layoutPlaceholder()
{
    if (!m_label)
        return;
    const QRect vp = viewport()->geometry();
    const int margin = int(document()->documentMargin());
    // Example: viewport at (1, 1), 200 wide, margin 4 puts the label at (6, 5), 190 wide. An empty
    // placeholder keeps one line's height; otherwise the height is that of the text wrapped to
    // that width.
    const int x = vp.x() + margin + 1;
    const int y = vp.y() + margin;
    const int w = qMax(0, vp.width() - 2 * margin - 2);
    const QFontMetrics fm(m_placeholderFont);
    const int h = m_placeholder.isEmpty()
                      ? fm.height()
                      : fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, m_placeholder).height();
    m_label->setGeometry(x, y, w, h);
}
