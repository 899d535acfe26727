#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QGraphicsItem;
class QGraphicsSimpleTextItem;
class QGraphicsTextItem;
class QObject;
class QTextDocument;

namespace brisquel {

/// Holo Dark's accent: the blue of selections, underlines, bars and highlighted texts.
inline const QColor kHoloBlue{0x33B5E5};

/// A text format shared by several screens: face, size, colour, alignment and spacing.
struct TextStyle {
    QFont font;
    QColor color = Qt::white;
    Qt::Alignment alignment = Qt::AlignLeft;
    /// Extra room between lines in pixels (negative tightens); 0 keeps the face's own spacing.
    double lineSpacingPx = 0;
    /// The width its lines wrap at in pixels; negative: no wrapping.
    double wrapWidthPx = -1;
    /// Whether a word too long for the width may break anywhere.
    bool breakAnywhere = false;
    /// Whether the text is markup (bold, links, ...) rather than plain text. Markup from outside
    /// is shown as it is but never read a file for: the images and other resources it names are
    /// not loaded.
    bool markup = false;
    /// The colour of the links in markup.
    QColor linkColor = kHoloBlue;

    /// A new single-line text item with this look, its size fitted to its content.
    QGraphicsTextItem *create(const QString &text, QGraphicsItem *parent = nullptr) const;
    /// A document holding `text` in this look. It is set up whole before an item shows it: each
    /// change to a document that an item shows lays its text out again.
    QTextDocument *document(const QString &text, QObject *parent) const;
};

/// The labels under the rain bars: 11 px light, white, centred, lines 5 px tighter.
TextStyle precipFormat();
/// Light italic at the size each user sets (default 16 px).
TextStyle italicText(int pixelSize = 16);
/// Tightly spaced light text for round numbers and season years.
TextStyle narrowFormat(int pixelSize = 16);

/// A text item sized to its content (no document margin), in the given face and colour.
QGraphicsTextItem *createTextItem(const QString &text, const QFont &font, const QColor &color,
                                  QGraphicsItem *parent = nullptr);

/// Gives a single-line label its item name (which automation finds), look and text: the font
/// before the text, so that the line is laid out once.
void setSimpleText(QGraphicsSimpleTextItem *item, const QString &name, const QString &text, const QFont &font,
                   const QColor &color);
/// A new single-line label: far lighter than a text item, which carries a whole document.
QGraphicsSimpleTextItem *createSimpleText(const QString &name, const QString &text, const QFont &font,
                                          const QColor &color, QGraphicsItem *parent = nullptr);

/// Gives a text item a fixed width with its lines aligned inside it (centred, right, ...).
void setTextBlock(QGraphicsTextItem *item, double widthPx, Qt::Alignment alignment);

/// Most characters one text item lays out: a message or headline from outside is cut here, so
/// that no single text costs more than a frame to lay out.
constexpr int kMaxItemTextChars = 2000;
/// The first kMaxItemTextChars characters of `text`; a surrogate pair is never split.
QString boundedItemText(const QString &text);
/// Lets the document break a line anywhere inside a word too long for its width.
void breakLongWords(QTextDocument *document);

} // namespace brisquel
