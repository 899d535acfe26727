/*
 * Runs a script of commands against the live app, one at a time on the event loop, and writes the
 * app's state as JSON. A script is read and checked in full first, which lets the run use the
 * arguments without testing them again. Each command ends by queuing the next one, by failing with
 * the script line, or by ending the app. Waits keep their condition in members and are polled by a
 * timer and by stage events, so nothing blocks the loop while the app works. The item list and the
 * lookup of an item by name share one test of what is visible.
 */
#include "app/automation/Automation.h"

#include "app/LoadingScreen.h"
#include "app/MainRoot.h"
#include "app/MainViewport.h"
#include "app/base/ItemNames.h"
#include "news/InAppBrowser.h"
#include "news/NewsRegionDialog.h"
#include "platform/Analytics.h"
#include "platform/Dialogs.h"
#include "platform/DownloadQueue.h"
#include "platform/LocalStore.h"
#include "platform/OutsideApps.h"
#include "platform/PushClient.h"
#include "platform/Stage.h"
#include "platform/Tween.h"
#include "weather/ForecastView.h"
#include "weather/sessionForecast.h"

#include <QAbstractGraphicsShapeItem>
#include <QAccessible>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaEnum>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>

namespace brisquel {

namespace {

// Used when a `wait` line gives no timeout of its own.
constexpr int kDefaultWaitMs = 10000;
constexpr int kPollMs = 20;
// A tap's touch-up follows its touch-down on the next turn of the event loop, so that a busy
// machine cannot stretch it past the tap time limits.
constexpr int kTapHoldMs = 0;
// The first poll is made as the wait starts, so an app that is already idle is through after two
// more, about 40 ms at 20 ms each. A stage event adds a poll that counts as well.
constexpr int kIdlePollsNeeded = 3; // idle must hold over a few polls: zero-delay work settles

// Both the list of known verbs and their argument counts. A new command needs an entry here and a
// branch in runNext(); with the entry alone it would pass the check, and the script would then
// stand still, as nothing would call finishCommand().
const QHash<QString, int> &argumentCounts()
{
    static const QHash<QString, int> counts{
            {QStringLiteral("wait"), 1},       {QStringLiteral("sleep"), 1},
            {QStringLiteral("tap"), 2},        {QStringLiteral("press"), 2},
            {QStringLiteral("move"), 2},       {QStringLiteral("release"), 2},
            {QStringLiteral("drag"), 5},       {QStringLiteral("tap-item"), 1},
            {QStringLiteral("key"), 1},        {QStringLiteral("deactivate"), 0},
            {QStringLiteral("activate"), 0},
            {QStringLiteral("dialog-pick"), 1}, {QStringLiteral("dialog-button"), 1},
            {QStringLiteral("dialog-cancel"), 0}, {QStringLiteral("dialog-dismiss"), 0},
            {QStringLiteral("screenshot"), 1},
            {QStringLiteral("dump"), 1},       {QStringLiteral("quit"), 0},
            {QStringLiteral("dump-accessible"), 1},
            {QStringLiteral("news-region"), 0},
    };
    return counts;
}

/// A key of the `key` command: a Qt key name as QKeySequence writes it ("Tab", "Shift+Tab",
/// "Space", "Return", "PgDown", "F10") or as the Qt::Key enumeration does ("Key_PageDown").
std::optional<QKeyCombination> scriptKey(const QString &name)
{
    // The enumeration is tried first: "Tab" is looked up as "Key_Tab" and found. "Shift+Tab" and
    // "PgDown" are no enumerators, so they fall through to the key sequence parser, which also
    // reads the modifiers.
    const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
    bool known = false;
    const int enumKey = keys.keyToValue(qPrintable(name.startsWith(QLatin1String("Key_")) ? name : QStringLiteral("Key_") + name), &known);
    if (known)
        return QKeyCombination(Qt::Key(enumKey));
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    // A key sequence can hold several chords, as in "Ctrl+K, Ctrl+C"; the command sends a single
    // press, so exactly one chord is accepted.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return sequence[0];
}

QString accessibleRoleName(QAccessible::Role role)
{
    // The lookup gives null for a value that has no enumerator, such as an application's own role;
    // its number is written then.
    const char *name = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return name ? QString::fromLatin1(name) : QString::number(int(role));
}

QJsonObject rectJson(const QRect &r)
{
    return {{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()}, {QStringLiteral("w"), r.width()},
            {QStringLiteral("h"), r.height()}};
}

/// An accessible object and its children as the screen reader sees them.
QJsonObject accessibleJson(QAccessibleInterface *iface)
{
    // A missing child still becomes an empty object in its parent's array, so the array positions
    // keep matching the child indexes.
    if (!iface || !iface->isValid())
        return {};
    const QAccessible::State s = iface->state();
    QJsonObject state{{QStringLiteral("focusable"), bool(s.focusable)}, {QStringLiteral("focused"), bool(s.focused)}};
    // The member is left out for objects that cannot be checked, which keeps "not checkable" apart
    // from "not checked".
    if (s.checkable)
        state.insert(QStringLiteral("checked"), bool(s.checked));
    QJsonArray children;
    for (int i = 0; i < iface->childCount(); ++i)
        children.append(accessibleJson(iface->child(i)));
    return QJsonObject{{QStringLiteral("role"), accessibleRoleName(iface->role())},
                       {QStringLiteral("name"), iface->text(QAccessible::Name)},
                       {QStringLiteral("description"), iface->text(QAccessible::Description)},
                       {QStringLiteral("value"), iface->text(QAccessible::Value)},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("rect"), rectJson(iface->rect())},
                       {QStringLiteral("children"), children}};
}

// Fractions and exponents pass too. Commands that need a whole number cut the fraction off later,
// so "sleep 12.7" waits 12 ms.
bool isNumber(const QString &s)
{
    bool ok = false;
    s.toDouble(&ok);
    return ok;
}

QString colorName(const QColor &c)
{
    // Written as #rrggbb, without the colour's alpha; an item's opacity is a separate member of
    // the dump.
    return c.name(QColor::HexRgb);
}

QJsonObject storeValueJson(const StoreValue &v)
{
    // Numbers and booleans keep their JSON type and the other kinds become text, so `kind` is
    // needed to tell, say, a stored text "5" from other values that read the same.
    QJsonObject o{{QStringLiteral("kind"), StoreValue::kindName(v.kind)}};
    switch (v.kind) {
    case StoreValue::Kind::Number: o.insert(QStringLiteral("value"), v.toNumber()); break;
    case StoreValue::Kind::Bool: o.insert(QStringLiteral("value"), v.value.toBool()); break;
    default: o.insert(QStringLiteral("value"), v.toText()); break;
    }
    return o;
}

} // namespace

