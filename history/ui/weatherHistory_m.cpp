/*
 * Shows the weather history panel and reloads it whenever another circuit or session is chosen.
 * The first placement on a scene starts load(), which queues the circuit list and the weather
 * rows; when the queue completes, show() builds the content from both and emits HistoryReady().
 * The selection dialogs only change m_track or m_session and then go through load() again.
 * Everything shown hangs below m_content, so one delete clears it, and each section takes a top
 * position and returns where the next one starts.
 */
#include "history/ui/weatherHistory_m.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/TextStyles.h"
#include "app/base/Tiles.h"
#include "history/lineChart.h"
#include "history/pieChart.h"
#include "app/base/Describable.h"
#include "history/ui/WeatherHistoryRules.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "results/ResultsWidgets.h"

#include <QDebug>
#include <QGraphicsItemGroup>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <memory>

namespace brisquel {

namespace {

constexpr qreal kBarHeightPx = 34;
constexpr qreal kBarWidthPx = 232;
constexpr qreal kLabelsY = 38;
constexpr qreal kSectionsY = 66;
constexpr qreal kTitleBarHeightPx = 28;
constexpr qreal kLineAreaPx = 155;
constexpr qreal kPieAreaPx = 230;
constexpr qreal kUnavailableY = 140;
const QColor kLabelGrey(0xcccccc);
/// Released within 300 ms of the touch, at most 30 px up or down.
constexpr TapLimits kBarTap{300, std::numeric_limits<qreal>::infinity(), 30};

const QString kTracksItem = QStringLiteral("trackList");
const QString kWeatherItem = QStringLiteral("weatherHistory");

/// A holder of the shown parts; empty bounds of its own.
class Holder : public QGraphicsObject {
public:
    explicit Holder(QGraphicsItem *parent) : QGraphicsObject(parent) {}
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
};

/// A chart's background area: a faint gradient, 474 wide.
class ChartArea : public QGraphicsObject {
public:
    // The height is fixed for the life of the area, so boundingRect() and the gradient stay in
    // step.
    ChartArea(qreal height, QGraphicsItem *parent) : QGraphicsObject(parent), m_height(height) {}
    QRectF boundingRect() const override { return {0, 0, weatherHistory_m::kWidthPx, m_height}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QLinearGradient area(0, 0, 0, m_height);
        area.setColorAt(0, QColor(255, 255, 255, 14));
        area.setColorAt(1, QColor(255, 255, 255, 4));
        painter->fillRect(boundingRect(), area);
    }

private:
    qreal m_height;
};

/// Shows a finished chart as tiles in its place and lets the chart go; the tiles tell a screen
/// reader what the chart drew.
void showTiled(QGraphicsItem *chart, QGraphicsItem *parent, const QPointF &pos, const QString &title,
               const QString &description)
{
    // The tiles get no position of their own here, so the chart has to be in place before it is
    // split.
    chart->setPos(pos);
    QGraphicsItemGroup *tiles = splitBitmapToMC(chart);
    tiles->setParentItem(parent);
    tiles->setData(0, QStringLiteral("chartTiles"));
    describeItem(tiles, ControlRole::Chart, title, description);
    // Takes ownership: callers pass a chart without a parent and must not use the pointer after
    // this call.
    delete chart;
}

} // namespace

// Stores the session as its label, which load() turns back into a list; an unknown list therefore
// becomes Race. `root` and `dialogs` are kept by reference and must outlive the panel. Nothing is
// requested until the panel is on a scene.
weatherHistory_m::weatherHistory_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &track,
                                   const QString &sessionList, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_dialogs(dialogs), m_stageWidth(stageWidth), m_track(track),
      m_session(weatherSessionLabel(sessionList))
{
    setObjectName(QStringLiteral("weatherHistory_m"));
}

weatherHistory_m::~weatherHistory_m() = default;

QVariant weatherHistory_m::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is also reported when the panel leaves a scene, hence the test of scene().
    // m_started limits the automatic load to the first scene; moving to another one does not
    // repeat it.
    if (change == ItemSceneHasChanged && scene() && !m_started) {
        m_started = true;
        load();
    }
    return Panel::itemChange(change, value);
}

