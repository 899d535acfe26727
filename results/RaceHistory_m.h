#pragma once

#include "app/base/Panel.h"
#include "results/ResultsClient.h"

#include <QGraphicsObject>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace brisquel {

class AppRoot;
class DownloadQueue;
class NativeDialogs;
class ShiftLoadbar;

/// The full classification of one session of one past weekend, for a circuit, season, session
/// and class chosen from lists the results service gives. Work starts when the panel is first
/// placed on a scene. Two queues of one download each: the lists ("trackseason", "seasons",
/// "sessionData") and the classification ("historyData"). A new choice replaces the answer on
/// its way that it makes stale; the table is shown with the labels of the choice it answers, and
/// the loading bar stays while any answer is on its way. A list that fails or comes empty shows
/// the no-history form once and opens nothing.
class RaceHistory_m : public Panel {
    Q_OBJECT
public:
    static constexpr qreal kWidthPx = 474;
    static constexpr qreal kRowHeightPx = 36;

    /// An empty `track` opens on the circuit list; a `season` only counts with a track, and the
    /// session only with a season.
    RaceHistory_m(AppRoot &root, NativeDialogs &dialogs, int stageWidth, const QString &track = {},
                  const QString &session = QStringLiteral("RAC"), const QString &season = {},
                  QGraphicsItem *parent = nullptr);
    ~RaceHistory_m() override;

    QString track() const { return m_track; }
    QString season() const { return m_season; }
    QString session() const { return m_session; }
    QString classCode() const { return m_classCode; }
    /// Result rows shown, and whether the no-history form is shown.
    int rowCount() const { return m_rows.size(); }
    bool showsNoHistory() const { return m_noHistory != nullptr; }
    bool isLoading() const { return m_loadbar != nullptr; }
    DownloadQueue *listQueue() const { return m_lists; }
    DownloadQueue *resultQueue() const { return m_result; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override;

signals:
    void HistoryReady();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    /// What a classification answers, for its labels and class button.
    struct Choice {
        QString track, season, session, classCode;
    };
    /// What the session list on its way does when it comes.
    enum class OnSessions {
        Act, ///< opens the session list, or asks for the chosen session's classification
        Keep ///< only keeps the list: the classification has been asked for already
    };

    void start();
    void requestSessions(OnSessions then);
    /// The classification of the current choice; the opening's session set until another session
    /// is picked.
    void requestCurrentClassification();
    void requestList(const QString &name, const DatasetRequest &request, bool emptyFirst = true);
    void requestClassification(const DatasetRequest &request);
    void listArrived(const QString &name);
    void classificationArrived(bool ok);
    void seasonsArrived(const QStringList &values);
    void sessionsArrived(const QStringList &values);
    void openCircuitList();
    void openSeasonList();
    void openSessionList();
    void openClassList();
    void showTable(const QList<ResultRow> &rows, const Choice &answered);
    void noHistoryData();
    /// Opens the list of the first choice still missing, unless that list is empty.
    void offerMissingChoice();
    void placeButtons(const QString &classCode);
    void setLabels(const Choice &choice);
    void clearTable();
    /// Shows the loading bar while an answer is on its way, and removes it otherwise.
    void updateLoadbar();
    void buttonTapped(const QString &name);

    AppRoot &m_root;
    NativeDialogs &m_dialogs;
    int m_stageWidth;
    QString m_track, m_season, m_session;
    QString m_classCode = QStringLiteral("MGP");
    bool m_takeNewest = false;
    OnSessions m_onSessions = OnSessions::Act;
    bool m_openingSession = false; ///< the session is the set the panel was opened on
    bool m_openCircuitsOnArrival = false;
    QStringList m_listsOnTheWay;
    bool m_tableOnTheWay = false;
    Choice m_asked; ///< what the classification on its way answers
    QStringList m_circuits, m_seasons, m_sessions;
    bool m_circuitsLoaded = false;
    DownloadQueue *m_lists = nullptr;
    DownloadQueue *m_result = nullptr;
    ShiftLoadbar *m_loadbar = nullptr;
    QList<QGraphicsItem *> m_buttons;
    QList<QGraphicsItem *> m_labels;
    QList<QGraphicsItem *> m_rows;
    QGraphicsItem *m_header = nullptr;
    QGraphicsItem *m_noHistory = nullptr;
    qreal m_height = 0;
    bool m_started = false;
};

} // namespace brisquel
