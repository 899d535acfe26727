/*
 * Shows one Grand Prix as a single column: selection bar, circuit facts and schedule, results of
 * this season and the one before, then the track drawing. Entering a scene starts one queue of
 * pictures and datasets, and its completion triggers a single build of the column. Each building
 * step takes the top y of its block and returns the y where the next one starts, unchanged if it
 * had nothing to show. Plain strings link the parts: a dataset's queue name selects its request
 * and later finds its content, and a tap surface's name decides which request a tap sends.
 */
#include "results/TrackInfoPanel_m.h"

#include "app/base/AppRoot.h"
#include "app/base/Describable.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"
#include "results/ResultsClient.h"
#include "results/ResultsWidgets.h"
#include "results/TrackInfoRules.h"
#include "schedule/ui/CalendarButton.h"
#include "schedule/ui/PanelText.h"

#include <QDebug>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

#include <exception>
#include <limits>

namespace brisquel {

namespace {

constexpr qreal kBarHeightPx = 48;
constexpr int kNameStartPx = 26;
constexpr qreal kNameMaxWidthPx = 400;
constexpr qreal kNameX = 72;
// Largest size of the day lines; buildFacts() steps down from here until the practice date fits
// kDayMaxWidthPx.
constexpr int kDayStartPx = 18;
constexpr qreal kDayMaxWidthPx = 228;
constexpr qreal kScheduleTop = 86;
constexpr qreal kDayLineHeightPx = 27;
constexpr qreal kSessionLineHeightPx = 21;
constexpr qreal kFactsX = 262;
constexpr qreal kTitleBarHeightPx = 38;
constexpr qreal kTitleBarGapPx = 2;
constexpr qreal kConditionsHeightPx = 92;
constexpr qreal kTopThreeHeightPx = 128;
constexpr qreal kRecordsHeightPx = 124;
constexpr qreal kBoxGapPx = 4;
constexpr qreal kDrawingWidthPx = 470;
const QColor kCaption(0x999999);
const QColor kValue(0xeeeeee);

/// A press and release within 5 px on both axes, however long, is a tap.
constexpr TapLimits kSurfaceTap{std::numeric_limits<qint64>::max(), 5, 5};

// The name is both the key under which the queue keeps the answer and the text that datasetFor()
// takes apart, so a renamed entry must be changed there and in the methods that read its content.
struct Download {
    const char *name;
    qint64 estimatedBytes;
};

/// Queued in this order.
const Download kDatasets[] = {{"prevQuali", 216},          {"prevRace", 216},
                              {"thisYearQuali", 216},      {"thisYearRace", 216},
                              {"thisYearlapRecord", 95},   {"prevYearlapRecord", 95},
                              {"thisYearbestlap", 95},     {"prevYearbestlap", 95},
                              {"thisYeartrackRecord", 95}, {"prevYeartrackRecord", 95},
                              {"thisYearconditions", 185}, {"prevYearconditions", 185}};

// Reads season and kind out of the queue name: the start gives the year, the ending gives the
// dataset. With season 2020, "prevYearbestlap" becomes the best lap request for 2019, and
// "thisYearRace" the race request for 2020. The endings are compared with case, so "trackRecord"
// is not taken for "lapRecord". A name with none of the listed endings falls through to the
// conditions, so a new kind needs its own test above that last line.
DatasetRequest datasetFor(const QString &name, int season, const QString &track)
{
    const bool thisYear = name.startsWith(QLatin1String("thisYear"));
    const int year = thisYear ? season : season - 1;
    if (name.endsWith(QLatin1String("Quali")))
        return TrackInfoData::qualifying(year, track, thisYear);
    if (name.endsWith(QLatin1String("Race")))
        return TrackInfoData::race(year, track, thisYear);
    if (name.endsWith(QLatin1String("lapRecord")))
        return TrackInfoData::fastestLap(year, track);
    if (name.endsWith(QLatin1String("bestlap")))
        return TrackInfoData::bestLap(year, track);
    if (name.endsWith(QLatin1String("trackRecord")))
        return TrackInfoData::circuitRecord(year, track);
    return TrackInfoData::conditions(year, track, thisYear);
}

QGraphicsTextItem *text(const QString &value, const QFont &font, const QColor &colour, QGraphicsItem *parent,
                        const char *name, qreal x, qreal y)
{
    QGraphicsTextItem *field = createTextItem(value, font, colour, parent);
    // Captions and place numbers pass no name and stay unnamed.
    if (name)
        field->setObjectName(QString::fromLatin1(name));
    field->setPos(x, y);
    return field;
}

// Fits the "Race" and "Quali" datasets only. The earlier season's other datasets start with
// "prevYear", so addConditions() and addRecords() put their names together themselves.
QString prefix(bool thisYear)
{
    return thisYear ? QStringLiteral("thisYear") : QStringLiteral("prev");
}

} // namespace

/// A drawn box of the panel: a faint band with a thin line below it.
class TrackInfoPanel_m::Box : public QGraphicsObject {
public:
    // A height of 0 is allowed and makes the box a plain container for its children. buildFacts()
    // uses this for a block whose height is known only after its texts are placed.
    Box(const QString &name, qreal height, QGraphicsItem *parent, bool accent = false)
        : QGraphicsObject(parent), m_height(height), m_accent(accent)
    {
        setObjectName(name);
    }
    QRectF boundingRect() const override { return {0, 0, kWidthPx, m_height}; }
    void setHeight(qreal height)
    {
        // The scene has to hear of the change while boundingRect() still gives the old height, or
        // its index and the repainted area go stale.
        prepareGeometryChange();
        m_height = height;
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // Without this the bottom line of an empty box would be drawn at y -1, above its own area.
        if (m_height <= 0)
            return;
        QLinearGradient band(0, 0, kWidthPx, 0);
        band.setColorAt(0, m_accent ? QColor(0, 153, 204, 90) : QColor(255, 255, 255, 16));
        band.setColorAt(1, m_accent ? QColor(51, 181, 229, 40) : QColor(255, 255, 255, 6));
        painter->fillRect(boundingRect(), band);
        painter->fillRect(QRectF(0, m_height - 1, kWidthPx, 1), QColor(255, 255, 255, 30));
    }

private:
    qreal m_height;
    bool m_accent;
};

// Circuit key and season are worked out once here and used by the requests, the headings and the
// tap events alike. Nothing is downloaded until the panel is on a scene.
TrackInfoPanel_m::TrackInfoPanel_m(AppRoot &root, int stageWidth, const RaceWeekend &grandPrix,
                                   QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_stageWidth(stageWidth), m_gp(grandPrix),
      m_track(trackInfoCircuitKey(grandPrix.shortname)), m_season(trackInfoSeason(grandPrix))
{
    setObjectName(QStringLiteral("TrackInfoPanel_m"));
}

TrackInfoPanel_m::~TrackInfoPanel_m() = default;

QVariant TrackInfoPanel_m::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is also reported when the panel leaves a scene, and scene() is then null.
    // m_started keeps a panel that is put on a scene again from queueing everything a second time.
    if (change == ItemSceneHasChanged && scene() && !m_started)
        start();
    return Panel::itemChange(change, value);
}

void TrackInfoPanel_m::start()
{
    m_started = true;
    m_queue = new DownloadQueue(QStringLiteral("trackInfo"), this);
    m_loadbar = showLoadbar(this, m_stageWidth, m_queue);
    // The limit lies above the number of items queued below: two pictures and twelve datasets.
    m_queue->setMaxConnections(20);
    const QUrl base = m_root.dataServerBase();
    m_queue->append(QStringLiteral("trackImg"),
                    base.resolved(QUrl(QStringLiteral("img/tracksv2/large/") + m_gp.trackImageName())),
                    DownloadQueue::Kind::Image, 115000);
    m_queue->append(QStringLiteral("flagImg"), base.resolved(QUrl(m_gp.flagPath())), DownloadQueue::Kind::Image,
                    2000);
    for (const Download &item : kDatasets) {
        const QString name = QLatin1String(item.name);
        m_queue->append(name, datasetUrl(base, datasetFor(name, m_season, m_track)), DownloadQueue::Kind::Text,
                        item.estimatedBytes);
    }
    // A failed download is only logged at this point; build() leaves out a picture that is null
    // and blocks whose rows are empty.
    connect(m_queue, &DownloadQueue::itemFailed, this,
            [](const QString &, const QString &reason) { qWarning().noquote() << "ERROR: " + reason; });
    // Connected before start(), so that no completion can be missed.
    connect(m_queue, &DownloadQueue::completed, this, &TrackInfoPanel_m::build);
    m_queue->start();
}


void TrackInfoPanel_m::build()
{
    // A second completion must not build again: every box would be added once more on top of the
    // first.
    if (m_built)
        return;
    // Announced before m_height changes below, because boundingRect() depends on it.
    prepareGeometryChange();
    delete m_loadbar;
    m_loadbar = nullptr;

    auto *bar = new Box(QStringLiteral("selectionBar"), kBarHeightPx, this, true);
    QGraphicsTextItem *title = text(m_root._(QStringLiteral("Press to select a different Grand Prix")),
                                    Fonts::light(17), Qt::white, bar, "titlefield", 0, 13);
    setTextBlock(title, kWidthPx, Qt::AlignHCenter);
    // Goes through addTapArea() directly, so the selection bar is not entered in m_surfaces, which
    // takes the result boxes' names only.
    setAccessibleValue(addTapArea(bar, QStringLiteral("selectionBar_ts")), m_gp.gpname); // the Grand Prix shown

    // From here y is the running top of the column in panel coordinates. The order of these calls
    // is the order on screen, with this season above the previous one.
    qreal y = buildFacts();
    y = buildSeason(y, true);
    y = buildSeason(y, false);

    const QImage drawing = m_queue->image(QStringLiteral("trackImg"));
    // A missing drawing takes no room: y moves on only by the height of the picture really added,
    // which follows from its proportions once scaled to the fixed width.
    if (!drawing.isNull()) {
        auto *item = new QGraphicsPixmapItem(
            QPixmap::fromImage(drawing.scaledToWidth(int(kDrawingWidthPx), Qt::SmoothTransformation)), this);
        setItemName(item, QStringLiteral("trackImage"));
        item->setPos((kWidthPx - kDrawingWidthPx) / 2, y);
        y += item->boundingRect().height();
    }
    const QImage flag = m_queue->image(QStringLiteral("flagImg"));
    if (!flag.isNull()) {
        auto *item = new QGraphicsPixmapItem(QPixmap::fromImage(flag), this);
        item->setTransformationMode(Qt::SmoothTransformation);
        setItemName(item, QStringLiteral("flagImage"));
        // The flag sits in the strip left of the two name lines, which start at kNameX. It lies
        // over the facts block, so it is raised above it and does not add to y.
        item->setPos(4, kFactsY + 6);
        item->setZValue(1);
    }
    // Here y is the bottom of the last block, and so the height of the whole panel.
    m_height = y;
    m_built = true;
    update();
    emit trackInfoReady();
}

// Lays out two columns, sessions on the left and circuit facts on the right, each with its own
// running y inside the block. Both boxes start with height 0; only the outer one gets its height
// at the end, from the longer column. The returned y is in panel coordinates, hence the added
// kFactsY.
qreal TrackInfoPanel_m::buildFacts()
{
    auto *block = new Box(QStringLiteral("trackinfoPanel"), 0, this);
    block->setPos(0, kFactsY);
    auto *facts = new Box(QStringLiteral("trackInfo"), 0, block);
    const QFont nameFont = Fonts::lightItalic(kNameStartPx);
    QGraphicsTextItem *trackName = fittedText(m_gp.circuit.toUpper(), nameFont, kNameStartPx, kNameMaxWidthPx,
                                              Qt::white, facts);
    trackName->setObjectName(QStringLiteral("trackName_txt"));
    trackName->setPos(kNameX, 2);
    // The second line starts from the size the circuit name ended up with, not from kNameStartPx,
    // so that a shrunken first line does not stand under a bigger second one.
    const int nameSize = trackName->font().pixelSize();
    QGraphicsTextItem *country = fittedText(m_gp.gpname.toUpper(), Fonts::mediumItalic(nameSize), nameSize,
                                            kNameMaxWidthPx, kHoloBlue, facts);
    country->setObjectName(QStringLiteral("countryName_txt"));
    country->setPos(kNameX, 36);

    // The weekend's days and session times on the left.
    const TrackInfoSchedule schedule = trackInfoSchedule(m_root, m_gp);
    int daySize = kDayStartPx;
    // Only the practice date is measured, and the size found serves all day lines. The lower bound
    // of 1 ends the loop even for a text that never fits.
    while (daySize > 1 && textWidthPx(schedule.practiceDate, Fonts::light(daySize)) > kDayMaxWidthPx)
        --daySize;
    struct Day {
        const char *field;
        QString label;
        QList<int> sessions;
    };
    QList<Day> days;
    // Without a second practice date both FP1 and FP2 go under the first day. The second day stays
    // in the list with no label and no sessions, so its named field still exists, but it adds just
    // the 4 px gap.
    if (schedule.practice2Date.isEmpty()) {
        days = {{"practiceDate_txt", schedule.practiceDate, {0, 1}}, {"practice2Date_txt", QString(), {}}};
    } else {
        days = {{"practiceDate_txt", schedule.practiceDate, {0}}, {"practice2Date_txt", schedule.practice2Date, {1}}};
    }
    days.append({"qualifyDate_txt", schedule.qualifyDate, {2, 3, 4, 5}});
    days.append({"raceDate_txt", schedule.raceDate, {6, 7}});
    // A session's number in `days` indexes these two arrays and schedule.times alike, so all three
    // need the same order and an entry for each number from 0 to 7.
    static const char *const timeFields[] = {"fp1_txt", "fp2_txt", "fp3_txt", "fp4_txt",
                                             "q_txt",   "q2_txt",  "wup_txt", "race_txt"};
    static const char *const labels[] = {"FP1", "FP2", "FP3", "FP4", "Q1", "Q2", "WUP", "RACE"};
    qreal y = kScheduleTop;
    for (const Day &day : days) {
        text(day.label, Fonts::light(daySize), Qt::white, facts, day.field, 8, y);
        // An empty label takes no line, though its sessions are still listed. With four labelled
        // days the column ends at 86 + 4 * 27 + 8 * 21 + 4 * 4 = 378; with FP1 and FP2 under one
        // label it ends at 351.
        if (!day.label.isEmpty())
            y += kDayLineHeightPx;
        for (int s : day.sessions) {
            text(QLatin1String(labels[s]), Fonts::regular(13), kCaption, facts, nullptr, 10, y + 1);
            text(schedule.times.at(s), Fonts::light(15), kValue, facts, timeFields[s], 60, y);
            y += kSessionLineHeightPx;
        }
        y += 4;
    }
    // Beside the first day, left of the circuit's facts.
    auto *calendar = new CalendarButton([this] { emit calendarExportRequested(); }, facts);
    calendar->setPos(kFactsX - CalendarButton::kSizePx - 4, kScheduleTop - 8);

    // The circuit's facts on the right.
    struct Fact {
        const char *captionField;
        const char *caption;
        const char *valueField;
        QString value;
    };
    const Fact factsList[] = {
        {"circuit_title", "Circuit", "GPNo_txt", m_gp.gpno},
        {"circuitlength_txt", "Circuit length", "GPLapDist_txt",
         m_root.unit(QStringLiteral("length"), m_gp.lapdistance).toString()},
        {"racelength_txt", "Race length", "GPLaps_txt", m_gp.laps + m_root._(QStringLiteral(" Laps"))},
        {"racedist_txt", "Race distance", "GPDist_txt", m_root.unit(QStringLiteral("length"), m_gp.distance).toString()},
    };
    // Each fact takes 58 px, the caption first and its value 15 px lower. Four of them end at 86 +
    // 4 * 58 = 318.
    qreal factY = kScheduleTop;
    for (const Fact &fact : factsList) {
        text(m_root._(QLatin1String(fact.caption)), Fonts::light(13), kCaption, facts, fact.captionField, kFactsX, factY);
        text(fact.value, Fonts::thin(28), Qt::white, facts, fact.valueField, kFactsX, factY + 15);
        factY += 58;
    }
    // With four labelled days the left column is the longer one: max(378, 318) + 6 gives a block
    // of 384 px.
    const qreal height = std::max(y, factY) + 6;
    block->setHeight(height);
    return kFactsY + height + kBoxGapPx;
}

// Stacks one season's blocks: heading, conditions, race, qualifying, records. The heading depends
// on race or qualifying rows alone, while conditions and records decide for themselves, so either
// can appear without a heading. A season with no rows at all returns y as it came, and the next
// block moves up.
qreal TrackInfoPanel_m::buildSeason(qreal y, bool thisYear)
{
    const QString p = prefix(thisYear);
    const auto rows = [&](const QString &name) { return readRows(m_queue->content(name)); };
    const bool race = !rows(p + QStringLiteral("Race")).isEmpty();
    const bool quali = !rows(p + QStringLiteral("Quali")).isEmpty();
    if (race || quali) {
        auto *bar = new Box(QStringLiteral("ti_yearresults_title"), kTitleBarHeightPx, this);
        bar->setPos(0, y);
        const int year = thisYear ? m_season : m_season - 1;
        text(QString::number(year) + m_root._(QStringLiteral(" RESULTS:")), Fonts::mediumItalic(24), Qt::white, bar,
             "prevSeason_txt", 8, 4);
        y += kTitleBarHeightPx + kTitleBarGapPx;
    }
    y = addConditions(y, thisYear);
    // addTopThree() draws its box in any case, so the check for rows has to be made here.
    if (race)
        y = addTopThree(y, thisYear, true);
    if (quali)
        y = addTopThree(y, thisYear, false);
    return addRecords(y, thisYear);
}

qreal TrackInfoPanel_m::addConditions(qreal y, bool thisYear)
{
    const QList<ResultRow> rows = readRows(
        m_queue->content(thisYear ? QStringLiteral("thisYearconditions") : QStringLiteral("prevYearconditions")));
    if (rows.isEmpty())
        return y;
    // Only the first row is used. It is a reference into `rows`, which therefore has to stay alive
    // until the box is filled.
    const ResultRow &row = rows.first();
    auto *box = new Box(QStringLiteral("ti_yearresults_conditions"), kConditionsHeightPx, this);
    box->setPos(0, y);
    text(m_root._(QStringLiteral("CONDITIONS")), Fonts::regular(13), kHoloBlue, box, "title_txt", 10, 6);
    const QString conditions = row.value(QStringLiteral("conditions"));
    // Both seasons' words through the catalogue: the weather history says "Dry" the same way.
    text(m_root._(conditions), Fonts::light(30), Qt::white, box, "condition_txt", 10, 30);
    // A value that does not count as a reading is shown as "N/A" and never reaches the unit
    // conversion. Humidity, which has no unit to convert, gets the same test below.
    const auto degrees = [&](const QString &value) {
        return isConditionReading(value) ? m_root.unit(QStringLiteral("degree"), value).toString() : QStringLiteral("N/A");
    };
    const QString humidity = row.value(QStringLiteral("humidity"));
    const struct {
        const char *caption;
        const char *field;
        QString value;
    } readings[] = {{"Humidity", "humidity_txt", isConditionReading(humidity) ? humidity + QLatin1Char('%') : QStringLiteral("N/A")},
                    {"Air", "airtemp_txt", degrees(row.value(QStringLiteral("airTemp")))},
                    {"Track", "groundtemp_txt", degrees(row.value(QStringLiteral("groundTemp")))}};
    // The three readings stand side by side at x 200, 292 and 384.
    qreal x = 200;
    for (const auto &reading : readings) {
        text(m_root._(QLatin1String(reading.caption)), Fonts::light(12), kCaption, box, nullptr, x, 20);
        text(reading.value, Fonts::light(24), kValue, box, reading.field, x, 38);
        x += 92;
    }
    // The start "ts" or "ps" carries the season and the ending the kind of box; surfaceTapped()
    // relies on both. The surface is added after the texts and covers the whole box.
    addSurface(box, (thisYear ? QStringLiteral("ts") : QStringLiteral("ps")) + QStringLiteral("_conditions_mc"));
    return y + kConditionsHeightPx + kBoxGapPx;
}

qreal TrackInfoPanel_m::addTopThree(qreal y, bool thisYear, bool race)
{
    const QString name = prefix(thisYear) + (race ? QStringLiteral("Race") : QStringLiteral("Quali"));
    // The loop below reads places 0 to 2 with at(), so topThreePlaces() has to give three entries
    // however few rows the answer holds.
    const QList<TopThreePlace> places = topThreePlaces(readRows(m_queue->content(name)));
    auto *box = new Box(QStringLiteral("ti_yearresults_top3"), kTopThreeHeightPx, this);
    box->setPos(0, y);
    const int year = thisYear ? m_season : m_season - 1;
    QGraphicsTextItem *yearField = narrowFormat(30).create(QString::number(year), box);
    yearField->setObjectName(QStringLiteral("prevSeasonYear_txt"));
    yearField->setFont(Fonts::thin(30));
    // The year is aligned by its right edge, 10 px from the panel's, so its width is read only
    // after the final font is set.
    yearField->setPos(kWidthPx - 10 - yearField->boundingRect().width(), 2);
    text(m_root._(race ? QStringLiteral("TOP 3 FINISH") : QStringLiteral("TOP 3 QUALIFICATION")), Fonts::regular(13),
         kHoloBlue, box, "title_txt", 10, 6);
    for (int n = 0; n < 3; ++n) {
        // The lines lie at y 36, 65 and 94, within the 128 px of the box.
        const qreal rowY = 36 + n * 29;
        text(QString::number(n + 1), Fonts::thin(22), kCaption, box, nullptr, 12, rowY - 3);
        // Kept in named variables because text() takes a bare character pointer, which must stay
        // valid during the call.
        const QByteArray rider = QStringLiteral("res_%1_txt").arg(n + 1).toLatin1();
        const QByteArray time = QStringLiteral("res_%1_time_txt").arg(n + 1).toLatin1();
        text(places.at(n).rider, Fonts::regular(16), Qt::white, box, rider.constData(), 40, rowY);
        QGraphicsTextItem *gap = text(places.at(n).time, Fonts::light(15), kValue, box, time.constData(), 300, rowY + 1);
        // Right-aligned in a block from x 300 to 464, so that the times end on one edge whatever
        // their length.
        setTextBlock(gap, 164, Qt::AlignRight);
    }
    const QString side = thisYear ? QStringLiteral("ts") : QStringLiteral("ps");
    addSurface(box, side + (race ? QStringLiteral("_raceresults_mc") : QStringLiteral("_qualiresults_mc")));
    return y + kTopThreeHeightPx + kBoxGapPx;
}

// The box needs all three answers, the fastest race lap, the record and the best lap, and takes
// the first row of each. If one is empty the whole box is left out and y comes back unchanged, so
// the first() calls below never meet an empty list.
qreal TrackInfoPanel_m::addRecords(qreal y, bool thisYear)
{
    const QString year = thisYear ? QStringLiteral("thisYear") : QStringLiteral("prevYear");
    const QList<ResultRow> fastest = readRows(m_queue->content(year + QStringLiteral("lapRecord")));
    const QList<ResultRow> record = readRows(m_queue->content(year + QStringLiteral("trackRecord")));
    const QList<ResultRow> best = readRows(m_queue->content(year + QStringLiteral("bestlap")));
    if (fastest.isEmpty() || record.isEmpty() || best.isEmpty())
        return y;
    auto *box = new Box(QStringLiteral("ti_yearresults_records"), kRecordsHeightPx, this);
    box->setPos(0, y);
    QGraphicsTextItem *yearField = narrowFormat(30).create(QString::number(thisYear ? m_season : m_season - 1), box);
    yearField->setObjectName(QStringLiteral("prevSeasonYear_txt"));
    yearField->setFont(Fonts::thin(30));
    yearField->setPos(kWidthPx - 10 - yearField->boundingRect().width(), 2);
    text(m_root._(QStringLiteral("RECORDS")), Fonts::regular(13), kHoloBlue, box, "title_txt", 10, 6);
    const QString fastLap = m_root._(QStringLiteral("Fastest lap"));
    // The previous season's box keeps the plain captions; the lap word is translated in both.
    const QString lapWord = m_root._(QStringLiteral("lap"));
    // `row` refers into the three lists above, which outlive this array. The third column differs
    // by line: the fastest lap shows the lap it was set on, the other two show a date.
    const struct {
        const char *captionField;
        QString caption;
        const ResultRow &row;
        QString third;
    } lines[] = {
        {"fastlap_txt",
         thisYear ? fastLap + QLatin1Char('(') + m_root._(QStringLiteral("race")) + QLatin1Char(')') : fastLap,
         fastest.first(), fastestLapColumn(fastest.first().value(QStringLiteral("lap")), lapWord)},
        {"trackrec_txt", m_root._(thisYear ? QStringLiteral("Race lap Record") : QStringLiteral("Track record")),
         record.first(), record.first().value(QStringLiteral("date"))},
        {"bestlap_txt",
         thisYear ? fastLap + QLatin1Char('(') + m_root._(QStringLiteral("weekend")) + QLatin1Char(')')
                  : m_root._(QStringLiteral("Best Lap")),
         best.first(), best.first().value(QStringLiteral("date"))},
    };
    for (int n = 0; n < 3; ++n) {
        const qreal rowY = 36 + n * 28;
        const QString number = QString::number(n + 1);
        text(lines[n].caption, Fonts::light(13), kCaption, box, lines[n].captionField, 10, rowY + 2);
        // The temporary byte array behind constData() lives until the end of the whole statement,
        // so the pointer holds for the call; it must not be stored in a variable of its own.
        text(recordName(lines[n].row.value(QStringLiteral("rider"))), Fonts::regular(15), Qt::white, box,
             QStringLiteral("rec_%1_txt").arg(number).toLatin1().constData(), 170, rowY);
        text(lines[n].row.value(QStringLiteral("time")), Fonts::light(15), kValue, box,
             QStringLiteral("rec_%1_time_txt").arg(number).toLatin1().constData(), 290, rowY);
        text(lines[n].third, Fonts::light(13), kCaption, box,
             QStringLiteral("rec_%1_lapseason_txt").arg(number).toLatin1().constData(), 385, rowY + 2);
    }
    return y + kRecordsHeightPx + kBoxGapPx;
}

// The surface takes the item's bounds as they are now and does not follow later changes, so the
// item needs its final height before this call. As a child of the item it moves and is deleted
// with it.
QGraphicsItem *TrackInfoPanel_m::addTapArea(QGraphicsItem *under, const QString &name)
{
    // A transparent surface over the item: shaded while pressed, a tap when the finger stays
    // within 5 px.
    auto *surface = new TapArea(name, under->boundingRect(), kSurfaceTap,
                                [this, name](const QPointF &, const QPointF &) { surfaceTapped(name); }, under);
    // Above the texts of the box, so that the press reaches the surface first.
    surface->setZValue(10);
    return surface;
}

void TrackInfoPanel_m::addSurface(Box *box, const QString &name)
{
    addTapArea(box, name);
    m_surfaces.append(name);
}

// Turns a surface's name back into a request. With season 2020, "ps_raceresults_mc" asks for the
// history of session "RAC" in 2019, and "ts_qualiresults_mc" for "Q results" in 2020. The names
// are put together in addConditions() and addTopThree(), so a change to their start or ending has
// to be made on both sides.
void TrackInfoPanel_m::surfaceTapped(const QString &name)
{
    // Qt does not support exceptions passing through its event handling, and a tap is handled
    // inside it. Directly connected slots of historyRequest run within this block too, so what
    // they throw as std::exception also ends in the log line.
    try {
        if (name == QLatin1String("selectionBar_ts")) {
            m_root.buttonClick(4);
            return;
        }
        ButtonHelperEvent event;
        event.values.insert(QStringLiteral("track"), m_track);
        // A weather request carries the circuit but no season, so the conditions boxes of both
        // seasons send the same one.
        if (name.endsWith(QLatin1String("_conditions_mc"))) {
            event.type = ButtonHelperEvent::WEATHERHISTORY_REQUEST;
        } else {
            event.type = ButtonHelperEvent::HISTORY_REQUEST;
            event.values.insert(QStringLiteral("session"), name.endsWith(QLatin1String("_raceresults_mc"))
                                                               ? QStringLiteral("RAC")
                                                               : QStringLiteral("Q results"));
            // The same step to the previous year as in datasetFor() and the headings; they have to
            // agree, or a tap would open another year than the box shows.
            event.values.insert(QStringLiteral("season"), name.startsWith(QLatin1String("ts_")) ? m_season : m_season - 1);
        }
        emit historyRequest(event);
    } catch (const std::exception &) {
        qWarning() << "Something went wrong with the click register..";
    }
}

QRectF TrackInfoPanel_m::boundingRect() const
{
    // At least 400 px tall, so the background has an area to fill even while the column is shorter
    // than that.
    return {0, 0, kWidthPx, std::max<qreal>(m_height, 400)};
}

void TrackInfoPanel_m::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintPanelBackground(painter, boundingRect());
}

} // namespace brisquel
