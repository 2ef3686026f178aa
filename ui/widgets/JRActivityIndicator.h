/*
 * WhiteLarge is 37 wide and the other styles 20. Gray starts gray and the white styles start
 * white, and setColor swaps the colour and repaints at once.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A spinning activity indicator (twelve fading spokes), large (37 points) or small (20).
class JRActivityIndicator : public QWidget {
    Q_OBJECT
public:
    enum class Style { WhiteLarge, White, Gray };
    explicit JRActivityIndicator(Style style = Style::WhiteLarge, QWidget *parent = nullptr);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    void setColor(const QColor &color) { m_color = color; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_step = 0;
    QColor m_color;
};