void weatherHistory_m::load()
{
    // boundingRect() depends on m_height, so the scene must be told before the height is reset.
    prepareGeometryChange();
    delete m_content;
    // The pointer is cleared because the content stays away until show() builds it anew.
    m_content = nullptr;
    delete m_loadbar;
    m_height = 0;
    // The queue is made once and reused. Connecting again on every load would run show() several
    // times per completion.
    if (!m_queue) {
        m_queue = new DownloadQueue(QStringLiteral("weatherHistory"), this);
        connect(m_queue, &DownloadQueue::itemFailed, this,
                [](const QString &name, const QString &reason) { qWarning().noquote() << "weather history:" << name << reason; });
        connect(m_queue, &DownloadQueue::itemCompleted, this, [this](const QString &name) {
            // The circuit list is taken from the first completed download and then kept, although
            // each load requests it again. The choices therefore stay the same for the life of the
            // panel.
            if (name == kTracksItem && !m_tracksTaken) {
                m_tracks = readValues(m_queue->content(name));
                m_tracksTaken = true;
            }
        });
        connect(m_queue, &DownloadQueue::completed, this, &weatherHistory_m::show);
    }
    // Clears the previous run's items, so that the queue holds just the two of this selection.
    m_queue->empty();
    const QUrl base = m_root.dataServerBase();
    m_queue->append(kTracksItem, datasetUrl(base, weatherCircuits()));
    m_queue->append(kWeatherItem, datasetUrl(base, weatherHistory(m_track, weatherSessionList(m_session))));
    // The bar is given the queue before start(), so it is in place when the downloads begin.
    m_loadbar = showLoadbar(this, m_stageWidth, m_queue);
    m_queue->start();
}