Automation::Automation(main &root, QObject *parent)
    : QObject(parent), m_root(root), m_poll(new QTimer(this))
{
    m_root.setKeepProcessOnExit(true);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &Automation::pollWait);
    // An awaited event ends its wait at once, not at the next poll.
    connect(m_root.stage(), &Stage::stageEvent, this, &Automation::pollWait, Qt::QueuedConnection);
}

// Gives an empty text for a good command and the complaint otherwise. runNext() relies on it: it
// indexes the arguments and unwraps scriptKey() with no test of its own, so a looser check here
// would lead to reads past the list or of an empty optional.
QString Automation::checkCommand(const Command &c)
{
    const auto it = argumentCounts().constFind(c.verb);
    if (it == argumentCounts().constEnd())
        return QStringLiteral("unknown command '%1'").arg(c.verb);
    const int needed = it.value();
    // The table says one argument for `wait`, but a second one, the timeout in milliseconds, is
    // let through: "wait idle 5000".
    const bool optionalTimeout = c.verb == QLatin1String("wait") && c.args.size() == 2;
    if (c.args.size() != needed && !optionalTimeout)
        return QStringLiteral("'%1' takes %2 argument(s)").arg(c.verb).arg(needed);
    // For these verbs every argument must be a number. The prefix "dialog-p" matches `dialog-pick`
    // alone among the known verbs.
    const bool numeric = c.verb == QLatin1String("sleep") || c.verb == QLatin1String("tap")
            || c.verb == QLatin1String("press") || c.verb == QLatin1String("move")
            || c.verb == QLatin1String("release") || c.verb == QLatin1String("drag")
            || c.verb.startsWith(QLatin1String("dialog-p")) || c.verb == QLatin1String("dialog-button");
    for (int i = 0; i < c.args.size(); ++i) {
        // In a `wait` with a timeout just the second argument is tested, as the first is the name
        // of what to wait for.
        if ((numeric || (optionalTimeout && i == 1)) && !isNumber(c.args[i]))
            return QStringLiteral("'%1' is not a number").arg(c.args[i]);
    }
    // "back" and "menu" are taken before the key names because runNext() hands them to the stage's
    // own calls and not to scriptKey().
    if (c.verb == QLatin1String("key") && c.args[0] != QLatin1String("back") && c.args[0] != QLatin1String("menu")
        && !scriptKey(c.args[0]))
        return QStringLiteral("key must be back, menu or a Qt key name (Tab, Shift+Tab, Space, PgDown, F10, ...)");
    return {};
}

