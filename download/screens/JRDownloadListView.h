#pragma once

#include <QHash>
#include <QScrollArea>
#include <QVector>

#include <functional>

class QLabel;

// A list of row widgets under an optional header, scrolled by the wheel and the keys.
// Only the rows on screen and a few around them have widgets: a list of thousands
// costs what a list of a page does, wherever it stands. Rows scrolled away are handed
// back for reuse, so a widget shows one record after another. The row with the keys
// keeps its widget while it is scrolled away.
class JRDownloadListView : public QScrollArea {
    Q_OBJECT
public:
    explicit JRDownloadListView(QWidget *parent = nullptr);
    ~JRDownloadListView() override;

    int rowHeight = 60;
    std::function<int()> numberOfRows;
    // Fills `reusable` (a row made for this list before, or null) for the row and returns it.
    std::function<QWidget *(int row, QWidget *reusable)> cellForRow;

    // Runs for a click of a row that is a button, with the row's index at click time.
    std::function<void(int row)> didSelectRow;

    // The grey words that say nothing is downloaded, where a list of downloads stands empty.
    static QLabel *newEmptyNotice(QWidget *parent);

    void setHeaderView(QWidget *header, int height);
    // Reads the number of rows again and fills the rows that have widgets anew.
    void reloadData();
    int rowCount() const { return m_count; }
    // The row's widget while it has one (on screen or near it), else null.
    QWidget *rowAt(int row) const { return m_shown.value(row, nullptr); }
    int indexOfRow(const QWidget *row) const { return m_indexOf.value(const_cast<QWidget *>(row), -1); }
    // Scrolls the least that shows the whole row and returns its widget (null: no such row).
    QWidget *showRow(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layoutRows(bool refill);
    void placeRow(int row, QWidget *widget);
    void putAside(int row);
    void orderTabStops();
    int rowWithFocus() const;
    QWidget *m_content;
    QWidget *m_header = nullptr;
    int m_headerHeight = 0;
    int m_count = 0;
    QHash<int, QWidget *> m_shown;
    QHash<QWidget *, int> m_indexOf;
    QVector<QWidget *> m_spare;
};
