/*
 * Builds and runs the panel of one race weekend. Placing it on a scene triggers build(), which
 * creates the information block, the session forecasts, the title bar and the week chart, then
 * starts the image downloads. The weekend's texts are derived once and shared by the information
 * block and the session forecasts. Pictures arrive later through placeImage(), which parents them
 * to the information block, so that block has to exist before the downloads start. After building,
 * toggleSessions() switches between the small forecasts and the zoom view.
 */
#include "schedule/ui/UpcomingPanel_m.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ItemNames.h"
#include "app/base/TextStyles.h"
#include "platform/DownloadQueue.h"
#include "schedule/ui/CalendarButton.h"
#include "schedule/ui/PanelRules.h"
#include "schedule/ui/PanelText.h"
#include "app/base/Numbers.h"
#include "weather/ForecastView.h"
#include "weather/SessionZoomView.h"
#include "weather/sessionForecast.h"
#include "weather/weekForecaster.h"

#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

namespace brisquel {

namespace {

constexpr qreal kInfoHeightPx = 274;
constexpr int kNameStartPx = 26;
constexpr qreal kNameMaxWidthPx = 400;
constexpr qreal kNameX = 66;
constexpr int kDateStartPx = 18;
constexpr qreal kDateMaxWidthPx = 140;
/// The schedule column right of the track drawing, below the two names: per day a date line
/// and one line of session cells, each a short label and its time.
constexpr qreal kScheduleX = 212;
constexpr qreal kScheduleWidthPx = 264;
constexpr qreal kScheduleTop = 72;
constexpr qreal kDateLineHeightPx = 23;
constexpr qreal kRowHeightPx = 48;
constexpr qreal kLabelGapPx = 3;
constexpr qreal kTitleBarHeightPx = 30;
constexpr qreal kTitleBarWidthPx = 474;
constexpr qreal kWeekChartGapPx = 5;
constexpr qreal kWeekChartHeightPx = 225;
const QPointF kZoomPos(0, 280);
const QColor kStaleNoteColour(0xFFBB33); // Holo's light orange: old news, not an error

// Field names and labels are both indexed by the session numbers in ScheduleRow, as is
// texts.times, so the three must keep the same order.
const char *const kTimeFields[] = {"fp1_txt", "fp2_txt", "fp3_txt", "fp4_txt",
                                   "q_txt",   "q2_txt",  "wup_txt", "race_txt"};
const char *const kSessionLabels[] = {"FP1", "FP2", "FP3", "FP4", "Q1", "Q2", "WUP", "RACE"};

/// One row of the schedule: a day label and the sessions (indices into the eight) on that day.
struct ScheduleRow {
    const char *dateField;
    QString date;
    QList<int> sessions;
};

QList<ScheduleRow> scheduleRows(const WeekendTexts &texts)
{
    QList<ScheduleRow> rows;
    // Without a second practice date FP1 and FP2 share the first row and the schedule has three
    // rows; with one, FP2 gets a row of its own and there are four.
    if (texts.practice2Date.isEmpty()) {
        rows.append({"practiceDate_txt", texts.practiceDate, {0, 1}});
    } else {
        rows.append({"practiceDate_txt", texts.practiceDate, {0}});
        rows.append({"practice2Date_txt", texts.practice2Date, {1}});
    }
    rows.append({"qualifyDate_txt", texts.qualifyDate, {2, 3, 4, 5}});
    rows.append({"raceDate_txt", texts.raceDate, {6, 7}});
    return rows;
}

/// Makes `child` a child of `parent` at `pos`. Parts that lay themselves out when placed on a
/// scene are built without a parent and adopted here, so their own scene change reaches them.
void adopt(QGraphicsItem *child, QGraphicsItem *parent, const QPointF &pos)
{
    // If the parent is already on a scene, the child joins that scene within this call, so it has
    // reacted to the scene change before it is given its position.
    child->setParentItem(parent);
    child->setPos(pos);
}

QGraphicsTextItem *named(QGraphicsTextItem *field, const QString &name, const QPointF &pos)
{
    field->setObjectName(name);
    field->setPos(pos);
    return field;
}

/// A single-line label of the information block, drawn only: far lighter than a text item.
QGraphicsSimpleTextItem *label(const char *name, const QString &text, const QFont &font, const QColor &colour,
                               QGraphicsItem *block, const QPointF &pos)
{
    // Simple text items are not QObjects and have no object name, so the name is handed to
    // createSimpleText() instead.
    QGraphicsSimpleTextItem *item = createSimpleText(QString::fromLatin1(name), text, font, colour, block);
    item->setPos(pos);
    return item;
}

} // namespace

/// The information block: a tap on it (at most 200 ms, 15 px sideways, 5 px up or down) opens
/// the track info of the next race.
class UpcomingPanel_m::InfoBlock : public TapSurface {
public:
    InfoBlock(AppRoot &root, QGraphicsItem *parent) : TapSurface(kInfoBlockTap, parent), m_root(root)
    {
        setObjectName(QStringLiteral("upcoming_panel"));
    }
    QRectF boundingRect() const override { return {0, 0, kWidthPx, kInfoHeightPx}; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        QLinearGradient background(0, 0, 0, kInfoHeightPx);
        background.setColorAt(0, QColor(0x1f1f1f));
        background.setColorAt(1, QColor(0x161616));
        painter->fillRect(boundingRect(), background);
        // A line one pixel high along the bottom edge, white at about 10 % opacity (26 of 255).
        painter->fillRect(QRectF(0, kInfoHeightPx - 1, kWidthPx, 1), QColor(255, 255, 255, 26));
    }

protected:
    void tapped() override { m_root.buttonClick(1); }

private:
    AppRoot &m_root;
};

UpcomingPanel_m::UpcomingPanel_m(AppRoot &root, const RaceWeekend &nextRace,
                                 const ForecastDocument &day, const ForecastDocument &hour,
                                 QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_race(nextRace), m_day(day), m_hour(hour)
{
    setObjectName(QStringLiteral("UpcomingPanel_m"));
}

UpcomingPanel_m::~UpcomingPanel_m() = default;

void UpcomingPanel_m::build()
{
    // m_info doubles as the mark of a finished build: a repeated call, for instance after a move
    // to another scene, leaves the existing parts alone.
    if (m_info)
        return;
    prepareGeometryChange();
    const WeekendTexts texts = weekendTexts(m_root, m_race);
    buildInfoBlock(texts);
    buildSessions(texts);
    buildTitleBar();
    m_weekChart = new weekForecaster(m_root, QStringLiteral("480"), m_day,
                                     m_race.offsetMinutes());
    // The chart's top edge lies at 511 + 30 + 5 = 546 px.
    adopt(m_weekChart, this, QPointF(0, kTitleBarY + kTitleBarHeightPx + kWeekChartGapPx));
    requestImages();
}

void UpcomingPanel_m::buildInfoBlock(const WeekendTexts &texts)
{
    m_info = new InfoBlock(m_root, this);
    auto *trackInfo = new Layer(m_info, QStringLiteral("trackInfo"));
    const QFont nameFont = italicText(kNameStartPx).font;
    // Text items: a simple label would clip the italic's overhang left of its first letter.
    named(fittedText(texts.countryName, nameFont, kNameStartPx, kNameMaxWidthPx, Qt::white,
                     trackInfo),
          QStringLiteral("countryName_txt"), {kNameX, 0});
    auto *trackName = named(fittedText(texts.trackName, nameFont, kNameStartPx, kNameMaxWidthPx,
                                       QColor(0xcccccc), trackInfo),
                            QStringLiteral("trackName_txt"), {kNameX, 0});
    // The height is known only once the text has been fitted, so y is set in a second step. It
    // puts the bottom of the field at y = 72, where the schedule column begins, whatever font size
    // the fit chose.
    trackName->setY(kScheduleTop - trackName->boundingRect().height());
    auto *gpNo = named(createTextItem(texts.gpNo, Fonts::thin(30), Qt::white, trackInfo),
                       QStringLiteral("GPNo_txt"), {0, 40});
    setTextBlock(gpNo, 60, Qt::AlignHCenter);
    buildSchedule(trackInfo, texts);
    // At the right end of the first date line; the dates themselves stay within 140 px.
    auto *button = new CalendarButton([this] { emit calendarExportRequested(); }, m_info);
    // The y comes from the first date label, so buildSchedule() must have run before this. The
    // button's right edge is at 212 + 264 = 476, 4 px inside the panel's 480.
    button->setPos(kScheduleX + kScheduleWidthPx - CalendarButton::kSizePx,
                   field(QStringLiteral("practiceDate_txt"))->y() - 8);
}

void UpcomingPanel_m::buildSchedule(QGraphicsItem *block, const WeekendTexts &texts)
{
    const QList<ScheduleRow> rows = scheduleRows(texts);
    // Rows are centred in the column beside the track drawing.
    const qreal columnHeight = kInfoHeightPx - kScheduleTop;
    // The column is 274 - 72 = 202 px high. Three rows take 144 px and start at 72 + 29 = 101;
    // four rows take 192 px and start at 72 + 5 = 77.
    qreal y = kScheduleTop + (columnHeight - rows.size() * kRowHeightPx) / 2;
    const QFont dateFont = Fonts::light(kDateStartPx);
    for (const ScheduleRow &row : rows) {
        // The second practice date is set in 18 px like the others but keeps its size.
        const bool keepsSize = qstrcmp(row.dateField, "practice2Date_txt") == 0;
        label(row.dateField, row.date,
              keepsSize ? dateFont : fittedFont(row.date, dateFont, kDateStartPx, kDateMaxWidthPx), Qt::white,
              block, {kScheduleX, y});
        // Two cells share the column in halves, four in quarters.
        const qreal cellWidth = kScheduleWidthPx / qMax<qsizetype>(2, row.sessions.size());
        qreal x = kScheduleX;
        for (int session : row.sessions) {
            auto *name = label("", m_root._(QString::fromLatin1(kSessionLabels[session])), Fonts::regular(11),
                               kHoloBlue, block, {x, y + kDateLineHeightPx + 5});
            // The time is placed by the measured width of the label plus 3 px, because the text
            // returned by m_root._() has no fixed length.
            label(kTimeFields[session], texts.times.at(session), Fonts::light(15), QColor(0xeeeeee), block,
                  {x + name->boundingRect().width() + kLabelGapPx, y + kDateLineHeightPx});
            x += cellWidth;
        }
        y += kRowHeightPx;
    }
    // Keeps field("practice2Date_txt") answering with an item in the three-row layout too; the
    // item draws nothing.
    if (texts.practice2Date.isEmpty()) // present but empty: no separate first-practice day
        label("practice2Date_txt", QString(), dateFont, Qt::white, block, {kScheduleX, kScheduleTop});
}

void UpcomingPanel_m::buildSessions(const WeekendTexts &texts)
{
    // One forecast of the row: its heading before m_root._() is applied, the index of its session
    // in texts.shown, and the session length as text, which parseDecimal() turns into a number
    // below.
    struct Column {
        const char *name;
        int session;
        QString lengthHours;
    };
    // Practice is represented by FP2 and qualifying by Q1. The order of the entries is the order
    // of the columns from left to right.
    const Column columns[] = {{"Practice", int(Session::FP2), m_race.session1Length},
                              {"Qualification", int(Session::Q1), m_race.session2Length},
                              {"Race", int(Session::RAC), m_race.session3Length}};
    // The three forecasts read the same documents: their period times are converted once.
    const QList<PeriodSpan> hourSpans = periodSpans(m_root, m_hour, m_race.offsetMinutes());
    const QList<PeriodSpan> daySpans = periodSpans(m_root, m_day, m_race.offsetMinutes());
    // Without a call of setPreviousForecasts() these are default-constructed documents, and they
    // are handed over all the same. The hour document comes first here, the reverse of that
    // setter's parameters.
    const PreviousForecast previous{m_previousHour, m_previousDay,
                                    periodSpans(m_root, m_previousHour, m_race.offsetMinutes()),
                                    periodSpans(m_root, m_previousDay, m_race.offsetMinutes())};
    for (int i = 0; i < 3; ++i) {
        // Each forecast receives this panel, but m_zoom is created only after the loop, so
        // sessionZoom() still returns null while the forecasts are constructed and adopted.
        auto *forecast = new sessionForecast(
            m_root, *this, m_hour, m_day, texts.shown.at(columns[i].session),
            parseDecimal(columns[i].lengthHours), m_root._(QString::fromLatin1(columns[i].name)),
            m_race.offsetMinutes());
        // The spans and the previous forecast are handed over before adopt(), since joining the
        // scene is what makes such a part lay itself out.
        forecast->setPeriodSpans(hourSpans, daySpans);
        forecast->setPreviousForecast(previous);
        // The columns are 478 / 3, about 159.3 px, apart. The first is moved in by one pixel,
        // which gives x = 1, 159.3 and 318.7.
        adopt(forecast, this, QPointF(i == 0 ? 1 : i * 478.0 / 3, kSessionsY));
        m_sessions.append(forecast);
    }
    m_zoom = new SessionZoomView;
    adopt(m_zoom, this, kZoomPos);
    // Starts in the opposite state to the small forecasts, because toggleSessions() inverts each
    // side rather than setting a chosen one.
    m_zoom->setVisible(false);
    connect(m_zoom, &SessionZoomView::tapped, this, &UpcomingPanel_m::toggleSessions);
}

void UpcomingPanel_m::buildTitleBar()
{
    m_titleBar = new Layer(this, QStringLiteral("titleBar"));
    m_titleBar->setPos(3, kTitleBarY);
    // The note of a stored forecast's age keeps its size at the right; the title takes what is left.
    qreal titleWidth = kTitleBarWidthPx - 20;
    if (!m_forecastAge.isEmpty()) {
        // The note is made before the title, whose limit depends on the note's final width. It
        // starts at 13 px and shrinks only if it is wider than half the space, 454 / 2 = 227 px.
        m_ageText = fittedText(m_forecastAge, Fonts::regular(13), 13, titleWidth / 2, kStaleNoteColour, m_titleBar);
        m_ageText->setObjectName(QStringLiteral("age_txt"));
        const QRectF box = m_ageText->boundingRect();
        m_ageText->setPos(kTitleBarWidthPx - 8 - box.width(), (kTitleBarHeightPx - box.height()) / 2);
        // Takes off the note's box and a gap of 8 px: a box 150 px wide leaves the title 454 - 158
        // = 296 px.
        titleWidth -= box.width() + 8;
    }
    const QString text = m_root._(QStringLiteral("10 day forecast for ")) + m_race.circuit;
    m_title = fittedText(text, Fonts::mediumItalic(15), 15, titleWidth, Qt::white, m_titleBar);
    m_title->setObjectName(QStringLiteral("title_txt"));
    m_title->setPos(12, (kTitleBarHeightPx - m_title->boundingRect().height()) / 2);
}

void UpcomingPanel_m::requestImages()
{
    m_images = new DownloadQueue(QStringLiteral("upcomingImages"), this);
    // Connected before start(), so that an item completing at once is placed as well.
    connect(m_images, &DownloadQueue::itemCompleted, this, &UpcomingPanel_m::placeImage);
    const QUrl base = m_root.dataServerBase();
    m_images->append(QStringLiteral("trackImage"),
                     base.resolved(QUrl(QStringLiteral("img/tracksv2/") + m_race.trackImageName())),
                     DownloadQueue::Kind::Image);
    m_images->append(QStringLiteral("flagImage"), base.resolved(QUrl(m_race.flagPath())),
                     DownloadQueue::Kind::Image);
    m_images->start();
}

void UpcomingPanel_m::placeImage(const QString &itemName)
{
    const QImage image = m_images->image(itemName);
    // An item without a usable image changes nothing: a picture placed earlier stays.
    if (image.isNull())
        return;
    auto *item = new QGraphicsPixmapItem(QPixmap::fromImage(image), m_info);
    item->setTransformationMode(Qt::SmoothTransformation);
    setItemName(item, itemName);
    if (itemName == QLatin1String("trackImage")) {
        const QSizeF shown = trackDrawingSize(image.size());
        // The item is scaled while its pixmap keeps the full resolution. One factor serves both
        // axes, so the proportions hold: an image 400 px wide that is to be shown at 200 px gets
        // 0.5.
        item->setScale(shown.width() / image.width());
        item->setPos(4, trackDrawingY(shown.height()));
        // Deleting the earlier drawing also takes it out of the block and the scene. On the first
        // arrival the pointer is null and the delete does nothing.
        delete m_trackImage;
        m_trackImage = item;
    } else {
        // The flag is not scaled: it appears at its own pixel size in the block's top left corner.
        item->setPos(0, 0);
        delete m_flagImage;
        m_flagImage = item;
    }
}

void UpcomingPanel_m::toggleSessions()
{
    // buildSessions() fills this list and then creates m_zoom, so once it has run a non-empty list
    // also means that the zoom view exists.
    if (m_sessions.isEmpty())
        return;
    // The last forecast stands for the whole row. Its state is read once, before the loop changes
    // it.
    const bool showSmall = !m_sessions.last()->isVisible();
    for (sessionForecast *forecast : m_sessions)
        forecast->setVisible(showSmall);
    m_zoom->setVisible(!m_zoom->isVisible());
}

bool UpcomingPanel_m::isZoomOpen() const
{
    return m_zoom && m_zoom->isVisible();
}

QGraphicsItem *UpcomingPanel_m::field(const QString &name) const
{
    // Searches below the information block only, so "title_txt" and "age_txt", which belong to the
    // title bar, are not found here.
    return findItemNamed(m_info, name);
}

QRectF UpcomingPanel_m::boundingRect() const
{
    // The height is 511 + 30 + 5 + 225 = 771 px, the same before and after building.
    return {0, 0, kWidthPx,
            kTitleBarY + kTitleBarHeightPx + kWeekChartGapPx + kWeekChartHeightPx};
}

void UpcomingPanel_m::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // The panel itself paints the bar's background, beneath the texts, which are child items.
    // Before the title bar exists there is nothing to put a background under.
    if (!m_titleBar)
        return;
    const QRectF bar(3, kTitleBarY, kTitleBarWidthPx, kTitleBarHeightPx);
    painter->fillRect(bar, QColor(0x262626));
    painter->fillRect(QRectF(bar.left(), bar.top(), 3, bar.height()), kHoloBlue);
}

QVariant UpcomingPanel_m::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Removal from a scene sends the same change with scene() null, and must not start a build.
    if (change == ItemSceneHasChanged && scene())
        build();
    return Panel::itemChange(change, value);
}

} // namespace brisquel