// Stops at the first bad line and leaves the commands before it in the list, so a false result
// means the script must not be started. `error` has to point to a string.
bool Automation::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read script %1: %2").arg(path, file.errorString());
        return false;
    }
    int line = 0;
    while (!file.atEnd()) {
        // Blank and comment lines are counted too, so the number in a message is the one an editor
        // shows.
        ++line;
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        Command c;
        c.line = line;
        c.text = text;
        // There is no quoting: each space separates, so a file path or an item name with a space
        // in it becomes two arguments and fails the count.
        QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        c.verb = words.takeFirst();
        c.args = words;
        if (const QString problem = checkCommand(c); !problem.isEmpty()) {
            *error = QStringLiteral("%1:%2: %3: %4").arg(path).arg(line).arg(text, problem);
            return false;
        }
        m_commands << c;
    }
    return true;
}

void Automation::start()
{
    // The first command waits for the event loop, so this may be called before the loop runs. It
    // matters for end() as well, since QCoreApplication::exit() has no effect without a running
    // loop.
    QTimer::singleShot(0, this, &Automation::runNext);
}

// Must be reached exactly once for each command that succeeds: a second call would skip a command,
// none would leave the script hanging. Queuing the next command gives the app a turn of the event
// loop in between and keeps a long script from nesting calls.
void Automation::finishCommand()
{
    ++m_next;
    QTimer::singleShot(0, this, &Automation::runNext);
}

void Automation::fail(const QString &reason)
{
    // The index moves on in finishCommand() alone, so it still points to the command that failed.
    // A command must therefore not call both.
    const Command &c = m_commands[m_next];
    QTextStream(stderr) << "script line " << c.line << " (" << c.text << ") failed: " << reason << '\n';
    end(1);
}

void Automation::end(int code)
{
    // The first exit code stands. The flag also stops a runNext() that was queued before the end.
    if (m_ended)
        return;
    m_ended = true;
    m_poll->stop();
    QCoreApplication::exit(code);
}

