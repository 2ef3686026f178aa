#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A clear button that draws one picture, centred at its size (or scaled into the
// button when no size is given): the normal one, the highlighted one while pressed,
// and the normal one faded while disabled. Reached by Tab and pressed with Space or
// Enter; a click takes no focus, so pressing it never steals that of a text field.
class JRIconButton : public QAbstractButton {
    Q_OBJECT
public:
    JRIconButton(const QString &normal, const QString &highlighted, const QSize &iconSize, QWidget *parent = nullptr);

    QString imageName() const { return m_name; }
    // Paints the picture's shape in these colours (normal, pressed): a light picture
    // made for a dark bar stays visible on a white one.
    void setTint(const QColor &normal, const QColor &pressed);
    QSize sizeHint() const override { return m_iconSize + QSize(8, 8); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_spokenTip;
    QPixmap m_normal;
    QPixmap m_highlighted;
    QSize m_iconSize;
};