// Runs each time the queue completes and relies on load() having removed the earlier content. The
// bars and labels are built in either case; only the sections depend on there being rows.
void weatherHistory_m::show()
{
    delete m_loadbar;
    // load() deletes this pointer again on the next selection, so it must not keep the old
    // address.
    m_loadbar = nullptr;
    prepareGeometryChange();
    m_content = new Holder(this);
    // Each bar gives what it has chosen, as the labels below them show it.
    setAccessibleValue(new TapBar(QStringLiteral("selectTrack"), QRectF(0, 0, kBarWidthPx, kBarHeightPx), kBarTap,
                                  [this] { chooseTrack(); }, m_content),
                       m_track);
    setAccessibleValue(new TapBar(QStringLiteral("selectSession"),
                                  QRectF(m_stageWidth - kBarWidthPx - pos().x(), 0, kBarWidthPx, kBarHeightPx), kBarTap,
                                  [this] { chooseSession(); }, m_content),
                       m_session);
    const struct {
        const char *text;
        const char *name;
        qreal x;
    } bars[] = {{"Select track", "selectTrack_txt", 0}, {"Select Session", "selectSession_txt", m_stageWidth - kBarWidthPx - pos().x()}};
    for (const auto &bar : bars) {
        QGraphicsTextItem *title = namedText(m_root._(QLatin1String(bar.text)), Fonts::light(17), Qt::white, m_content,
                                             QLatin1String(bar.name), bar.x, 6);
        setTextBlock(title, kBarWidthPx, Qt::AlignHCenter);
    }
    namedText(m_root._(QStringLiteral("Track: ")) + m_track, Fonts::regular(19), kLabelGrey, m_content,
              QStringLiteral("trackLabel"), 0, kLabelsY);
    QGraphicsTextItem *session = namedText(m_root._(QStringLiteral("Session: ")) + m_session, Fonts::regular(19),
                                           kLabelGrey, m_content, QStringLiteral("sessionLabel"), 0, kLabelsY);
    // Both labels start at x 0 on the same row; this one is set flush right, 10 short of the
    // stage's right edge.
    setTextBlock(session, m_stageWidth - 10 - pos().x(), Qt::AlignRight);

    const QList<ResultRow> rows = readRows(m_queue->content(kWeatherItem));
    m_seasons.clear();
    m_unavailable = rows.isEmpty();
    qreal y = kSectionsY;
    if (m_unavailable) {
        QGraphicsTextItem *message = namedText(m_root._(QStringLiteral("Weather History unavailable for this selection")),
                                               Fonts::lightItalic(21), kLabelGrey, m_content,
                                               QStringLiteral("unavailable_txt"), 0, kUnavailableY);
        setTextBlock(message, m_stageWidth - 10, Qt::AlignHCenter);
        // Gives a height of 180, which boundingRect() raises to its minimum.
        y = kUnavailableY + 40;
    } else {
        QStringList conditions;
        for (const ResultRow &row : rows) {
            // Every row adds one season and one condition, whether or not its numbers can be read.
            m_seasons.append(row.value(QStringLiteral("season")));
            const QString word = row.value(QStringLiteral("conditions"));
            // An empty word skips the translation but keeps its place, so the pie and its
            // description still count that season in the total.
            conditions.append(word.isEmpty() ? QString() : m_root._(word));
        }
        // Temperatures in the user's unit; a value that is not a number is left out.
        const auto degrees = [this](double c) { return m_root.unit(QStringLiteral("degree"), c, {}, true).toDouble(); };
        const QList<SeasonValue> air = seasonValues(rows, QStringLiteral("airTemp"), degrees);
        const QList<SeasonValue> ground = seasonValues(rows, QStringLiteral("groundTemp"), degrees);
        const QList<SeasonValue> humidity = seasonValues(rows, QStringLiteral("humidity"), [](double v) { return v; });
        // There is at least one row here, so both iterators can be dereferenced. Seasons are
        // compared as text, which follows the calendar as long as the years have equally many
        // digits.
        const auto [first, last] = std::minmax_element(m_seasons.begin(), m_seasons.end());
        const QString span = *first + m_root._(QStringLiteral(" to ")) + *last;
        const QString unit = m_root.prefUnit(QStringLiteral("degree"));
        const QString inDegrees = m_root._(QStringLiteral(" in ")) + unit;
        // A line section takes 28 + 155 + 4 = 187 and the pie section 28 + 230 + 4 = 262. Starting
        // from 66, the sections begin at 253, 440 and 627, and the panel ends at 889.
        y = addLineSection(y, m_root._(QStringLiteral("Air temperature history ")) + span + inDegrees, air, unit);
        y = addLineSection(y, m_root._(QStringLiteral("Ground temperature history ")) + span + inDegrees, ground, unit);
        y = addLineSection(y, m_root._(QStringLiteral("Relative humidity history ")) + span + m_root._(QStringLiteral(" in %")),
                           humidity, QStringLiteral("%"));
        y = addPieSection(y, m_root._(QStringLiteral("Weather conditions history ")) + span, conditions);
    }
    // The scene was prepared for this change at the start of show(), before any content was added.
    m_height = y;
    update();
    // Comes last, so that a listener finds the content, seasons and height of the new selection.
    emit HistoryReady();
}

qreal weatherHistory_m::addTitleBar(qreal y, const QString &title)
{
    auto *bar = new QGraphicsRectItem(0, 0, kWidthPx, kTitleBarHeightPx, m_content);
    bar->setPen(Qt::NoPen);
    bar->setBrush(QColor(0x333333));
    bar->setPos(0, y);
    // The text is a child of the bar, so its offset counts from the bar's corner and not from the
    // panel's.
    namedText(title, Fonts::regular(14), Qt::white, bar, QStringLiteral("title_txt"), 8, 6);
    return y + kTitleBarHeightPx;
}

