#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QPainter;

// Drawn row backgrounds: one made with selected false serves as a row's
// background, one with selected true as its selected background. Each paints
// its whole look from its fields on every paint pass, so repainting adds
// nothing; paint() lets an item delegate draw the same look without a widget.
// The fields are plain values: call update() after changing them on a shown view.

// The most configurable row: full row, card, or card with a rounded left end,
// with an optional dashed separator.
class JRTableViewCellBackgroudView : public QWidget {
    Q_OBJECT
public:
    enum CellPosition { FullRow = 0, RoundedLeftCard = 1, Card = 2 };

    explicit JRTableViewCellBackgroudView(QWidget *parent = nullptr);
    JRTableViewCellBackgroudView(int style, int cellPosition, bool selected = false, QWidget *parent = nullptr);

    int style = 0;
    int type = 0;  // the cell position
    bool selected = false;
    bool hasLine = false;
    qreal lineX = 0;
    qreal lineBottom = 0;
    qreal lineWidth = 300; // x where the dashed separator ends
    qreal lineHeight = 0;  // kept for callers; the drawing does not use it
    QColor fillColor = Qt::white;

    // Insets of the card for positions 1 and 2.
    QMargins insets() const;
    // The colour the row is filled with: "#ededed" when selected, else fillColor.
    QColor effectiveFillColor() const;

    void paint(QPainter &painter, const QRectF &bounds) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A plain filled row with an optional solid separator 15 points in from each side.
class JRCellBackgroudView : public QWidget {
    Q_OBJECT
public:
    explicit JRCellBackgroudView(QWidget *parent = nullptr);
    JRCellBackgroudView(int style, int cellPosition, bool selected = false, QWidget *parent = nullptr);

    int style = 0;
    int type = 0; // stored for callers; the drawing does not use it
    bool selected = false;
    bool hasLine = false;

    void paint(QPainter &painter, const QRectF &bounds) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A card with a rounded left end and a dashed line across its lower part. Takes no touches.
class JROpenClassCellBackgroudView : public QWidget {
    Q_OBJECT
public:
    explicit JROpenClassCellBackgroudView(QWidget *parent = nullptr);
    JROpenClassCellBackgroudView(int style, int cellPosition, bool selected = false, QWidget *parent = nullptr);

    int style = 0;
    int type = 0;
    bool selected = false;

    void paint(QPainter &painter, const QRectF &bounds) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
