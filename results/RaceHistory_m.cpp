/*
 * Fetches and draws a past classification, going from circuit to season to session for whatever is
 * still unchosen. Entering a scene starts the first requests; the queues' signals bring answers to
 * listArrived() and classificationArrived(), which store the values, open the next choice list or
 * draw the result. A choice callback first changes the chosen track, season, session or class and
 * then asks for what depends on it. Drawing goes through showTable() or noHistoryData(), and both
 * begin with clearTable(), so the two forms never stand together.
 */
#include "results/RaceHistory_m.h"

#include "app/base/AppRoot.h"
#include "app/base/Fonts.h"
#include "app/base/ShiftLoadbar.h"
#include "app/base/Taps.h"
#include "app/base/TextStyles.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "results/RaceHistoryRules.h"
#include "results/ResultsWidgets.h"

#include <QDebug>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>

#include <limits>
#include <memory>

namespace brisquel {

namespace {

constexpr qreal kClassButtonY = 0;
constexpr qreal kButtonHeightPx = 44;
constexpr qreal kChoiceButtonsY = 50;
constexpr qreal kChoiceButtonWidthPx = 232;
constexpr qreal kLabelsY = 102;
constexpr qreal kHeaderY = 128;
constexpr qreal kHeaderHeightPx = 30;
// The header ends where the rows begin: 128 + 30 = 158.
constexpr qreal kRowsY = kHeaderY + kHeaderHeightPx;
constexpr qreal kNoHistoryY = 140;
constexpr qreal kRiderX = 56;
constexpr qreal kTimeX = 300;
constexpr qreal kDnfX = 420;

/// Released no later than 350 ms after the press, at most 30 px up or down.
constexpr TapLimits kButtonTap{350, std::numeric_limits<qreal>::infinity(), 30};

// Each name is the key of a download's content in its queue; for the lists it also tells
// listArrived() which one came.
const QString kCircuitsItem = QStringLiteral("trackseason");
const QString kSeasonsItem = QStringLiteral("seasons");
const QString kSessionsItem = QStringLiteral("sessionData");
const QString kHistoryItem = QStringLiteral("historyData");


} // namespace

RaceHistory_m::RaceHistory_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &track,
                             const QString &session, const QString &season, QGraphicsItem *parent)
    : Panel(parent), m_root(root), m_dialogs(dialogs), m_stageWidth(stageWidth), m_track(track)
{
    setObjectName(QStringLiteral("RaceHistory_m"));
    // Without both a track and a season the given session is dropped too. The empty m_session
    // later makes sessionsArrived() open the session list instead of asking for a classification.
    if (!track.isEmpty() && !season.isEmpty()) {
        m_season = season;
        m_session = session;
    }
}

RaceHistory_m::~RaceHistory_m() = default;

QVariant RaceHistory_m::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // This change is also reported when the item leaves a scene, hence the test for a scene.
    // m_started keeps a move to another scene from building the queues a second time.
    if (change == ItemSceneHasChanged && scene() && !m_started)
        start();
    return Panel::itemChange(change, value);
}

// Builds the queues and picks one of three openings: track and season known, nothing known, or
// only the track known. Until this has run, listQueue() and resultQueue() return null.
void RaceHistory_m::start()
{
    m_started = true;
    m_lists = new DownloadQueue(QStringLiteral("raceHistoryLists"), this);
    m_result = new DownloadQueue(QStringLiteral("raceHistoryResult"), this);
    for (DownloadQueue *queue : {m_lists, m_result})
        queue->setMaxConnections(1);
    // A failed list reads as an empty one, a failed classification as one without rows.
    connect(m_lists, &DownloadQueue::itemFailed, this, [this](const QString &name, const QString &reason) {
        qWarning().noquote() << "race history:" << name << reason;
        listArrived(name);
    });
    connect(m_result, &DownloadQueue::itemFailed, this, [this](const QString &name, const QString &reason) {
        qWarning().noquote() << "race history:" << name << reason;
        classificationArrived(false);
    });
    connect(m_lists, &DownloadQueue::itemCompleted, this, &RaceHistory_m::listArrived);
    connect(m_result, &DownloadQueue::itemCompleted, this, [this] { classificationArrived(true); });

    if (!m_track.isEmpty() && !m_season.isEmpty()) {
        // The classification can be asked for at once, so the session list is fetched alongside it
        // just to be ready for the session button. Keep stops its arrival from asking for the same
        // table again.
        m_openingSession = true;
        requestCurrentClassification();
        requestSessions(OnSessions::Keep);
    } else if (m_track.isEmpty()) {
        m_openCircuitsOnArrival = true;
        requestList(kCircuitsItem, RaceHistoryData::circuits(m_classCode));
    } else {
        // With only a track given, seasons 2019 and 2021 lead to 2021 being taken without a
        // question. The sessions of 2021 are then requested, and their list opens because no
        // session is set.
        m_takeNewest = true;
        requestList(kSeasonsItem, RaceHistoryData::seasons(m_classCode, m_track));
    }
}

