#pragma once

#include <QWidget>

namespace jr {

// The soft shadow strip along the edge of a screen sliding over another:
// clear on one end, darkening towards the other. Takes no touches; starts hidden.
class EdgeShadow : public QWidget {
public:
    EdgeShadow(int darkAlpha, QWidget *parent);

    void setDarkOnRight(bool right);
    bool isDarkOnRight() const { return m_darkOnRight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_darkAlpha;
    bool m_darkOnRight = true;
};

} // namespace jr
