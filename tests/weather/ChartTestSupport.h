/*
 * Builds the surroundings that the chart tests share: a root over a real store, a host that counts
 * its toggles, forecast documents and a picture of an item. Strings from period() are joined by
 * document() and go through the same parser as a file read by fixture(), so a test can use either
 * source. The root gets its settings and a fixed clock before a test uses it. renderItem needs an
 * item that is already in the scene it is given.
 */
#pragma once

#include "app/utils/DefaultUtils.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "weather/Forecast.h"
#include "weather/SessionZoomHost.h"
#include "weather/SessionZoomView.h"

#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace brisquel::test {

/// A root on a real store in a temporary folder, Celsius, metric, times shown in track time.
struct ChartRoot {
    // Order matters: members are built from the top and destroyed from the bottom, so the folder
    // and the two objects that root points to are ready before root and outlive it.
    QTemporaryDir folder;
    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root{&stage, &dialogs};

    ChartRoot()
    {
        root.openStore(folder.path());
        root.saveLocalItem(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
        root.saveLocalItem(QStringLiteral("speedUnit"), StoreValue::text(QStringLiteral("k")));
        root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(QStringLiteral("t")));
        root.setClock(QDateTime(QDate(2015, 4, 10), QTime(9, 0)));
    }
};

/// The home panel's part a session forecast talks to.
struct ZoomHost : SessionZoomHost {
    SessionZoomView view;
    int toggles = 0;
    SessionZoomView *sessionZoom() override { return &view; }
    void toggleSessions() override { ++toggles; }
};

inline ForecastDocument fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/tests/weather/fixtures/")
               + name);
    // An unreadable file gives a default document, which the charts see as a forecast with no
    // periods.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ForecastDocument::parse(QString::fromUtf8(file.readAll()));
}

/// One period in the Yr form; `max` empty for no maxvalue.
inline QString period(const QString &from, const QString &to, const QString &rain,
                      const QString &max = {}, const QString &temperature = QStringLiteral("15"))
{
    const QString maxAttribute = max.isEmpty() ? QString() : QStringLiteral(" maxvalue=\"%1\"").arg(max);
    return QStringLiteral("<time from=\"%1\" to=\"%2\"><symbol name=\"Rain\"/>"
                          "<precipitation value=\"%3\"%4/><windDirection deg=\"90\"/>"
                          "<windSpeed mps=\"4.6\" name=\"Gentle breeze\"/>"
                          "<temperature unit=\"celsius\" value=\"%5\"/></time>")
        .arg(from, to, rain, maxAttribute, temperature);
}

inline ForecastDocument document(const QStringList &periods)
{
    return ForecastDocument::parse(
        QStringLiteral("<weatherdata><location><timezone utcoffsetMinutes=\"-300\"/></location>"
                       "<forecast><tabular>%1</tabular></forecast></weatherdata>")
            .arg(periods.join(QString())));
}

/// What an item and its children look like on screen, in its own coordinates from (0, 0).
inline QImage renderItem(QGraphicsScene &scene, QGraphicsItem *item, const QSizeF &size)
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // An undrawn pixel keeps alpha 0, so tests can tell empty space from drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Source and target have the same size, so one scene unit is one pixel and the item's corner
    // lands at (0, 0).
    scene.render(&painter, QRectF(QPointF(), size), QRectF(item->scenePos(), size));
    return image;
}

} // namespace brisquel::test