void RaceHistory_m::requestList(const QString &name, const DatasetRequest &request, bool emptyFirst)
{
    // The names go together with the downloads they stand for; a name left behind would hold the
    // loading bar up. Callers pass false to let a list already on its way finish.
    if (emptyFirst) {
        m_lists->empty();
        m_listsOnTheWay.clear();
    }
    // Noted before the queue starts, so an answer finds its name to remove however soon it comes.
    m_listsOnTheWay.append(name);
    m_lists->append(name, datasetUrl(m_root.dataServerBase(), request));
    m_lists->start();
    updateLoadbar();
}

void RaceHistory_m::requestSessions(OnSessions then)
{
    // Holds for the latest session request, since sessionsArrived() reads it only when the list
    // comes.
    m_onSessions = then;
    requestList(kSessionsItem, RaceHistoryData::sessions(m_classCode, m_track, m_season));
}

void RaceHistory_m::requestClassification(const DatasetRequest &request)
{
    m_result->empty();
    // A copy of the choice as it is now. showTable() labels the table from this copy, so later
    // changes to the members cannot put a wrong heading over the rows.
    m_asked = {m_track, m_season, m_session, m_classCode};
    m_tableOnTheWay = true;
    m_result->append(kHistoryItem, datasetUrl(m_root.dataServerBase(), request));
    m_result->start();
    updateLoadbar();
}

void RaceHistory_m::requestCurrentClassification()
{
    requestClassification(m_openingSession
                              ? RaceHistoryData::openingClassification(m_classCode, m_season, m_track, m_session)
                              : RaceHistoryData::classification(m_classCode, m_season, m_track, m_session));
}

// Takes both completed and failed lists and hands the values on by name.
void RaceHistory_m::listArrived(const QString &name)
{
    // Must come before the values are handled: openSessionList() stays silent while the session
    // list counts as on its way, so an empty list would otherwise not show the no-history form.
    m_listsOnTheWay.removeAll(name);
    updateLoadbar();
    const QStringList values = readValues(m_lists->content(name));
    if (name == kCircuitsItem) {
        m_circuits = values;
        m_circuitsLoaded = !values.isEmpty();
        // Cleared before the list opens, so one request opens it once and a later arrival of
        // circuits is merely stored.
        if (m_openCircuitsOnArrival) {
            m_openCircuitsOnArrival = false;
            openCircuitList();
        }
    } else if (name == kSeasonsItem) {
        seasonsArrived(values);
    } else if (name == kSessionsItem) {
        sessionsArrived(values);
    }
}

void RaceHistory_m::seasonsArrived(const QStringList &values)
{
    m_seasons = newestFirst(values);
    // m_takeNewest is set only when the panel opens on a track without a season. Picking a circuit
    // clears it, and from then on the user chooses the season.
    if (!m_takeNewest) {
        openSeasonList();
        return;
    }
    if (m_seasons.isEmpty()) {
        noHistoryData();
        emit HistoryReady();
        return;
    }
    m_season = m_seasons.first();
    clearTable();
    requestSessions(OnSessions::Act);
}

