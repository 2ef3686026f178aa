#pragma once

#include <QLabel>

// A one-line label that ends a text too long for it with "…" instead of cutting
// through a glyph; text() stays whole and the tool tip shows it when shortened.
// The shortened text is worked out once per text, width and font, not on every
// paint: a label over moving content (a carousel caption) repaints each frame.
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
    void changeEvent(QEvent *event) override;

private:
    int availableWidth() const;
    // Recomputes the shown text and the tool tip when the text, width or font changed.
    void refresh();

    QString m_source;
    QString m_shown;
    int m_width = -1;
    bool m_fontChanged = true;
};
