#pragma once

#include <QAbstractButton>
#include <QPointer>

class QLabel;

// The row of the "more" drawer and of the about screen: a left-aligned text, an
// arrow at the right (or another accessory in its place), an optional detail
// text and a thin separator under the text. A row is a button: a click, Enter,
// Space or the accessibility press action selects it.
class JRMoreCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRMoreCell(const QString &text = QString(), QWidget *parent = nullptr);

    QLabel *contentLable() const { return m_content; }
    QLabel *detailTextLabel() const { return m_detail; }
    QWidget *Separator() const { return m_separator; }
    QWidget *accessoryView() const { return m_accessory; }
    // Replaces the arrow (nullptr: no accessory). The cell takes the widget.
    void setAccessoryView(QWidget *view);

    bool nohasLine() const { return m_nohasLine; }
    // YES hides the separator; NO shows nothing again.
    void setNohasLine(bool on);
    void setDetailText(const QString &text);

    QSize sizeHint() const override { return {260, 50}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QLabel *m_content = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_separator = nullptr;
    QPointer<QWidget> m_accessory;
    bool m_nohasLine = false;
};