void RaceHistory_m::sessionsArrived(const QStringList &values)
{
    m_sessions = values;
    if (m_onSessions == OnSessions::Keep)
        return;
    // A session chosen earlier, such as RAC, carries over to the new season and its classification
    // is requested directly; the list opens only when there is none.
    if (m_session.isEmpty())
        openSessionList();
    else
        requestCurrentClassification();
}

// A failure and an answer without rows both end in the no-history form. HistoryReady is emitted in
// either case, after the panel has been redrawn.
void RaceHistory_m::classificationArrived(bool ok)
{
    m_tableOnTheWay = false;
    updateLoadbar();
    const QList<ResultRow> rows = ok ? readRows(m_result->content(kHistoryItem)) : QList<ResultRow>();
    if (rows.isEmpty())
        noHistoryData();
    else
        showTable(rows, m_asked);
    emit HistoryReady();
}

// A new circuit or season makes the classification on its way stale: it is dropped.
void RaceHistory_m::openCircuitList()
{
    if (m_circuits.isEmpty()) {
        noHistoryData();
        return;
    }
    // The current track's place in the list is passed along, or -1 when it is not there. On a
    // negative index the callback keeps the track and still goes on to request the seasons.
    chooseOne(m_dialogs, *this, m_root._(QStringLiteral("Choose Circuit")), m_circuits, int(m_circuits.indexOf(m_track)),
              [this](int index) {
        if (index >= 0)
            m_track = m_circuits.value(index);
        m_takeNewest = false;
        // From here on the session is matched by its exact name, no longer by the wider test of
        // the opening request.
        m_openingSession = false;
        m_result->empty();
        // The loading bar needs no update here, because requestList() does that after adding the
        // new name.
        m_tableOnTheWay = false;
        requestList(kSeasonsItem, RaceHistoryData::seasons(m_classCode, m_track));
    });
}

void RaceHistory_m::openSeasonList()
{
    if (m_seasons.isEmpty()) {
        noHistoryData();
        return;
    }
    chooseOne(m_dialogs, *this, m_track, m_seasons, int(m_seasons.indexOf(m_season)), [this](int index) {
        if (index >= 0)
            m_season = m_seasons.value(index);
        m_openingSession = false;
        clearTable();
        m_result->empty();
        m_tableOnTheWay = false;
        // Act lets the arriving session list decide the next step: ask for the classification if a
        // session is set, or else open the list.
        requestSessions(OnSessions::Act);
    });
}

void RaceHistory_m::openSessionList()
{
    if (m_sessions.isEmpty()) {
        if (!m_listsOnTheWay.contains(kSessionsItem)) // a tap before the list came does nothing
            noHistoryData();
        return;
    }
    chooseOne(m_dialogs, *this, m_track + QStringLiteral(" - ") + m_season, m_sessions,
              int(m_sessions.indexOf(m_session)), [this](int index) {
        // A negative index keeps both the session and the opening flag, so a panel opened on
        // qualifying goes on asking for QP and Q2 together. Picking an entry narrows the request
        // to that one session.
        if (index >= 0) {
            m_session = m_sessions.value(index);
            m_openingSession = false;
        }
        clearTable();
        requestCurrentClassification();
    });
}

void RaceHistory_m::openClassList()
{
    // The index comes from classNames() and is used on classCodes(), so both lists must keep the
    // same order.
    chooseOne(m_dialogs, *this, m_track + QStringLiteral(" - ") + m_season, classNames(),
              int(classCodes().indexOf(m_classCode)), [this](int index) {
        if (index >= 0)
            m_classCode = classCodes().value(index);
        clearTable();
        // The class change leaves track, season and session alone, so the table can be requested
        // immediately. The session list travels in the other queue; emptying that one does not
        // touch this request.
        requestCurrentClassification();
        requestSessions(OnSessions::Keep);
    });
}