qreal weatherHistory_m::addLineSection(qreal y, const QString &title, const QList<SeasonValue> &seasonal,
                                       const QString &unit)
{
    QList<double> values;
    for (const SeasonValue &v : seasonal)
        values << v.value;
    y = addTitleBar(y, title);
    auto *area = new ChartArea(kLineAreaPx, m_content);
    area->setPos(0, y);
    // Without a readable value the background stays empty but keeps its full height, so the
    // sections below do not move.
    if (!values.isEmpty()) {
        auto *chart = new lineChart;
        chart->chartLabelColor = 0xCCCCCC;
        // The ends come from all rows rather than from `seasonal`, so the three line charts carry
        // the same span even where one lacks a value.
        chart->timescaleMaxs = {m_seasons.isEmpty() ? QString() : *std::min_element(m_seasons.begin(), m_seasons.end()),
                                m_seasons.isEmpty() ? QString() : *std::max_element(m_seasons.begin(), m_seasons.end())};
        chart->graphlabels = m_root.loadLocalItem(QStringLiteral("showGraphValues")).truth();
        chart->createChart(values);
        // The chart stands inside its area, and the description receives the seasons along with
        // the values, which the chart itself is not given.
        showTiled(chart, area, QPointF(5, 10), title, historyLineSpeech(m_root.translator(), seasonal, unit));
    }
    return y + kLineAreaPx + 4;
}

qreal weatherHistory_m::addPieSection(qreal y, const QString &title, const QStringList &conditions)
{
    const qreal barTop = y;
    y = addTitleBar(y, title);
    auto *area = new ChartArea(kPieAreaPx, m_content);
    area->setPos(0, y);
    auto *pie = new pieChart;
    // Must be set before createChart(), which places the wedges from it.
    pie->chartCenterX = m_stageWidth / 2;
    pie->createChart(100, conditions);
    // The pie's origin stands 10 above its title bar; legend and pie begin 50 below it.
    showTiled(pie, m_content, QPointF(5, barTop - 10), title, historyPieSpeech(m_root.translator(), conditions));
    return y + kPieAreaPx + 4;
}

void weatherHistory_m::chooseTrack()
{
    const int current = int(m_tracks.indexOf(m_track));
    // Shared by both callbacks: one records the highlighted row, the other reads it when a button
    // answers. The shared pointer keeps the number alive after this method returns.
    auto picked = std::make_shared<int>(current);
    ownDialog(m_dialogs,
              m_dialogs.list(m_root._(QStringLiteral("Select track")), m_tracks,
                             {QStringLiteral("OK"), m_root._(QStringLiteral("Cancel"))}, true,
                             [picked](int index) { *picked = index; }, whileLive([this, picked](int button) {
                                 if (button < 0)
                                     return;
                                 // The index is -1 when the present track is not in the list and
                                 // no row was picked; the track then stays as it is.
                                 if (*picked >= 0)
                                     m_track = m_tracks.value(*picked);
                                 // load() builds its request from m_track, so the choice has to be
                                 // stored first.
                                 load();
                             }),
                             current));
}

void weatherHistory_m::chooseSession()
{
    // m_session starts as a label from this same list, so the present session can be preselected,
    // and a picked row leads straight back to a label.
    const int current = int(weatherSessionLabels().indexOf(m_session));
    auto picked = std::make_shared<int>(current);
    ownDialog(m_dialogs,
              m_dialogs.list(m_root._(QStringLiteral("Select session")), weatherSessionLabels(),
                             {QStringLiteral("OK"), m_root._(QStringLiteral("Cancel"))}, true,
                             [picked](int index) { *picked = index; }, whileLive([this, picked](int button) {
                                 if (button < 0)
                                     return;
                                 // Only the label is stored; load() looks up the matching session
                                 // list for the request.
                                 if (*picked >= 0)
                                     m_session = weatherSessionLabels().value(*picked);
                                 load();
                             }),
                             current));
}

QRectF weatherHistory_m::boundingRect() const
{
    // The minimum of 300 gives the panel a visible background while it loads, when m_height is 0.
    return {0, 0, kWidthPx, std::max<qreal>(m_height, 300)};
}

void weatherHistory_m::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintPanelBackground(painter, boundingRect());
}

} // namespace brisquel
