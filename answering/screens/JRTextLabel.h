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
    explicit JRTextLabel(QWidget *parent = nullptr);
    explicit JRTextLabel(const QString &text, QWidget *parent = nullptr);

    // Where the text lies as drawn, in the label's coordinates, laid out as the paint lays
    // it out: what a screen reader asks of a text it reads by character or by line.
    QRect characterRect(int offset) const;
    int offsetAt(const QPoint &point) const;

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
