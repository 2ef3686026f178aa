#pragma once

#include <QLabel>
#include <QStaticText>

// A label of plain text that lays its text out once per text, font and width and
// then only draws it: the question pages repaint while they slide, and laying the
// wrapped Chinese text out again on every frame was most of a page turn.
class JRTextLabel : public QLabel {
    Q_OBJECT
public:
    // The texts are the questions' own: shown as they stand, never read as markup.
    explicit JRTextLabel(QWidget *parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    explicit JRTextLabel(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStaticText m_layout;
    QString m_text;
    QFont m_font;
    int m_width = -1;
    Qt::Alignment m_alignment;
    bool m_wrap = false;
    bool m_prepared = false;
};
