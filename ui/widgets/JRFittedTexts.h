#pragma once

#include <QCache>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextLayout>


class QPainter;
class QRectF;

namespace jr {

// Texts of list cells fitted to their frames and laid out once: every step of a scroll
// paints the same rows again, and fitting a text (cutting it to its frame with "…") and
// breaking it into lines cost more than drawing its lines. Kept per text, font, frame
// size and the way it is fitted, for the texts drawn last; a row whose text, font or
// width changes finds no layout of the old one.
class FittedTexts {
public:
    // Elided on one line, or wrapped into the lines the frame holds (or `maxLines` of
    // them), the last ending in "…" when the text runs longer.
    enum class Fit { OneLine, Wrapped };

    // Keeps the layouts of the `count` texts drawn last.
    explicit FittedTexts(int count);

    // Draws `text` in `frame` as QPainter::drawText(frame, flags, ...) would draw it once
    // fitted, with the painter's font, but for a word too long for a line, which breaks
    // anywhere. Wrapped lines stand `lineSpacing` points further apart than drawText's.
    void draw(QPainter *p, const QRectF &frame, int flags, const QString &text, Fit fit, int maxLines = 0,
              qreal lineSpacing = 0);
    // How wide `text` is drawn so (its widest line), with the painter's font.
    qreal width(QPainter *p, const QSizeF &frame, int flags, const QString &text, Fit fit = Fit::OneLine);
    void clear() { m_texts.clear(); }

private:
    struct Key {
        QString text;
        QFont font;
        QSizeF size;
        int flags = 0;
        Fit fit = Fit::OneLine;
        int maxLines = 0;
        qreal spacing = 0;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.size.width(), key.size.height(), key.flags, int(key.fit),
                              key.maxLines, key.spacing);
        }
    };
    // A text fitted to its frame and laid out for it.
    struct Fitted {
        QString shown;
        QTextLayout layout;
        bool laidOut = false; // else drawn by drawText
        qreal width = 0, height = 0, top = 0;
    };
    static Key keyOf(QPainter *p, const QSizeF &frame, int flags, const QString &text, Fit fit, int maxLines,
                     qreal lineSpacing);
    Fitted *fitted(const Key &key, bool leftToRight);
    static QString wrappedToFit(const Key &key, qreal width, QTextLayout &measure);

    QCache<Key, Fitted> m_texts;
};

} // namespace jr
