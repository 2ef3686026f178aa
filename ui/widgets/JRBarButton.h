#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>

// A custom bar button: per-state background image, image and title, laid out
// image-then-title with insets. "Highlighted" is the pressed state, "selected"
// the checked state.
class JRBarButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { Normal = 0, Highlighted = 1, Selected = 2 };
    enum class Alignment { Left, Center };

    explicit JRBarButton(QWidget *parent = nullptr);

    void setBackgroundImage(const QImage &image, State state);
    QImage backgroundImage(State state) const { return m_background[state]; }
    void setImage(const QImage &image, State state);
    QImage image(State state) const { return m_image[state]; }
    void setTitle(const QString &title, State state);
    QString title(State state) const { return m_title[state]; }
    void setTitleColor(const QColor &color, State state);
    QColor titleColor(State state) const { return m_titleColor[state]; }
    void setTitleFont(const QFont &font);
    QFont titleFont() const { return font(); }

    // Insets in points (top, left, bottom, right as QMarginsF's left/top/right/bottom).
    void setContentEdgeInsets(const QMarginsF &insets);
    QMarginsF contentEdgeInsets() const { return m_contentInsets; }
    void setTitleEdgeInsets(const QMarginsF &insets);
    QMarginsF titleEdgeInsets() const { return m_titleInsets; }
    void setImageEdgeInsets(const QMarginsF &insets);
    QMarginsF imageEdgeInsets() const { return m_imageInsets; }
    void setContentHorizontalAlignment(Alignment alignment);
    Alignment contentHorizontalAlignment() const { return m_alignment; }

    State currentState() const;
    // Where the image and the title land in the current state (for layout checks).
    QRectF imageRect() const;
    QRectF titleRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    template <typename T> T forState(const T (&values)[3]) const;
    void layoutContent(QRectF *imageBox, QRectF *titleBox) const;

    QImage m_background[3];
    QImage m_image[3];
    QString m_title[3];
    QColor m_titleColor[3];
    QMarginsF m_contentInsets, m_titleInsets, m_imageInsets;
    Alignment m_alignment = Alignment::Center;
};

// Helpers: insets given in the top, left, bottom, right order.
inline QMarginsF JREdgeInsets(qreal top, qreal left, qreal bottom, qreal right)
{
    return QMarginsF(left, top, right, bottom);
}
