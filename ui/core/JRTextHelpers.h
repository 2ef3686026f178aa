#pragma once

#include <QFont>
#include <QString>
#include <memory>
#include <optional>

class QTextDocument;

// Text with one font and a line spacing over all of it.
struct JRAttributedString {
    QString text;
    QFont font;
    qreal lineSpacing = 0;

    // A document that renders the text the same way (no margins); width < 0 leaves it unwrapped.
    std::unique_ptr<QTextDocument> toDocument(qreal width = -1) const;
};

// Nothing for an empty text.
std::optional<JRAttributedString> setAttributedString(const QString &text, const QFont &font, qreal lineSpace);

// Height the text needs at width (wrapping at words, or anywhere for CJK runs); 0 for
// no text or a width <= 0. The text's own font is measured; font is kept for
// symmetry with callers that pass it.
qreal getStringHight(const std::optional<JRAttributedString> &text, const QFont &font, qreal width);