void Automation::runNext()
{
    if (m_ended)
        return;
    // Running off the end of the list is success, and so is a script with no commands at all.
    if (m_next >= m_commands.size()) {
        end(0);
        return;
    }
    const Command &c = m_commands[m_next];
    Stage *stage = m_root.stage();
    NativeDialogs *dialogs = m_root.dialogs();
    // Fit for arguments that checkCommand() has found to be numeric; for other text it would give
    // 0.
    const auto num = [&](int i) { return c.args[i].toDouble(); };
    const QString &verb = c.verb;

    if (verb == QLatin1String("wait")) {
        waitFor(c.args[0], c.args.size() > 1 ? int(num(1)) : kDefaultWaitMs);
    } else if (verb == QLatin1String("sleep")) {
        QTimer::singleShot(int(num(0)), this, &Automation::finishCommand);
    } else if (verb == QLatin1String("tap")) {
        tapAt(QPointF(num(0), num(1)));
    } else if (verb == QLatin1String("press") || verb == QLatin1String("move") || verb == QLatin1String("release")) {
        const QEvent::Type type = verb == QLatin1String("press") ? QEvent::MouseButtonPress
                : verb == QLatin1String("move")                 ? QEvent::MouseMove
                                                                : QEvent::MouseButtonRelease;
        // Each of the three sends one event and goes on, so a script can hold a touch down over
        // several commands, for example to take a screenshot between `press` and `release`.
        stage->injectTouch(type, QPointF(num(0), num(1)));
        finishCommand();
    } else if (verb == QLatin1String("drag")) {
        drag(QPointF(num(0), num(1)), QPointF(num(2), num(3)), int(num(4)));
    } else if (verb == QLatin1String("tap-item")) {
        bool found = false;
        const QPointF centre = itemCentre(c.args[0], &found);
        // Leaving through fail() skips finishCommand(), as in the branches below, so no later
        // command runs.
        if (!found)
            return fail(QStringLiteral("no visible item named '%1'").arg(c.args[0]));
        tapAt(centre);
    } else if (verb == QLatin1String("key")) {
        if (c.args[0] == QLatin1String("back"))
            stage->injectBackKey();
        else if (c.args[0] == QLatin1String("menu"))
            stage->injectMenuKey();
        else
            pressKey(*scriptKey(c.args[0]));
        finishCommand();
    } else if (verb == QLatin1String("deactivate")) {
        stage->injectDeactivate();
        finishCommand();
    } else if (verb == QLatin1String("activate")) {
        stage->injectActivate();
        finishCommand();
    } else if (verb == QLatin1String("dialog-dismiss")) {
        // Whatever is open (the what's-new dialog of a first start, say) goes; nothing open is fine.
        for (int i = 0; i < 10 && dialogs->hasOpenDialog() && dialogs->pressButton(0); ++i) {
        }
        // The loop above gives up after ten presses or at the first one refused, so a dialog that
        // keeps coming back cannot hold up the script.
        finishCommand();
    } else if (verb.startsWith(QLatin1String("dialog-"))) {
        // This branch takes any remaining verb with the prefix and treats the last case as
        // `dialog-cancel`. It has to stay below `dialog-dismiss`, which would otherwise end up as
        // a cancel and fail when nothing is open.
        const bool answered = verb == QLatin1String("dialog-pick")     ? dialogs->pick(int(num(0)))
                : verb == QLatin1String("dialog-button")               ? dialogs->pressButton(int(num(0)))
                                                                       : dialogs->cancel();
        if (!answered)
            return fail(QStringLiteral("no open dialog takes that answer"));
        finishCommand();
    } else if (verb == QLatin1String("screenshot")) {
        if (!stage->grab().save(c.args[0]))
            return fail(QStringLiteral("cannot write %1").arg(c.args[0]));
        finishCommand();
    } else if (verb == QLatin1String("dump") || verb == QLatin1String("dump-accessible")) {
        QFile out(c.args[0]);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("cannot write %1").arg(c.args[0]));
        // The state is taken at this moment, with no waiting for running work; a script that wants
        // a settled picture puts "wait idle" before it.
        const QJsonObject content = verb == QLatin1String("dump")
                ? dump()
                : accessibleJson(QAccessible::queryAccessibleInterface(stage->view()));
        out.write(QJsonDocument(content).toJson(QJsonDocument::Indented));
        // This just queues the next command. The file is closed when the branch is left, so its
        // content is complete before another command runs.
        finishCommand();
    } else if (verb == QLatin1String("news-region")) {
        // The settings row's tap, with the screen's region noted as the settings screen does.
        m_root.newsRegionDialog()->setCurrentLanguage(m_root.loadLocalItem(QStringLiteral("fancyNewsLang")).toText());
        m_root.newsLangHandler(m_root.lastTouchDown());
        finishCommand();
    } else if (verb == QLatin1String("quit")) {
        // Ends with success even if more commands follow, and does not advance the script.
        end(0);
    }
}

void Automation::pressKey(const QKeyCombination &key)
{
    // As from the keyboard: through the window, where the device keys and the focus keys are read.
    QWidget *view = m_root.stage()->view();
    // sendEvent() delivers at once and does not take ownership, so both events can live on the
    // stack, and the key's handlers have run before the next command is queued. The events carry
    // no text, just the key and its modifiers.
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(view, &press);
    QCoreApplication::sendEvent(view, &release);
}

void Automation::waitFor(const QString &what, int timeoutMs)
{
    // The whole state of the wait has to be set before pollWait() runs below, as that call may
    // already end it.
    m_waitingFor = what;
    m_waitDeadline = QDateTime::currentMSecsSinceEpoch() + timeoutMs;
    m_idleStreak = 0;
    m_poll->start();
    // Polling right away lets a condition that already holds pass without waiting for the timer.
    pollWait();
}

