// Renders the forecast components for a few fixture weekends into PNG files, one picture per
// weekend laid out like the home panel, for checking the charts by eye.
//
//   brisquel-chart-gallery <output folder>
#include "app/base/Fonts.h"
#include "app/utils/DefaultUtils.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/Stage.h"
#include "weather/Forecast.h"
#include "weather/SessionZoomHost.h"
#include "weather/SessionZoomView.h"
#include "weather/sessionForecast.h"
#include "weather/weekForecaster.h"

#ifdef BRISQUEL_WITH_ART
#include "dataserver/art/Art.h"
#endif
#ifdef BRISQUEL_WITH_DATASERVER
#include "dataserver/ForecastDocument.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

using namespace brisquel;

namespace {

// Minutes east of UTC, so 14:00 at the track is 19:00 UTC. The sessions, the week strip and the
// generated documents share this one value.
constexpr int kRaceOffsetMinutes = -300;
constexpr double kSessionsTop = 44;
constexpr double kPictureHeight = 800;

// One column of the picture. The name is the text handed to the translation, start is the time at
// the track, and a length of 0.75 means 45 minutes.
struct Session {
    const char *name;
    QDateTime start;
    double lengthHours;
};

struct Weekend {
    QString picture;     ///< file name without ".png"
    QString title;
    ForecastDocument hour;
    ForecastDocument day;
    int dayShift;        ///< days the sessions are moved from the 10-12 April weekend
    int zoomed;          ///< which session fills the enlarged view
};

// The day must exist in April, since day 31 would give an invalid time. Shifted weekends therefore
// go through addDays, which can cross into another month.
QDateTime april(int day, int hour, int minute)
{
    return QDateTime(QDate(2015, 4, day), QTime(hour, minute));
}

// A file that cannot be opened gives a document without periods and no message, so a missing
// fixture does not stop the run.
ForecastDocument load(const QString &file)
{
    QFile f(QStringLiteral(BRISQUEL_FIXTURE_DIR "/") + file);
    return f.open(QIODevice::ReadOnly) ? ForecastDocument::parse(QString::fromUtf8(f.readAll()))
                                       : ForecastDocument{};
}

// The documents argument is a name stem: "freezing" loads freezing-hour.xml and freezing-day.xml.
// It is separate from the picture name because one pair of fixtures can serve several pictures.
Weekend fixtureWeekend(const QString &picture, const QString &title, const QString &documents,
                       int dayShift, int zoomed)
{
    return {picture, title, load(documents + QStringLiteral("-hour.xml")),
            load(documents + QStringLiteral("-day.xml")), dayShift, zoomed};
}

#ifdef BRISQUEL_WITH_DATASERVER
/// The documents the stand-in server generates for Austin, asked on Thursday 9 April at noon.
Weekend standInServerWeekend()
{
    dataserver::ForecastPlace austin;
    austin.placePath = QStringLiteral("place/United_States/Texas/Austin/");
    austin.name = QStringLiteral("Austin");
    austin.country = QStringLiteral("United States");
    austin.latitudeDeg = 30.1328;
    austin.longitudeDeg = -97.6411;
    austin.offsetMinutes = kRaceOffsetMinutes;
    // Noon at an offset of -300 minutes is five hours later in UTC, hence 17:00.
    const QDateTime asked(QDate(2015, 4, 9), QTime(17, 0), Qt::UTC);
    // Both documents are made for the same place and moment, so the hourly and daily forecasts
    // describe one request.
    const auto document = [&](dataserver::ForecastKind kind) {
        return ForecastDocument::parse(
            QString::fromUtf8(dataserver::forecastDocument(austin, kind, asked)));
    };
    return {QStringLiteral("stand-in-server"), QStringLiteral("Stand-in server forecast"),
            document(dataserver::ForecastKind::Hour), document(dataserver::ForecastKind::Day), 0,
            0};
}
#endif

/// The enlarged view, shown below the three forecasts instead of in their place.
struct GalleryZoomHost : SessionZoomHost {
    // Null until drawWeekend creates the view. The scene owns it, and this is only a pointer to
    // it.
    SessionZoomView *view = nullptr;
    SessionZoomView *sessionZoom() override { return view; }
    void toggleSessions() override {}
};

// Hands the session its image directly instead of waiting for a download. The art is looked up by
// the file name in the session's own address, without folder and extension: Partlycloudy.png gives
// Partlycloudy. A build without the art leaves the session as it is.
void showIcon(sessionForecast *session)
{
#ifdef BRISQUEL_WITH_ART
    const QString name = QFileInfo(session->weatherImageAddress().path()).completeBaseName();
    session->showWeatherImage(QImage::fromData(dataserver::weatherIconPng(name)));
#else
    Q_UNUSED(session);
#endif
}

// The rectangle carries y in its geometry while the item stays at the origin, so the child label
// is placed in scene coordinates too. The font is set before the label is measured for centring:
// in a band of height 36 at y 0, a label 20 high lands at y 8.
QGraphicsItem *band(QGraphicsScene &scene, const QString &text, double y, double height,
                    QColor colour, const QFont &font)
{
    auto *rect = scene.addRect(0, y, 480, height, Qt::NoPen, colour);
    auto *label = new QGraphicsSimpleTextItem(text, rect);
    label->setFont(font);
    label->setBrush(QColor(0xEEEEEE));
    label->setPos(12, y + (height - label->boundingRect().height()) / 2);
    return rect;
}

QImage render(QGraphicsScene &scene)
{
    QImage image(480, int(kPictureHeight), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background is filled before painting.
    image.fill(QColor(0x111111));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Equal source and target rectangles keep one scene unit to one pixel. Without them the
    // scene's own bounds would be scaled to fit, and the pictures would differ in scale.
    scene.render(&painter, QRectF(0, 0, 480, kPictureHeight), QRectF(0, 0, 480, kPictureHeight));
    return image;
}

// Builds a new scene from top to bottom and returns it as an image. The scene owns the items added
// to it and deletes them on return, so nothing carries over to the next weekend through them.
QImage drawWeekend(DefaultUtils &root, const Weekend &weekend)
{
    const ForecastDocument &hour = weekend.hour;
    const ForecastDocument &day = weekend.day;
    // The shift moves all three sessions together: 14 puts them on 24 to 26 April, and -9 on 1 to
    // 3 April, before the clock that main sets.
    const QList<Session> sessions{
        {"Practice", april(10, 14, 5).addDays(weekend.dayShift), 0.75},
        {"Qualification", april(11, 14, 10).addDays(weekend.dayShift), 0.25},
        {"Race", april(12, 14, 0).addDays(weekend.dayShift), 0.75},
    };

    QGraphicsScene scene;
    band(scene, weekend.title, 0, 36, QColor(0x333333), Fonts::mediumItalic(18));
    GalleryZoomHost host;
    QList<sessionForecast *> forecasts;
    for (int i = 0; i < sessions.size(); ++i) {
        auto *forecast = new sessionForecast(root, host, hour, day, sessions[i].start,
                                             sessions[i].lengthHours, root._(sessions[i].name),
                                             kRaceOffsetMinutes);
        // Three columns share 478 units, so they start at 1, about 159.3 and about 318.7. Only the
        // first is nudged off the left edge.
        forecast->setPos(i == 0 ? 1 : i * 478.0 / 3, kSessionsTop);
        scene.addItem(forecast);
        showIcon(forecast);
        forecasts << forecast;
    }
    // This gives 277, and the week strip then starts at 315, below the 28 high band and a gap of
    // 10.
    const double titleY = kSessionsTop + 233;
    band(scene, root._(QStringLiteral("10 day forecast for ")) + QStringLiteral("Circuit of the Americas"),
         titleY, 28, QColor(0x222222), Fonts::light(15));
    auto *week = new weekForecaster(root, QStringLiteral("480"), day, kRaceOffsetMinutes);
    week->setPos(0, titleY + 28 + 5 + 5);
    scene.addItem(week);

    // The sessions reach the view through host, so it has to be set before openZoom is called. Its
    // bottom edge lies 6 above the picture's.
    host.view = new SessionZoomView;
    host.view->setPos(2, kPictureHeight - SessionZoomView::kHeight - 6);
    scene.addItem(host.view);
    sessionForecast *zoomed = forecasts[weekend.zoomed];
    // A session that takes no taps has nothing to enlarge, so the view is hidden rather than drawn
    // without content.
    if (zoomed->acceptsTaps())
        zoomed->openZoom();
    else
        host.view->hide();
    return render(scene);
}

} // namespace

int main(int argc, char **argv)
{
    if (helpAsked(argc, argv))
        return printUsage("Usage: brisquel-chart-gallery <output folder>\nDraws the forecast components of a "
                          "few fixture weekends into PNG files in the folder.");
    // Qt reads this variable while QApplication is constructed, so it must be set earlier. The
    // offscreen platform needs no display, and a value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // Checked after QApplication, which removes the options Qt itself understands from argc and
    // argv.
    if (argc != 2) {
        err << "usage: brisquel-chart-gallery <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }

    // Declared before root so that it is destroyed after it. The folder holding the store is
    // deleted at the end of the run.
    QTemporaryDir store;
    Stage stage{DeviceFacts{}};
    NativeDialogs dialogs;
    DefaultUtils root(&stage, &dialogs);
    root.openStore(store.path());
    root.saveLocalItem(QStringLiteral("degreeUnit"), StoreValue::text(QStringLiteral("c")));
    root.saveLocalItem(QStringLiteral("speedUnit"), StoreValue::text(QStringLiteral("k")));
    root.saveLocalItem(QStringLiteral("timeZone"), StoreValue::text(QStringLiteral("t")));
    // A fixed clock, five hours before the unshifted practice, keeps the pictures independent of
    // the day the tool runs.
    root.setClock(april(10, 9, 0));

    // The last number picks the enlarged session: 0 practice, 1 qualification, 2 race. The number
    // before it is the shift in days.
    QList<Weekend> weekends{
        fixtureWeekend(QStringLiteral("rainy-weekend"), QStringLiteral("Rainy weekend"),
                       QStringLiteral("rainy-weekend"), 0, 0),
        fixtureWeekend(QStringLiteral("dry-weekend"), QStringLiteral("Dry weekend"),
                       QStringLiteral("dry-weekend"), 0, 2),
        fixtureWeekend(QStringLiteral("freezing"), QStringLiteral("Freezing temperatures"),
                       QStringLiteral("freezing"), 0, 1),
        fixtureWeekend(QStringLiteral("session-beyond"), QStringLiteral("Sessions beyond the forecast"),
                       QStringLiteral("rainy-weekend"), 14, 0),
        fixtureWeekend(QStringLiteral("session-passed"), QStringLiteral("Sessions that have passed"),
                       QStringLiteral("rainy-weekend"), -9, 0),
    };
#ifdef BRISQUEL_WITH_DATASERVER
    weekends.append(standInServerWeekend());
#endif
    for (const Weekend &weekend : weekends) {
        const QString file = out.filePath(weekend.picture + QStringLiteral(".png"));
        // The first failed write ends the run, and pictures already saved stay in the folder.
        if (!drawWeekend(root, weekend).save(file)) {
            err << "cannot write " << file << "\n";
            return 1;
        }
        QTextStream(stdout) << file << "\n";
    }
    return 0;
}
