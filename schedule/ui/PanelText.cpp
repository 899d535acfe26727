#include "schedule/ui/PanelText.h"

#include "app/base/TextStyles.h"
#include "schedule/ui/PanelRules.h"

#include <QFontMetricsF>
#include <QGraphicsTextItem>

namespace brisquel {

qreal textWidthPx(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QGraphicsTextItem *fittedText(const QString &text, QFont font, int startPx, qreal maxWidthPx,
                              const QColor &colour, QGraphicsItem *parent)
{
    font.setPixelSize(startPx);
    auto *field = createTextItem(text, font, colour, parent);
    shrinkTextToFit(field, maxWidthPx);
    return field;
}

void shrinkTextToFit(QGraphicsTextItem *field, qreal maxWidthPx)
{
    QFont font = field->font();
    const QString text = field->toPlainText();
    const int start = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
    font.setPixelSize(shrinkToFit(start, maxWidthPx, [&](int size) {
        QFont sized = font;
        sized.setPixelSize(size);
        return textWidthPx(text, sized);
    }));
    field->setFont(font);
}

QGraphicsObject *findNamedItem(const QGraphicsItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    const auto children = root->childItems();
    for (QGraphicsItem *child : children) {
        QGraphicsObject *object = child->toGraphicsObject();
        if (object && object->objectName() == name)
            return object;
        if (QGraphicsObject *found = findNamedItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace brisquel
