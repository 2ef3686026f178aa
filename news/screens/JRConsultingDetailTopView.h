#pragma once

#include <QWidget>

class JRConsultingDetailTopView;
class QLabel;

// Supplies the header's three texts.
class JRConsultingDetailTopViewDataSource {
public:
    virtual ~JRConsultingDetailTopViewDataSource() = default;
    virtual QString titleOfJRConsultingDetailTopView(JRConsultingDetailTopView *view) = 0;
    virtual QString leftDesOfJRConsultingDetailTopView(JRConsultingDetailTopView *view) = 0;
    virtual QString rightDesOfJRConsultingDetailTopView(JRConsultingDetailTopView *view) = 0;
};

// The article's header: its title over a line with the date on the left and the read
// count with a small eye on the right, closed by a thin grey line. The texts are
// asked for once, when the data source is set.
class JRConsultingDetailTopView : public QWidget {
    Q_OBJECT
public:
    explicit JRConsultingDetailTopView(const QRect &frame, QWidget *parent = nullptr);

    JRConsultingDetailTopViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(JRConsultingDetailTopViewDataSource *dataSource);

    QLabel *labelTitle() const { return m_title; }
    QLabel *leftDesLabel() const { return m_left; }
    QLabel *rightDesLabel() const { return m_right; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutParts();

    JRConsultingDetailTopViewDataSource *m_dataSource = nullptr;
    QLabel *m_title;
    QLabel *m_left;
    QWidget *m_countBox;
    QLabel *m_icon;
    QLabel *m_right;
};
