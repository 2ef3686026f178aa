/*
 * Asks the data source for a fresh set of column views on each reload, parents and shows them,
 * then lays out one to three of them across the width again on every resize.
 */
#include "course/screens/JRLearnMenuClassView.h"

void JRLearnMenuClassView::reloadData()
{
    for (const QPointer<QWidget> &column : m_columns)
        delete column.data();
    m_columns.clear();
    const int n = m_dataSource ? m_dataSource->numberOfColumsInLearnMenuClassView(this) : 0;
    for (int i = 0; i < n; ++i) {
        QWidget *column = m_dataSource->MenuView(this, ColumsIndexPath::initWithRow(i, n));
        if (!column)
            continue;
        column->setParent(this);
        column->show();
        m_columns << column;
    }
    setupLayout();
}

void JRLearnMenuClassView::setupLayout()
{
    const int n = int(m_columns.size());
    if (n < 1 || n > 3)
        return;
    // Three columns in a 320-wide view: (320 - 20 - 20) / 3 ≈ 93.3 each, at x 10, 113.3 and 216.7.
    const qreal w = (width() - 20.0 - 10.0 * (n - 1)) / n;
    const qreal h = height() - 10.0;
    for (int i = 0; i < n; ++i) {
        if (QWidget *column = m_columns.at(i))
            column->setGeometry(QRectF(10.0 + i * (w + 10.0), 5.0, w, h).toRect());
    }
}

void JRLearnMenuClassView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setupLayout();
}