void Automation::pollWait()
{
    // An empty name means that no wait is running. Stage events call this at any time through a
    // queued connection, also between waits, and must not finish a command then.
    if (m_waitingFor.isEmpty())
        return;
    bool done = false;
    if (m_waitingFor == QLatin1String("idle")) {
        // One busy poll starts the count again: idle, idle, busy, idle gives 1, 2, 0, 1, and the
        // wait goes on.
        m_idleStreak = isIdle() ? m_idleStreak + 1 : 0;
        done = m_idleStreak >= kIdlePollsNeeded;
    } else if (const std::optional<bool> state = screenState(m_waitingFor)) {
        // A state is not used up by waiting: if the menu is open already, each wait for it passes.
        // A wait can ask for the state to be true, not for it to end.
        done = *state;
    } else {
        // Each wait consumes one occurrence, so an event that came before the wait still counts.
        const int seen = m_waitingFor == QLatin1String("notification")
                ? int(m_root.pushClient()->shownNotifications().size())
                : int(m_root.stage()->dispatchedEvents().count(m_waitingFor));
        // Starts at 0 for a new name. With two events seen and one consumed, the next wait for
        // that name passes at once, and the one after it holds until a third event. A misspelt
        // event name is not refused at load; it shows up as a timeout.
        int &consumed = m_consumedEvents[m_waitingFor];
        if (seen > consumed) {
            ++consumed;
            done = true;
        }
    }
    if (done) {
        // Cleared before going on, so that a poll already queued by a stage event finds no wait
        // and cannot finish the command twice.
        m_waitingFor.clear();
        m_poll->stop();
        // The condition is tested before the deadline, so one that is met by a late poll still
        // counts as success.
        finishCommand();
    } else if (QDateTime::currentMSecsSinceEpoch() > m_waitDeadline) {
        // Kept aside because the member is cleared before the message is built from it.
        const QString what = m_waitingFor;
        m_waitingFor.clear();
        fail(QStringLiteral("timed out waiting for %1").arg(what));
    }
}

bool Automation::isIdle() const
{
    // Covers downloads, tweens and the page load of an open browser; the browser may be null. A
    // timer that the app has pending is not counted.
    return DownloadQueue::activeDownloads() == 0 && Tween::running() == 0
           && !(m_root.browser() && m_root.browser()->isLoading());
}

// These names are tested before the events, so they cannot be used as event names in a wait. An
// empty result is not the same as false: false keeps waiting for the state, empty sends pollWait()
// to the event counts.
std::optional<bool> Automation::screenState(const QString &what) const
{
    if (what == QLatin1String("menuOpen"))
        return m_root.menuOpen();
    if (what == QLatin1String("settings"))
        return m_root.settingsScreen() != nullptr;
    return std::nullopt;
}

void Automation::tapAt(const QPointF &pos)
{
    // The touch stays down until the timer fires on a later turn of the loop. The command finishes
    // after the release, so the next one never sees a half-made tap.
    m_root.stage()->injectTouch(QEvent::MouseButtonPress, pos);
    QTimer::singleShot(kTapHoldMs, this, [this, pos] {
        m_root.stage()->injectTouch(QEvent::MouseButtonRelease, pos);
        finishCommand();
    });
}

void Automation::drag(const QPointF &from, const QPointF &to, int durationMs)
{
    Stage *stage = m_root.stage();
    stage->injectTouch(QEvent::MouseButtonPress, from);
    // About one move every 16 ms, and at least one however short the drag. A drag of 100 ms gets
    // 100 / 16 = 6 steps, due after 16, 33, 50, 66, 83 and 100 ms.
    const int steps = std::max(1, durationMs / 16);
    for (int i = 1; i <= steps; ++i) {
        // Positions are spread evenly: from x 0 to 60 in 6 steps gives 10, 20 and so on. The last
        // step has the factor 1, so the final move lands on the target.
        const QPointF p = from + (to - from) * (double(i) / steps);
        QTimer::singleShot(durationMs * i / steps, this, [stage, p] { stage->injectTouch(QEvent::MouseMove, p); });
    }
    // Due one millisecond after the last move, so that the release comes behind it. The next
    // command is queued from here and thus waits for the whole drag.
    QTimer::singleShot(durationMs + 1, this, [this, stage, to] {
        stage->injectTouch(QEvent::MouseButtonRelease, to);
        finishCommand();
    });
}

