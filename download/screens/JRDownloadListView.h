#pragma once

#include <QScrollArea>
#include <QVector>

#include <functional>

class QLabel;

// A short list of row widgets under an optional header, scrolled by the wheel. Rows
// are handed back for reuse on every reload, in order, so a row keeps its widget
// while the records it shows change.
class JRDownloadListView : public QScrollArea {
    Q_OBJECT
public:
    explicit JRDownloadListView(QWidget *parent = nullptr);

    int rowHeight = 60;
    std::function<int()> numberOfRows;
    // Fills `reusable` (a row made for this list before, or null) for the row and returns it.
    std::function<QWidget *(int row, QWidget *reusable)> cellForRow;

    // Runs for a click of a row that is a button, with the row's index at click time.
    std::function<void(int row)> didSelectRow;

    // The grey words that say nothing is downloaded, where a list of downloads stands empty.
    static QLabel *newEmptyNotice(QWidget *parent);

    void setHeaderView(QWidget *header, int height);
    void reloadData();
    int rowCount() const { return int(m_rows.size()); }
    QWidget *rowAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr; }
    int indexOfRow(const QWidget *row) const { return int(m_rows.indexOf(const_cast<QWidget *>(row))); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutRows();
    QWidget *m_content;
    QWidget *m_header = nullptr;
    int m_headerHeight = 0;
    QVector<QWidget *> m_rows;
};
