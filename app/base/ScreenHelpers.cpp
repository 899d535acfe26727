/*
 * Free helpers that turn screen sizes and densities into pixels, place and fill text fields, name
 * the platform and judge taps. They keep no state: sizes and dots per inch come from the caller,
 * and only platformVersionText() asks the system. Its Android and iOS texts carry the marks
 * getOS() searches for.
 */
#include "app/base/ScreenHelpers.h"

#include "app/base/Numbers.h"

#include <QGraphicsTextItem>
#include <QSysInfo>

#include <cmath>

namespace brisquel {

namespace {

constexpr double kBaselineDpi = 160;
constexpr double kSmallScreenInches = 3.7;

} // namespace

int stagePercentage(const QString &axis, double percentage, int fullScreenWidthPx, int stageHeightPx)
{
    // 33 % of 481 is 158.73 and gives 158.
    const double whole = axis == QLatin1String("x") ? fullScreenWidthPx : stageHeightPx;
    // Multiplying first keeps whole shares whole: 100 % of 481 is 481, not 480.99999.
    return int(std::trunc(whole * percentage / 100.0));
}

double dpToPixels(double sizeDp, double dpi)
{
    return sizeDp * (dpi / kBaselineDpi);
}

void verticalAlignTextField(QGraphicsTextItem *field, double fieldHeightPx)
{
    const double textHeight = field->boundingRect().height();
    // The move is relative, so a second call shifts the field again, and the text and font must be
    // set before the first. A text 25 high in a field of 60 moves by 17.5, rounded to 18; a text
    // taller than the field moves up.
    field->moveBy(0, roundHalfUp((fieldHeightPx - textHeight) / 2));
}

QString getOS(const QString &platformVersion)
{
    // The search is case-sensitive and the first match wins.
    if (platformVersion.contains(QLatin1String("IOS")))
        return QStringLiteral("IOS");
    if (platformVersion.contains(QLatin1String("QNX")))
        return QStringLiteral("BB");
    if (platformVersion.contains(QLatin1String("AND")))
        return QStringLiteral("ANDROID");
    return {};
}

QString platformVersionText()
{
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("android"))
        return QStringLiteral("AND ") + QSysInfo::productVersion();
    if (type == QLatin1String("ios"))
        return QStringLiteral("IOS ") + QSysInfo::productVersion();
    return QSysInfo::prettyProductName();
}

bool defaultTouchEnd(QPointF touchDown, QPointF now)
{
    // The limits form a square, not a circle: a drift of 5 on both axes still passes.
    return std::abs(now.x() - touchDown.x()) <= kTouchSlopPx && std::abs(now.y() - touchDown.y()) <= kTouchSlopPx;
}

void setBtnTitle(const QList<QGraphicsItem *> &statePictures, const QString &title)
{
    constexpr int kTitleFieldIndex = 2;
    for (QGraphicsItem *picture : statePictures) {
        if (!picture)
            continue;
        const QList<QGraphicsItem *> parts = picture->childItems();
        if (parts.size() <= kTitleFieldIndex)
            continue;
        // The cast gives null for a child of another kind, which then stays as it is.
        if (auto *field = qgraphicsitem_cast<QGraphicsTextItem *>(parts[kTitleFieldIndex]))
            field->setPlainText(title);
    }
}

QString stripspaces(const QString &text)
{
    QString stripped = text;
    stripped.remove(QLatin1Char(' '));
    return stripped;
}

double screenDiagonalInches(QSize fullScreenPx, double dpi)
{
    return std::hypot(fullScreenPx.width() / dpi, fullScreenPx.height() / dpi);
}

bool smallScreen(QSize fullScreenPx, double dpi)
{
    // The density is tested first because the diagonal divides by it. 320 x 480 at 160 dpi is 2 x
    // 3 inches, about 3.61 across, and counts as small.
    return dpi > 0 && screenDiagonalInches(fullScreenPx, dpi) < kSmallScreenInches;
}

} // namespace brisquel