namespace {

/// The part of the stage where an item's drawing can be seen: the stage within every clipping
/// ancestor.
QRectF clipArea(const QGraphicsItem *item, const QRectF &stageRect)
{
    QRectF r = stageRect;
    // The walk starts at the parent because the clip flag acts on an item's children, not on the
    // item itself. It ends early once nothing is left to see.
    for (const QGraphicsItem *p = item->parentItem(); p && !r.isEmpty(); p = p->parentItem()) {
        // The ancestor's bounding rectangle in the scene stands for its shape, so a round or
        // rotated clip counts as the upright rectangle around it.
        if (p->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            r &= p->sceneBoundingRect();
    }
    return r;
}

bool shownOnStage(const QGraphicsItem *item, const QRectF &stageRect, QRectF *visibleRect)
{
    // Both calls take the ancestors into account: a hidden parent hides the item, and opacities
    // multiply up the chain. `visibleRect` is left untouched on this way out.
    if (!item->isVisible() || item->effectiveOpacity() <= 0.001)
        return false;
    *visibleRect = item->sceneBoundingRect();
    // The caller gets the item's full rectangle, even if just a corner of it shows. Items that
    // cover it are not considered, and an item with an empty rectangle counts as not shown.
    return !(*visibleRect & clipArea(item, stageRect)).isEmpty();
}

/// A chart's text as a text item named "chartLabel".
void appendChartLabel(const QString &text, const QRectF &rect, double opacity, QJsonArray *items)
{
    items->append(QJsonObject{{QStringLiteral("name"), QStringLiteral("chartLabel")},
                              {QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("text"), text},
                              {QStringLiteral("x"), rect.x()}, {QStringLiteral("y"), rect.y()},
                              {QStringLiteral("w"), rect.width()}, {QStringLiteral("h"), rect.height()},
                              {QStringLiteral("opacity"), opacity}});
}

/// The texts drawn into a chart's tiles that can be seen.
void appendChartLabels(const DrawnLabels &drawn, const QRectF &stageRect, QJsonArray *items)
{
    // The labels share one item and so the same clipping ancestors; the area is worked out once,
    // and each label's rectangle is mapped to the scene to be compared with it.
    const QRectF area = clipArea(&drawn, stageRect);
    for (const DrawnLabel &label : drawn.labels()) {
        const QRectF rect = drawn.mapRectToScene(label.rect);
        if (!(rect & area).isEmpty())
            appendChartLabel(label.text, rect, drawn.effectiveOpacity(), items);
    }
}

/// A session forecast's rain risk (null without one), that of the previous fetch and the trend.
void insertRainRisk(const sessionForecast &session, QJsonObject *o)
{
    // A risk of 0 is written as 0 and stays apart from null, which means there is no value.
    const auto number = [](std::optional<int> value) { return value ? QJsonValue(*value) : QJsonValue(); };
    o->insert(QStringLiteral("rainRisk"), number(session.rainRisk()));
    o->insert(QStringLiteral("previousRainRisk"), number(session.previousRainRisk()));
    o->insert(QStringLiteral("rainTrend"), rainTrendName(session.rainRiskTrend()));
}

QString itemType(const QGraphicsItem *item)
{
    // Text has to be tested before shapes, because QGraphicsSimpleTextItem is itself a
    // QAbstractGraphicsShapeItem and would be reported as "shape".
    if (dynamic_cast<const QGraphicsTextItem *>(item) || dynamic_cast<const QGraphicsSimpleTextItem *>(item))
        return QStringLiteral("text");
    if (dynamic_cast<const QGraphicsPixmapItem *>(item))
        return QStringLiteral("image");
    // QGraphicsLineItem does not derive from the abstract shape class, so it needs its own test.
    if (dynamic_cast<const QAbstractGraphicsShapeItem *>(item) || dynamic_cast<const QGraphicsLineItem *>(item))
        return QStringLiteral("shape");
    return {};
}

} // namespace

QPointF Automation::itemCentre(const QString &name, bool *found) const
{
    const QRectF stageRect(0, 0, m_root.stage()->width(), m_root.stage()->height());
    // Topmost items come first, so among several visible items of the same name the one drawn on
    // top is chosen.
    for (const QGraphicsItem *item : m_root.scene()->items(Qt::DescendingOrder)) {
        QRectF rect;
        if (itemName(item) == name && shownOnStage(item, stageRect, &rect)) {
            *found = true;
            // The centre of the part on the stage, so that a tap lands inside it. On a stage 480
            // wide, an item from x 400 to 600 gives 440, where its own centre, 500, would be
            // outside.
            return (rect & stageRect).center();
        }
    }
    *found = false;
    return {};
}

QJsonArray Automation::itemsJson() const
{
    const QRectF stageRect(0, 0, m_root.stage()->width(), m_root.stage()->height());
    QJsonArray items;
    // Items are listed from the bottom up: a later entry is drawn over an earlier one.
    for (const QGraphicsItem *item : m_root.scene()->items(Qt::AscendingOrder)) {
        QRectF rect;
        if (!shownOnStage(item, stageRect, &rect))
            continue;
        // Such an item is replaced by one entry for each label that can be seen, and has no entry
        // itself.
        if (const auto *drawn = dynamic_cast<const DrawnLabels *>(item)) {
            appendChartLabels(*drawn, stageRect, &items);
            continue;
        }
        if (const auto *field = dynamic_cast<const FieldText *>(item)) {
            // The position is that of the field's ink rectangle, mapped to the scene, and not the
            // bounding rectangle used for the visibility test.
            appendChartLabel(field->text(), field->mapRectToScene(field->inkRect()), field->effectiveOpacity(), &items);
            continue;
        }
        QString type = itemType(item);
        const QString name = itemName(item);
        if (type.isEmpty() && name.isEmpty())
            continue; // an unnamed container draws nothing of its own
        // A named item of another class is still listed, so that scripts can find it by its name.
        if (type.isEmpty())
            type = QStringLiteral("shape");
        QJsonObject o{{QStringLiteral("name"), name}, {QStringLiteral("type"), type},
                      {QStringLiteral("x"), rect.x()}, {QStringLiteral("y"), rect.y()},
                      {QStringLiteral("w"), rect.width()}, {QStringLiteral("h"), rect.height()},
                      {QStringLiteral("opacity"), item->effectiveOpacity()}};
        if (const auto *t = dynamic_cast<const QGraphicsTextItem *>(item)) {
            const QFont f = t->font();
            o.insert(QStringLiteral("text"), t->toPlainText());
            // Qt gives a pixel size of -1 for a font set in points; the size is then converted at
            // 96 dpi, so 12 pt becomes 12 * 96 / 72 = 16 px.
            o.insert(QStringLiteral("fontPx"), f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF() * 96 / 72));
            o.insert(QStringLiteral("color"), colorName(t->defaultTextColor()));
        } else if (const auto *s = dynamic_cast<const QGraphicsSimpleTextItem *>(item)) {
            const QFont f = s->font();
            o.insert(QStringLiteral("text"), s->text());
            o.insert(QStringLiteral("fontPx"), f.pixelSize() > 0 ? f.pixelSize() : qRound(f.pointSizeF() * 96 / 72));
            o.insert(QStringLiteral("color"), colorName(s->brush().color()));
        } else if (const auto *session = dynamic_cast<const sessionForecast *>(item)) {
            // Added to the common members of the entry, which keeps its name, type and rectangle.
            insertRainRisk(*session, &o);
        }
        items.append(o);
    }
    return items;
}

