#pragma once

#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

class QGraphicsItem;
class QGraphicsTextItem;

namespace brisquel {

/// A share of the screen in whole pixels (cut toward zero): of the full-screen width for axis
/// "x", of the stage height for any other axis.
int stagePercentage(const QString &axis, double percentage, int fullScreenWidthPx, int stageHeightPx);

/// Density-independent units to pixels: size x dpi / 160.
double dpToPixels(double sizeDp, double dpi);

/// Moves a text field down by the rounded half of (field height - height of its text), so its
/// text sits in the middle of a box `fieldHeightPx` high that starts at the field's y.
void verticalAlignTextField(QGraphicsTextItem *field, double fieldHeightPx);

/// The platform code of a platform version text: "IOS", "BB" (QNX), "ANDROID" or empty.
QString getOS(const QString &platformVersion);
/// This device's platform version text in the form getOS() reads ("AND 13", "IOS 17", ...).
QString platformVersionText();

/// Pixels the pointer may wander from its touch-down in either direction and still count as a tap.
constexpr double kTouchSlopPx = 5;
/// True when `now` is at most 5 pixels from `touchDown` horizontally and vertically.
bool defaultTouchEnd(QPointF touchDown, QPointF now);

/// Writes a title into each state picture of a menu button (up, down, over): the picture's
/// third child, when that is a text item.
void setBtnTitle(const QList<QGraphicsItem *> &statePictures, const QString &title);

/// The text with every blank (U+0020) removed.
QString stripspaces(const QString &text);

/// The screen's diagonal in inches from its full-screen size in pixels and its dots per inch.
double screenDiagonalInches(QSize fullScreenPx, double dpi);
/// True when the diagonal is below 3.7 inches. An unknown density (dpi <= 0) is not small.
bool smallScreen(QSize fullScreenPx, double dpi);

} // namespace brisquel