void RaceHistory_m::buttonTapped(const QString &name)
{
    if (name == QLatin1String("classButton")) {
        openClassList();
    } else if (name == QLatin1String("selectSession")) {
        openSessionList();
    } else if (name == QLatin1String("selectTrack")) {
        if (m_circuitsLoaded) {
            openCircuitList();
            return;
        }
        clearTable();
        m_openCircuitsOnArrival = true;
        // Passing false keeps a session list that may still be on its way, since opening the
        // circuit list does not by itself change the choice.
        requestList(kCircuitsItem, RaceHistoryData::circuits(m_classCode), false);
    }
}

// Replaces all three buttons, so it can be called again for each redraw. Their titles are given
// the button as parent and go away with it.
void RaceHistory_m::placeButtons(const QString &classCode)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // The returned callback keeps only the pointer to the name, which is fine for the string
    // literals used here; a temporary string would be gone by the time of the tap.
    const auto tapped = [this](const char *name) { return [this, name] { buttonTapped(QLatin1String(name)); }; };
    auto *classButton = new TapBar(QStringLiteral("classButton"), QRectF(0, kClassButtonY, kWidthPx, kButtonHeightPx),
                                   kButtonTap, tapped("classButton"), this);
    classTitle(m_root._(QStringLiteral("MotoGP / Moto2 / Moto3")), classCode, kWidthPx, classButton)
        ->setPos(0, kClassButtonY + 10);
    m_buttons.append(classButton);
    // The second button starts at 474 - 232 = 242, which leaves a gap of 10 after the first one.
    const struct {
        const char *name;
        const char *title;
        qreal x;
    } choices[] = {{"selectTrack", "Select track", 0}, {"selectSession", "Select Session", kWidthPx - kChoiceButtonWidthPx}};
    for (const auto &choice : choices) {
        auto *button = new TapBar(QLatin1String(choice.name),
                                  QRectF(choice.x, kChoiceButtonsY, kChoiceButtonWidthPx, kButtonHeightPx), kButtonTap,
                                  tapped(choice.name), this);
        QGraphicsTextItem *title = namedText(m_root._(QLatin1String(choice.title)), Fonts::light(17), Qt::white, button,
                                          QLatin1String(choice.name) + QStringLiteral("_txt"), choice.x, kChoiceButtonsY + 11);
        setTextBlock(title, kChoiceButtonWidthPx, Qt::AlignHCenter);
        m_buttons.append(button);
    }
}

void RaceHistory_m::setLabels(const Choice &choice)
{
    qDeleteAll(m_labels);
    m_labels.clear();
    m_labels.append(namedText(m_root._(QStringLiteral("Track: ")) + choice.track + QStringLiteral(" - ") + choice.season,
                           Fonts::light(15), QColor(0xdddddd), this, QStringLiteral("trackLabel"), 6, kLabelsY));
    QGraphicsTextItem *session = namedText(m_root._(QStringLiteral("Session: ")) + choice.session, Fonts::light(15),
                                        QColor(0xdddddd), this, QStringLiteral("sessionLabel"), 240, kLabelsY);
    // The block ends at 240 + 228 = 468, 6 px from the right edge, matching the track label's
    // margin on the left.
    setTextBlock(session, kWidthPx - 246, Qt::AlignRight);
    m_labels.append(session);
}