// Gathers the state without changing it. The analytics, store, browser and settings screen may be
// null and are tested; the other parts of the root are used directly and must exist by the time a
// dump is made.
QJsonObject Automation::dump() const
{
    QJsonObject loading{{QStringLiteral("visible"), m_root.loadingVisible()},
                        {QStringLiteral("text"), m_root.loadingScreen()->text()},
                        {QStringLiteral("progress"), m_root.loadingScreen()->progress()}};
    QJsonArray toasts;
    for (const QString &t : m_root.dialogs()->toasts())
        toasts.append(t);
    QJsonArray dialogs;
    for (const DialogRecord &d : m_root.dialogs()->dialogs()) {
        QJsonObject dialog{{QStringLiteral("kind"), d.kind}, {QStringLiteral("title"), d.title},
                           {QStringLiteral("message"), d.message},
                           {QStringLiteral("buttons"), QJsonArray::fromStringList(d.buttons)},
                           {QStringLiteral("items"), QJsonArray::fromStringList(d.items)},
                           {QStringLiteral("open"), d.open}};
        if (d.kind == QLatin1String("list"))
            dialog.insert(QStringLiteral("current"), d.current >= 0 ? QJsonValue(d.current) : QJsonValue());
        dialogs.append(dialog);
    }
    QJsonArray analytics;
    if (const Analytics *a = m_root.analytics()) {
        for (const Analytics::Hit &h : a->hits()) {
            QJsonObject o{{QStringLiteral("type"), h.type}};
            if (h.type == QLatin1String("pageview")) {
                o.insert(QStringLiteral("page"), h.page);
            } else {
                // Every type other than a page view is written with the three event members.
                o.insert(QStringLiteral("category"), h.category);
                o.insert(QStringLiteral("action"), h.action);
                o.insert(QStringLiteral("label"), h.label);
            }
            analytics.append(o);
        }
    }
    QJsonObject store;
    if (const LocalStore *s = m_root.store()) {
        for (const QString &key : s->keys())
            store.insert(key, storeValueJson(s->load(key)));
    }
    QJsonArray shares;
    for (const OutsideApps::Share &share : m_root.outsideApps()->shares()) {
        shares.append(QJsonObject{{QStringLiteral("title"), share.title}, {QStringLiteral("text"), share.text},
                                  {QStringLiteral("file"), share.file}});
    }
    QJsonArray opened;
    for (const QUrl &address : m_root.outsideApps()->opened())
        opened.append(address.toString());
    QJsonArray notifications;
    for (const ShownNotification &n : m_root.pushClient()->shownNotifications()) {
        QJsonObject o;
        // The fields are held in a local, so that both iterators of the loop belong to the same
        // container even if data() returns a copy.
        const QHash<QString, QString> fields = n.message.data();
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            o.insert(field.key(), field.value());
        // Set after the message's own fields, so these three win if the message has a field of the
        // same name.
        o.insert(QStringLiteral("icon"), n.icon);
        o.insert(QStringLiteral("countIcon"), n.countIcon);
        o.insert(QStringLiteral("displayed"), n.displayed);
        notifications.append(o);
    }
    const QString panel = m_root.shownPanelName();
    // A default QJsonValue is null. Without a browser the member is therefore present as null and
    // not missing; radar and settings below work the same way.
    QJsonValue browser;
    if (const InAppBrowser *b = m_root.browser()) {
        browser = QJsonObject{{QStringLiteral("url"), b->url().toString()},
                              {QStringLiteral("title"), b->title()},
                              {QStringLiteral("loading"), b->isLoading()},
                              {QStringLiteral("canGoBack"), b->canGoBack()}};
    }
    QJsonValue radar;
    // The cast gives null both when no panel is shown and when the panel is of another type.
    if (const auto *loader = qobject_cast<const RadarLoader *>(m_root.mainViewport()->shownPanel())) {
        QJsonArray frames;
        const QStringList shown = loader->shownFrameTimes();
        for (int i = 0; i < loader->frameTimes().size(); ++i) {
            // Times are written in UTC, so a dump does not depend on the machine's time zone:
            // 14:00 at two hours east becomes 12:00 with a Z. value() gives an empty text if there
            // are fewer shown times than frames.
            frames.append(QJsonObject{{QStringLiteral("utc"), loader->frameTimes()[i].toUTC().toString(Qt::ISODate)},
                                      {QStringLiteral("shown"), shown.value(i)}});
        }
        QJsonArray marks;
        for (const TimelineMark &mark : loader->timelineMarks()) {
            marks.append(QJsonObject{{QStringLiteral("name"), mark.name},
                                     {QStringLiteral("time"), mark.moment.toUTC().toString(Qt::ISODate)}});
        }
        radar = QJsonObject{{QStringLiteral("frames"), frames},
                            {QStringLiteral("shownFrame"), loader->shownFrame()},
                            {QStringLiteral("playing"), loader->isPlaying()},
                            {QStringLiteral("marks"), marks}};
    }
    QJsonValue settings;
    if (const SettingsScreen *screen = m_root.settingsScreen()) {
        QJsonObject boxes;
        // Each box is read by its setting's key but listed under its box name.
        for (const CheckSetting &setting : checkSettings())
            boxes.insert(setting.boxName, screen->isTicked(setting.key));
        settings = QJsonObject{{QStringLiteral("boxes"), boxes}, {QStringLiteral("notice"), screen->noticeShown()}};
    }
    // QJsonObject keeps its members sorted by key, so the order here has no effect on the written
    // file.
    return QJsonObject{
            {QStringLiteral("now"), m_root.now().toString(Qt::ISODate)},
            {QStringLiteral("settings"), settings},
            {QStringLiteral("radar"), radar},
            {QStringLiteral("panel"), panel.isEmpty() ? QJsonValue() : QJsonValue(panel)},
            {QStringLiteral("menuOpen"), m_root.menuOpen()},
            {QStringLiteral("browser"), browser},
            {QStringLiteral("loading"), loading},
            {QStringLiteral("toasts"), toasts},
            {QStringLiteral("dialogs"), dialogs},
            {QStringLiteral("events"), QJsonArray::fromStringList(m_root.stage()->dispatchedEvents())},
            {QStringLiteral("analytics"), analytics},
            {QStringLiteral("store"), store},
            {QStringLiteral("notifications"), notifications},
            {QStringLiteral("exited"), m_root.exited()},
            {QStringLiteral("exitRuleArmed"), m_root.exitRuleArmed()},
            {QStringLiteral("shares"), shares},
            {QStringLiteral("openedOutside"), opened},
            {QStringLiteral("items"), itemsJson()},
    };
}

} // namespace brisquel
