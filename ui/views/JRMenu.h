#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QList>
#include <QSharedPointer>
#include <QString>

// One tab entry of a scroll menu. Shared: the menu writes the title colours back
// into the entries it is given.
class JRMenu {
public:
    QString title;
    QFont titleFont;
    QColor titleNormalColor;
    QColor titleSelectedColor;
    QColor titleHighlightedColor; // invalid: falls back to titleNormalColor

    static QSharedPointer<JRMenu> create(const QString &title, const QFont &font = QFont());
};

using JRMenuPtr = QSharedPointer<JRMenu>;
using JRMenuList = QList<JRMenuPtr>;

// A title button with a colour per state: normal, pressed and selected.
class JRMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit JRMenuButton(QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    void setTitleColors(const QColor &normal, const QColor &highlighted, const QColor &selected);
    QColor titleNormalColor() const { return m_normal; }
    QColor titleHighlightedColor() const { return m_highlighted; }
    QColor titleSelectedColor() const { return m_selectedColor; }
    // The colour the title is drawn in right now.
    QColor currentTitleColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    QColor m_normal = Qt::black;
    QColor m_highlighted = Qt::black;
    QColor m_selectedColor = Qt::black;
};
