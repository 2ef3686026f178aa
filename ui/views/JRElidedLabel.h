#pragma once

#include <QLabel>

// A one-line label that ends a text too long for it with "…" instead of cutting
// through a glyph; text() stays whole and the tool tip shows it when shortened.
class JRElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit JRElidedLabel(QWidget *parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
};
