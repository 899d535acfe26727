/*
 * Builds and paints an opaque full-stage layer: a vertical dark gradient, a title, a thin bar on a
 * faint track, and centred text beneath. The constructor lays the children out once from the stage
 * size, working downwards from the measured title. After that setProgress only rescales the bar
 * and setText only replaces the words, so neither moves anything.
 */
#include "app/LoadingScreen.h"

#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/TextStyles.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QTextDocument>

#include <algorithm>

namespace brisquel {

namespace {
// Shared by track and bar, so that at scale 1 the bar covers its track exactly.
constexpr qreal kBarWidth = 300;
constexpr qreal kBarHeight = 4;
}

LoadingScreen::LoadingScreen(int stageWidth, int stageHeight, QGraphicsItem *parent)
    : QGraphicsObject(parent), m_size(stageWidth, stageHeight)
{
    setObjectName(QStringLiteral("loading_mc"));
    setAcceptedMouseButtons(Qt::AllButtons); // nothing beneath reacts while it covers the screen

    // The face before the text: a text set first would be laid out in the system's default font.
    auto *title = new QGraphicsTextItem(this);
    title->setObjectName(QStringLiteral("loadingTitle_txt"));
    title->setFont(Fonts::thin(52));
    title->setPlainText(QStringLiteral("Brisquel"));
    title->setDefaultTextColor(Qt::white);
    title->setPos((stageWidth - title->boundingRect().width()) / 2, stageHeight * 0.36);

    // Measured after font and text are set, so a taller title pushes the bar and the text below it
    // down together.
    const qreal barY = title->pos().y() + title->boundingRect().height() + 24;
    auto *track = new QGraphicsRectItem(0, 0, kBarWidth, kBarHeight, this);
    track->setPos((stageWidth - kBarWidth) / 2, barY);
    track->setPen(Qt::NoPen);
    track->setBrush(QColor(255, 255, 255, 30));

    m_bar = new QGraphicsRectItem(0, 0, kBarWidth, kBarHeight, this);
    setItemName(m_bar, QStringLiteral("loadBar"));
    m_bar->setPos(track->pos());
    m_bar->setPen(Qt::NoPen);
    m_bar->setBrush(kHoloBlue);
    m_bar->setTransformOriginPoint(0, 0);
    // Needs m_bar to exist already. Without this call the bar would start at its full width.
    setProgress(0);

    m_text = new QGraphicsTextItem(this);
    m_text->setObjectName(QStringLiteral("loading_txt"));
    m_text->setFont(Fonts::light(16));
    m_text->setDefaultTextColor(QColor(0xcccccc));
    // Centring needs a fixed width to centre in; with the x position of 20 this leaves a margin of
    // 20 on both sides.
    m_text->setTextWidth(stageWidth - 40);
    m_text->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    m_text->setPos(20, barY + 20);
}

void LoadingScreen::setProgress(double fraction)
{
    // A fraction of 0.25 draws 75 of the 300 units and 1.4 is held at 1. The origin at the left
    // edge keeps that end in place.
    m_progress = std::clamp(fraction, 0.0, 1.0);
    m_bar->setTransform(QTransform::fromScale(m_progress, 1));
}

void LoadingScreen::setText(const QString &text)
{
    m_text->setPlainText(text);
}

QString LoadingScreen::text() const
{
    return m_text->toPlainText();
}

QRectF LoadingScreen::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void LoadingScreen::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    QLinearGradient background(0, 0, 0, m_size.height());
    background.setColorAt(0, QColor(0x1e1e1e));
    background.setColorAt(1, QColor(0x111111));
    painter->fillRect(boundingRect(), background);
}

} // namespace brisquel