// Takes class and labels from the answered choice, not from the current members.
void RaceHistory_m::showTable(const QList<ResultRow> &rows, const Choice &answered)
{
    clearTable();
    placeButtons(answered.classCode);
    setLabels(answered);
    auto *header = new QGraphicsRectItem(0, 0, kWidthPx, kHeaderHeightPx, this);
    header->setPen(Qt::NoPen);
    header->setBrush(QColor(255, 255, 255, 20));
    header->setPos(0, kHeaderY);
    const QFont headerFont = Fonts::regular(14);
    namedText(m_root._(QStringLiteral("Pos")), headerFont, kHoloBlue, header, QStringLiteral("posHeader"), 8, 6);
    namedText(m_root._(QStringLiteral("Rider")), headerFont, kHoloBlue, header, QStringLiteral("riderHeader"), kRiderX, 6);
    namedText(m_root._(QStringLiteral("Time/Gap")), headerFont, kHoloBlue, header, QStringLiteral("timeHeader"), kTimeX, 6);
    m_header = header;
    for (int i = 0; i < rows.size(); ++i) {
        auto *band = new RowBand(i, this);
        band->setPos(0, kRowsY + i * RowBand::kHeightPx);
        const ResultRow &row = rows.at(i);
        // The position shown is the row's place in the answer, not its pos field, so the numbering
        // relies on the order the request asked for.
        namedText(QString::number(i + 1), Fonts::thin(20), Qt::white, band, QStringLiteral("pos_txt"), 10, 6);
        namedText(row.value(QStringLiteral("rider")), Fonts::regular(16), Qt::white, band, QStringLiteral("rider_txt"),
               kRiderX, 8);
        namedText(row.value(QStringLiteral("timegap")), Fonts::light(15), QColor(0xdddddd), band,
               QStringLiteral("timegap_txt"), kTimeX, 9);
        // The field is compared as text: readRows() keeps strings and numbers only, so the mark
        // depends on the string "true".
        if (row.value(QStringLiteral("dnf")) == QLatin1String("true"))
            namedText(QStringLiteral("DNF"), Fonts::regular(14), QColor(0xFF4444), band, QStringLiteral("dnf_txt"), kDnfX, 9);
        m_rows.append(band);
    }
    // Qt needs this call before boundingRect() changes, and m_height feeds that rectangle. Twenty
    // rows give 158 + 20 * 36 + 10 = 888.
    prepareGeometryChange();
    m_height = kRowsY + rows.size() * kRowHeightPx + 10;
}

// Draws the form with the current choice, then offers the first missing one. This cannot loop:
// offerMissingChoice() opens only lists that have entries, and the open functions come back here
// only for empty ones.
void RaceHistory_m::noHistoryData()
{
    clearTable();
    placeButtons(m_classCode);
    setLabels({m_track, m_season, m_session, m_classCode});
    QGraphicsTextItem *text = namedText(m_root._(QStringLiteral("History unavailable for this selection")),
                                     Fonts::lightItalic(21), QColor(0xcccccc), this, QStringLiteral("noHistory_txt"), 0,
                                     kNoHistoryY);
    setTextBlock(text, kWidthPx, Qt::AlignHCenter);
    m_noHistory = text;
    offerMissingChoice();
}

void RaceHistory_m::offerMissingChoice()
{
    // Tested in the order the choices depend on each other, since seasons need a track and
    // sessions need both.
    if (m_track.isEmpty() && !m_circuits.isEmpty())
        openCircuitList();
    else if (!m_track.isEmpty() && m_season.isEmpty() && !m_seasons.isEmpty())
        openSeasonList();
    else if (!m_track.isEmpty() && !m_season.isEmpty() && m_session.isEmpty() && !m_sessions.isEmpty())
        openSessionList();
}

// Leaves buttons and labels in place, so the choices stay reachable while the next answer loads.
// The pointers are reset because showsNoHistory() tests one of them and the next call deletes
// through both.
void RaceHistory_m::clearTable()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    delete m_header;
    m_header = nullptr;
    delete m_noHistory;
    m_noHistory = nullptr;
    prepareGeometryChange();
    m_height = kRowsY;
}

void RaceHistory_m::updateLoadbar()
{
    // One bar serves both queues: it goes away only when neither the table nor any list is
    // awaited.
    const bool waiting = m_tableOnTheWay || !m_listsOnTheWay.isEmpty();
    if (waiting && !m_loadbar)
        m_loadbar = brisquel::showLoadbar(this, m_stageWidth, nullptr);
    else if (!waiting) {
        delete m_loadbar;
        m_loadbar = nullptr;
    }
}

QRectF RaceHistory_m::boundingRect() const
{
    // A height of at least 300 keeps room for the no-history text after clearTable() has cut
    // m_height to 158.
    return {0, 0, kWidthPx, std::max<qreal>(m_height, 300)};
}

void RaceHistory_m::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    paintPanelBackground(painter, boundingRect());
}

} // namespace brisquel
