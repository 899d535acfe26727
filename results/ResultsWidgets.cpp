/*
 * Draws and wires the small pieces that the results panels share: named texts, background,
 * progress bar, tappable band, table row band and the single-choice list. The free functions build
 * an item under the parent they are given, so the graphics scene's parent-child ownership frees it
 * along with the panel. TapBar turns mouse events into one callback: the press starts the tracker,
 * the release asks it for a verdict, and a lost mouse grab only clears the shading.
 */
#include "results/ResultsWidgets.h"

#include "app/base/Fonts.h"
#include "app/base/Panel.h"
#include "app/base/TextStyles.h"
#include "app/base/ShiftLoadbar.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "results/RaceHistoryRules.h"
#include "app/base/Describable.h"
#include "platform/TouchControl.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>

#include <memory>

namespace brisquel {

QGraphicsTextItem *namedText(const QString &value, const QFont &font, const QColor &colour, QGraphicsItem *parent,
                             const QString &name, qreal x, qreal y)
{
    QGraphicsTextItem *field = createTextItem(value, font, colour, parent);
    field->setObjectName(name);
    field->setPos(x, y);
    return field;
}

void paintPanelBackground(QPainter *painter, const QRectF &rect)
{
    QLinearGradient background(0, rect.top(), 0, rect.bottom());
    background.setColorAt(0, QColor(0x1c1c1c));
    background.setColorAt(1, QColor(0x121212));
    painter->fillRect(rect, background);
}

ShiftLoadbar *showLoadbar(QGraphicsItem *panel, int stageWidth, DownloadQueue *queue)
{
    // As a child of the panel the bar is placed in panel coordinates, so the panel's own x is
    // taken off to centre it on the stage: a panel at x 100 moves the bar 100 px back to the left.
    auto *bar = new ShiftLoadbar(panel);
    bar->setPos((stageWidth - kLoadbarWidthPx) / 2.0 - panel->pos().x(), 200);
    if (queue) {
        // The bar is the connection's context, so deleting it also ends the updates and the lambda
        // cannot reach a dead bar. The fraction is cut to whole tenths: 0.37 gives step 3.
        QObject::connect(queue, &DownloadQueue::progressChanged, bar,
                         [bar](double fraction) { bar->loadProgress(int(fraction * 10)); });
    }
    return bar;
}

TapBar::TapBar(const QString &name, const QRectF &rect, const TapLimits &limits, std::function<void()> tapped,
               QGraphicsItem *parent)
    : QGraphicsObject(parent), m_rect(rect), m_tap(limits), m_tapped(std::move(tapped))
{
    setObjectName(name);
    markTouchControl(this);
}

void TapBar::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QLinearGradient band(0, m_rect.top(), 0, m_rect.bottom());
    band.setColorAt(0, QColor(0, 153, 204, m_pressed ? 140 : 90));
    band.setColorAt(1, QColor(0, 153, 204, m_pressed ? 90 : 40));
    painter->fillRect(m_rect, band);
    painter->fillRect(QRectF(m_rect.left(), m_rect.bottom() - 2, m_rect.width(), 2), kHoloBlue);
}

void TapBar::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_tap.press(event->scenePos());
    m_pressed = true;
    update();
    // An accepted press makes the bar the mouse grabber; without that the release would not be
    // delivered here.
    event->accept();
}

void TapBar::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    // The shading is reset before the callback runs, so nothing of the bar is touched after
    // m_tapped() returns.
    m_pressed = false;
    update();
    if (m_tap.release(event->scenePos()))
        m_tapped();
    else
        qInfo() << "not a tap on" << objectName();
}

bool TapBar::sceneEvent(QEvent *event)
{
    if (event->type() == QEvent::UngrabMouse) { // a drag that became a scroll: no release
        m_pressed = false;
        update();
    }
    return QGraphicsObject::sceneEvent(event);
}

RowBand::RowBand(int index, QGraphicsItem *parent) : QGraphicsObject(parent), m_even(index % 2 == 0)
{
    setObjectName(QStringLiteral("row_%1").arg(index));
    describeItem(this, ControlRole::Row); // read by the texts it holds
}

void RowBand::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QLinearGradient band(0, 0, kWidthPx, 0);
    const QColor a(51, 181, 229, 46), b(255, 255, 255, 8);
    band.setColorAt(0, m_even ? a : b);
    band.setColorAt(1, m_even ? b : a);
    painter->fillRect(boundingRect(), band);
}

void chooseOne(NativeDialogs &dialogs, Panel &owner, const QString &title, const QStringList &entries, int current,
               std::function<void(int)> chosen)
{
    // Both callbacks share this value. It starts at `current`, so OK without a new mark reports
    // the entry already marked, or -1 when there was none; callers have to check for that.
    auto picked = std::make_shared<int>(current);
    const int id = dialogs.list(title, entries, {QStringLiteral("OK")}, false, [picked](int index) { *picked = index; },
                                owner.whileLive([picked, chosen = std::move(chosen)](int) { chosen(*picked); }),
                                current, true);
    owner.ownDialog(dialogs, id);
}

QGraphicsTextItem *classTitle(const QString &translatedClasses, const QString &classCode, qreal widthPx,
                              QGraphicsItem *parent)
{
    auto *title = new QGraphicsTextItem(parent);
    title->setObjectName(QStringLiteral("classButton_txt"));
    // Qt's default document margin of 4 px would shift the text inside the item.
    title->document()->setDocumentMargin(0);
    title->setFont(Fonts::light(20));
    title->setDefaultTextColor(Qt::white);
    title->setHtml(classButtonHtml(translatedClasses, classCode));
    setTextBlock(title, widthPx, Qt::AlignHCenter);
    if (parent)
        setAccessibleValue(parent, className(classCode)); // the bar's chosen class
    return title;
}

} // namespace brisquel
