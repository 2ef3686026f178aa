#pragma once

#include "answering/core/JRTopicAccess.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QLabel;

// One option row: a lettered badge and the option's text. It is a plain view that
// reports taps (mouse, or Space/Enter while it has the focus) to its owner.
class OptionBtn : public QWidget {
    Q_OBJECT
public:
    explicit OptionBtn(QWidget *parent = nullptr);

    void setAnswers(const jr::answering::OptionPtr &option);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setAction(std::function<void(OptionBtn *)> action) { m_action = std::move(action); }
    QLabel *labelName() const { return m_labelName; }
    QLabel *labelContent() const { return m_labelContent; }
    int tag = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void tap();
    void setRing(bool shown);
    QLabel *m_labelName = nullptr;
    QLabel *m_labelContent = nullptr;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_ring = false;
    std::function<void(OptionBtn *)> m_action;
};

// The options of one question as a column of rows. Taps become a selection and
// are reported through optionClickBlock: (the option, or null when a selected row
// was tapped off; the row's index).
class OptionView : public QWidget {
    Q_OBJECT
public:
    using ClickBlock = std::function<void(const jr::answering::OptionPtr &, int)>;

    explicit OptionView(QWidget *parent = nullptr);

    static qreal getOptionHeight(const QList<jr::answering::OptionPtr> &options);
    QRect frameWithOpionts(const QList<jr::answering::OptionPtr> &options, int index) const;

    void setOptions(const QList<jr::answering::OptionPtr> &options);
    QList<jr::answering::OptionPtr> options() const { return m_options; }
    void setMulti(bool multi) { m_multi = multi; }
    bool Multi() const { return m_multi; }
    void setOptionClickBlock(ClickBlock block) { m_optionClickBlock = std::move(block); }
    // Selects the rows at these positions, in addition to those already selected.
    void setSelectedIndexs(const QSet<int> &indexes);
    // Single mode: the rows show exactly this selection.
    void mirrorSelection(const QSet<int> &indexes);
    void optionSelect(OptionBtn *row);
    // Locked rows take no taps (the result modes).
    void setRowsEnabled(bool enabled);
    bool rowsEnabled() const { return m_rowsEnabled; }
    QList<OptionBtn *> rows() const;
    QSet<OptionBtn *> currentBtns() const { return m_currentBtns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QHash<QString, OptionBtn *> m_optionBtns;
    QSet<OptionBtn *> m_currentBtns;
    QList<jr::answering::OptionPtr> m_options;
    QList<OptionBtn *> m_rows;
    bool m_multi = false;
    bool m_rowsEnabled = true;
    ClickBlock m_optionClickBlock;
};
