/*
 * Builds text items, documents and plain labels from a font, a colour and layout settings.
 * createTextItem and the preset functions fill a TextStyle; TextStyle::create then has
 * TextStyle::document prepare the whole document before handing it to a new item. Simple labels
 * skip documents and take font, brush and text directly. The helpers that change an existing
 * document read its text option, alter one setting and write it back, so wrap mode and alignment
 * set by different calls survive each other.
 */
#include "app/base/TextStyles.h"

#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"

#include <QBrush>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QUrl>

namespace brisquel {

namespace {

// The original letter spacing of -10 was in twentieths of a point; a pixel and a half keeps
// digits close without touching.
constexpr double kNarrowLetterSpacingPx = -1.5;
constexpr double kPrecipLineSpacingPx = -5;

/// A document that loads none of the resources its text names.
class InertDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // QTextDocument asks here for images and style sheets its markup names; the empty answer means
    // no file is opened for them.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

void setLineSpacing(QTextDocument *doc, double spacingPx)
{
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    // The height comes from the document's default font, so that font must be set first. A face 16
    // px high with a spacing of -5 gives fixed lines of 11 px, whatever sizes the markup itself
    // uses.
    const double lineHeight = QFontMetricsF(doc->defaultFont()).height();
    format.setLineHeight(lineHeight + spacingPx, QTextBlockFormat::FixedHeight);
    // Merging changes only the line height, and only in blocks that exist now: text set afterwards
    // would not have it.
    cursor.mergeBlockFormat(format);
}

} // namespace

void setTextBlock(QGraphicsTextItem *item, double widthPx, Qt::Alignment alignment)
{
    item->setTextWidth(widthPx);
    QTextOption option = item->document()->defaultTextOption();
    option.setAlignment(alignment);
    item->document()->setDefaultTextOption(option);
}

QString boundedItemText(const QString &text)
{
    if (text.size() <= kMaxItemTextChars)
        return text;
    // Index 1999 holds the last character that would be kept. If it is the first half of a pair,
    // its partner at 2000 falls away, so the cut moves back to 1999 characters.
    const bool splitsPair = text.at(kMaxItemTextChars - 1).isHighSurrogate();
    return text.left(kMaxItemTextChars - (splitsPair ? 1 : 0));
}

void breakLongWords(QTextDocument *document)
{
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
}

QGraphicsTextItem *createTextItem(const QString &text, const QFont &font, const QColor &color,
                                  QGraphicsItem *parent)
{
    TextStyle style;
    style.font = font;
    style.color = color;
    return style.create(text, parent);
}

void setSimpleText(QGraphicsSimpleTextItem *item, const QString &name, const QString &text, const QFont &font,
                   const QColor &color)
{
    setItemName(item, name);
    item->setFont(font);
    item->setBrush(color);
    item->setText(text);
}

QGraphicsSimpleTextItem *createSimpleText(const QString &name, const QString &text, const QFont &font,
                                          const QColor &color, QGraphicsItem *parent)
{
    auto *item = new QGraphicsSimpleTextItem(parent);
    setSimpleText(item, name, text, font, color);
    return item;
}

QTextDocument *TextStyle::document(const QString &text, QObject *parent) const
{
    auto *doc = new InertDocument(parent);
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    if (alignment != Qt::AlignLeft) {
        QTextOption option = doc->defaultTextOption();
        option.setAlignment(alignment);
        doc->setDefaultTextOption(option);
    }
    if (breakAnywhere)
        breakLongWords(doc);
    if (wrapWidthPx >= 0)
        doc->setTextWidth(wrapWidthPx);
    if (markup) {
        // The style sheet is applied while the HTML is parsed, so it has to be in place before
        // setHtml; setting it later leaves existing links unchanged.
        doc->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(linkColor.name()));
        doc->setHtml(text);
    } else {
        doc->setPlainText(text);
    }
    if (lineSpacingPx != 0)
        setLineSpacing(doc, lineSpacingPx);
    return doc;
}

QGraphicsTextItem *TextStyle::create(const QString &text, QGraphicsItem *parent) const
{
    auto *item = new QGraphicsTextItem(parent);
    // The item is the document's parent, so the two are deleted together. The colour goes on the
    // item because document() does not apply it: a caller using document() alone must colour the
    // text itself.
    item->setDocument(document(text, item));
    item->setDefaultTextColor(color);
    return item;
}

TextStyle precipFormat()
{
    TextStyle style;
    style.font = Fonts::light(11);
    style.color = Qt::white;
    style.alignment = Qt::AlignHCenter;
    style.lineSpacingPx = kPrecipLineSpacingPx;
    return style;
}

TextStyle italicText(int pixelSize)
{
    TextStyle style;
    style.font = Fonts::lightItalic(pixelSize);
    return style;
}

TextStyle narrowFormat(int pixelSize)
{
    TextStyle style;
    style.font = Fonts::light(pixelSize);
    // Absolute spacing is added in pixels after each character and does not grow with pixelSize,
    // so small sizes look tighter than large ones.
    style.font.setLetterSpacing(QFont::AbsoluteSpacing, kNarrowLetterSpacingPx);
    return style;
}

} // namespace brisquel
