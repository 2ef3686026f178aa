#include "download/screens/JRDownloadListView.h"

#include "platform/widgets/FocusChain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

JRDownloadListView::JRDownloadListView(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(m_content);
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // The rows are the stops; the list scrolls to the one that has the focus.
    setFocusPolicy(Qt::NoFocus);
}

QLabel *JRDownloadListView::newEmptyNotice(QWidget *parent)
{
    auto *notice = new QLabel(QString::fromUtf8("暂无下载的视频"), parent);
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color:#8c8c8c;background:transparent;"));
    return notice;
}

void JRDownloadListView::setHeaderView(QWidget *header, int height)
{
    delete m_header;
    m_header = header;
    m_headerHeight = header ? height : 0;
    if (header) {
        header->setParent(m_content);
        header->show();
    }
    layoutRows();
}

void JRDownloadListView::reloadData()
{
    const int count = numberOfRows ? numberOfRows() : 0;
    for (int i = 0; i < count; ++i) {
        QWidget *reusable = i < m_rows.size() ? m_rows.at(i) : nullptr;
        QWidget *row = cellForRow ? cellForRow(i, reusable) : nullptr;
        if (!row)
            continue;
        if (row != reusable) {
            row->setParent(m_content);
            if (auto *button = qobject_cast<QAbstractButton *>(row)) {
                connect(button, &QAbstractButton::clicked, this, [this, button] {
                    const int index = indexOfRow(button);
                    if (index >= 0 && didSelectRow)
                        didSelectRow(index);
                });
            }
            if (i < m_rows.size()) {
                m_rows[i]->deleteLater();
                m_rows[i] = row;
            } else {
                m_rows.append(row);
            }
        }
        row->show();
    }
    while (m_rows.size() > count)
        m_rows.takeLast()->deleteLater();
    // Tab goes down the rows where the list stands, not after a panel's buttons.
    jr::placeInTabOrder(this, m_rows);
    layoutRows();
}

void JRDownloadListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
}

void JRDownloadListView::layoutRows()
{
    const int w = viewport()->width();
    if (m_header)
        m_header->setGeometry(0, 0, w, m_headerHeight);
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setGeometry(0, m_headerHeight + i * rowHeight, w, rowHeight);
    m_content->resize(w, m_headerHeight + int(m_rows.size()) * rowHeight);
}
