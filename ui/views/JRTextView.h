#pragma once

#include <QColor>
#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>

class QLabel;
#include <QPropertyAnimation>
class QGraphicsOpacityEffect;

// A multi-line text input with a placeholder: a grey hint shown while the view
// is empty and faded out (0.25 s) once the user types. Placeholder text, colour
// and font may be set at any time and take effect at once; a long placeholder
// wraps over as many lines as it needs.
class JRTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kPlaceholderTag = 999;
    static constexpr int kFadeMs = 250;

    explicit JRTextView(QWidget *parent = nullptr);

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor &color);
    QFont placeholderFont() const { return m_placeholderFont; }
    void setPlaceholderFont(const QFont &font);

    // The label that shows the placeholder (made on first use).
    QLabel *placeHolderLabel();
    // 1 shown, 0 hidden (in between while fading).
    qreal placeholderAlpha() const;

    QString text() const { return toPlainText(); }
    void setText(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void textChanged();
    void layoutPlaceholder();
    void fadeTo(qreal alpha, bool animated);

    QString m_placeholder;
    QColor m_placeholderColor;
    QFont m_placeholderFont;
    QLabel *m_label = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPointer<QPropertyAnimation> m_fade;
};
