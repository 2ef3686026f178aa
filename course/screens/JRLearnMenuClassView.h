#pragma once

#include <QPointer>
#include <QWidget>

// The address of one column: its position and the number of columns of the load.
class ColumsIndexPath {
public:
    static ColumsIndexPath initWithRow(int row, int column) { return ColumsIndexPath{row, column}; }
    int row = 0;
    int column = 0;
};

class JRLearnMenuClassView;

class JRLearnMenuClassViewDataSource {
public:
    virtual ~JRLearnMenuClassViewDataSource() = default;
    virtual int numberOfColumsInLearnMenuClassView(JRLearnMenuClassView *view) = 0;
    // A new view for the column; the menu view owns it.
    virtual QWidget *MenuView(JRLearnMenuClassView *view, const ColumsIndexPath &indexPath) = 0;
};

class JRLearnMenuClassViewDelegate {
public:
    virtual ~JRLearnMenuClassViewDelegate() = default;
};

// One row of up to three equally wide column views across the whole width, 10
// points in from the sides and apart, 5 from top and bottom. Four or more columns
// are added but left where their own frames put them.
class JRLearnMenuClassView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    void setDataSource(JRLearnMenuClassViewDataSource *dataSource) { m_dataSource = dataSource; }
    JRLearnMenuClassViewDataSource *dataSource() const { return m_dataSource; }
    void setDelegate(JRLearnMenuClassViewDelegate *delegate) { m_delegate = delegate; }
    JRLearnMenuClassViewDelegate *delegate() const { return m_delegate; }

    // Throws the column views away and asks for new ones.
    void reloadData();
    void setupLayout();
    const QList<QPointer<QWidget>> &columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Not owned.
    JRLearnMenuClassViewDataSource *m_dataSource = nullptr;
    JRLearnMenuClassViewDelegate *m_delegate = nullptr;
    QList<QPointer<QWidget>> m_columns;
};
