#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QList>

namespace brisquel {

/// Number of lamps in the loading bar.
constexpr int kLoadbarLamps = 10;
/// Distance between lamp origins, and the bar's width, in pixels.
constexpr int kLoadbarLampSpacingPx = 26;
constexpr int kLoadbarWidthPx = kLoadbarLamps * kLoadbarLampSpacingPx;
/// Opacity of a lamp that is not lit.
constexpr double kLoadbarDimOpacity = 0.3;

/// The colour of lamp 1..10: the lamp's own Holo blue for 1-5, pure yellow for 6-8, pure red for 9-10.
QRgb loadbarLampColour(int lampNumber);
/// The opacity of lamp 1..10 at a progress of n lamps (n clamped to 0..10).
double loadbarLampOpacity(int lampNumber, int progress);

/// The ten-lamp loading bar of the panels, 260 pixels wide. A new bar shows every lamp dimmed.
class ShiftLoadbar : public QGraphicsObject {
    Q_OBJECT
public:
    explicit ShiftLoadbar(QGraphicsItem *parent = nullptr);

    /// Lights lamps 1..n and dims the others; n is clamped to 0..10.
    void loadProgress(int n);
    /// The opacity lamp 1..10 shows now.
    double lampOpacity(int lampNumber) const;

    QRectF boundingRect() const override;
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QList<QGraphicsItem *> m_lamps;
};

} // namespace brisquel
