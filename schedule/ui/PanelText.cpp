/*
 * Measures single-line texts and finds the font size at which they fit a pixel width, for fields
 * about to be created and for existing ones, and looks up graphics objects by name. Both fitting
 * paths go through fittedFont(), which leaves the size search to shrinkToFit() and supplies only
 * the width measurement.
 */
#include "schedule/ui/PanelText.h"

#include "app/base/ItemNames.h"
#include "app/base/TextStyles.h"
#include "schedule/ui/PanelRules.h"

#include <QFontMetricsF>
#include <QGraphicsTextItem>

namespace brisquel {

qreal textWidthPx(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont fittedFont(const QString &text, QFont font, int startPx, qreal maxWidthPx)
{
    font.setPixelSize(shrinkToFit(startPx, maxWidthPx, [&](int size) {
        QFont sized = font;
        sized.setPixelSize(size);
        return textWidthPx(text, sized);
    }));
    return font;
}

QGraphicsTextItem *fittedText(const QString &text, QFont font, int startPx, qreal maxWidthPx,
                              const QColor &colour, QGraphicsItem *parent)
{
    // Sized before the item exists, so that its text is laid out once, at the final size.
    return createTextItem(text, fittedFont(text, font, startPx, maxWidthPx), colour, parent);
}

void shrinkTextToFit(QGraphicsTextItem *field, qreal maxWidthPx)
{
    const QFont font = field->font();
    // A font set in points reports a pixel size of -1; its rounded point size then serves as the
    // starting pixel size.
    const int start = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
    field->setFont(fittedFont(field->toPlainText(), font, start, maxWidthPx));
}

QGraphicsObject *findNamedItem(const QGraphicsItem *root, const QString &name)
{
    QGraphicsItem *found = findItem(root, [&name](const QGraphicsItem *item) {
        // toGraphicsObject() is null for plain items, so it is tested before the name is read.
        return item->toGraphicsObject() && item->toGraphicsObject()->objectName() == name;
    });
    return found ? found->toGraphicsObject() : nullptr;
}

} // namespace brisquel
