#pragma once

#include <QColor>
#include <QWidget>

namespace jr {

// A row of dots for paged content. A click left or right of the current dot
// moves one page and emits valueChanged.
class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr);

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSingle; }
    void setHidesForSinglePage(bool hides);
    void setPageIndicatorTintColor(const QColor &color);
    void setCurrentPageIndicatorTintColor(const QColor &color);
    QColor pageIndicatorTintColor() const { return m_tint; }
    QColor currentPageIndicatorTintColor() const { return m_currentTint; }

    // The gap between dots (default 9).
    qreal dotSpacing() const { return m_spacing; }
    void setDotSpacing(qreal spacing);
    // The width the dots of `pages` pages take, without margins.
    qreal dotsWidth(int pages) const;

    QSize sizeForNumberOfPages(int pages) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int page); // by the user only

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateName();
    int m_pages = 0;
    int m_current = 0;
    qreal m_spacing = 9.0;
    bool m_hidesForSingle = false;
    QColor m_tint = QColor(255, 255, 255, 90);
    QColor m_currentTint = Qt::white;
};

} // namespace jr
