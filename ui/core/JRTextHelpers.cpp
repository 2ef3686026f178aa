#include "ui/core/JRTextHelpers.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <limits>

std::unique_ptr<QTextDocument> JRAttributedString::toDocument(qreal width) const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setPlainText(text);
    QTextCursor cursor(doc.get());
    cursor.select(QTextCursor::Document);
    // LineDistanceHeight adds lineSpacing to each line's natural height.
    QTextBlockFormat block;
    // Extra space between lines, as a paragraph line spacing adds it.
    block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(block);
    // A negative width leaves the document's text width unset, so it does not wrap to a width.
    if (width >= 0)
        doc->setTextWidth(width);
    return doc;
}

std::optional<JRAttributedString> setAttributedString(const QString &text, const QFont &font, qreal lineSpace)
{
    // An empty text gives nothing, and getStringHight returns 0 for nothing.
    if (text.isEmpty())
        return std::nullopt;
    return JRAttributedString{text, font, lineSpace};
}

qreal getStringHight(const std::optional<JRAttributedString> &text, const QFont &font, qreal width)
{
    Q_UNUSED(font)
    if (!text || text->text.isEmpty() || width <= 0)
        return 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    bool firstLine = true;
    // Hard line breaks start new paragraphs; each is laid out on its own.
    const QStringList paragraphs = text->text.split(QLatin1Char('\n'));
    // Spacing goes between lines, counting across paragraph breaks, and never before the first
    // line: three lines of height 17 with spacing 4 give 17 * 3 + 4 * 2 = 59.
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, text->font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line is laid out at the full width, so the text wraps exactly where a document
            // of that width would wrap it.
            line.setLineWidth(width);
            if (!firstLine)
                height += text->lineSpacing;
            height += line.height();
            firstLine = false;
        }
        layout.endLayout();
    }
    return height;
}
