// The team stream, sharing and the rating prompt against the stand-in server through scripts:
// opening the stream from the menu, its back-key cases, loading older messages by scrolling,
// the share button's screenshot, a message share, the exit rule around a share, the prompt.
#include "E2eRun.h"

#include "MessageStream.h"
#include "platform/LocalStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Given to both the server and the app, so the messages the server has sent by now and the ages
// the app shows come from the same instant on every run.
const QString kNow = QStringLiteral("2015-04-11T12:00:00Z");

QStringList serverArgs()
{
    return {QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")};
}

// The store directory decides how the app starts. An empty one gives a start with the what's-new
// dialog, while one filled by presetCount gives a counted start without it.
QStringList appArgs(const DataServer &server, const QString &store)
{
    return {QStringLiteral("--data-server"), server.base().toString(), QStringLiteral("--store-dir"), store,
            QStringLiteral("--now"), kNow};
}

/// Starts, dismisses the what's-new dialog and opens the stream from the menu.
QStringList openStream(const QStringList &body)
{
    // The dialog has to go before the menu key is sent, so this fits only a store that does not
    // yet hold the current version. The body brings its own dump lines; quit is added after it.
    return QStringList{"wait finishedLoading 30000", "wait idle 30000", "dialog-button 0", "key menu", "wait idle",
                       "tap-item button11", "wait idle 20000", "sleep 700"}
            + body + QStringList{"quit"};
}

/// Ids of the message rows on screen.
QList<qint64> rowIds(const QJsonObject &dump)
{
    // Sorted upwards, so first() is the oldest message on screen and last() the newest, whatever
    // order the dump lists the items in.
    QList<qint64> ids;
    for (const QJsonValue &v : dump["items"].toArray()) {
        // The id is what follows the six characters of the prefix: "tweet_123" gives 123. The
        // underscore keeps the "tweetOptions" item out.
        const QString name = v["name"].toString();
        if (name.startsWith("tweet_"))
            ids << name.mid(6).toLongLong();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Labels come in the order of the dump and repeats are kept, so comparing with a whole list also
// checks how often the event was sent. An action that never occurred gives an empty list.
QStringList eventLabels(const QJsonObject &dump, const QString &action)
{
    QStringList labels;
    for (const QJsonValue &hit : dump["analytics"].toArray()) {
        if (hit["action"].toString() == action)
            labels << hit["label"].toString();
    }
    return labels;
}

// A key that is not in the store gives an empty string, not an error, because a missing JSON value
// converts to one.
QString storedText(const QJsonObject &dump, const QString &key)
{
    return dump["store"][key]["value"].toString();
}

bool shown(const QJsonObject &dump, const QString &name)
{
    for (const QJsonValue &v : dump["items"].toArray()) {
        if (v["name"].toString() == name)
            return true;
    }
    return false;
}

/// A store whose start is not the first of this version, with a start count.
void presetCount(const QString &dir, const QString &pageviews)
{
    // A local object, gone when the function returns, so the saves are made before the caller
    // starts the app on the same directory.
    brisquel::LocalStore store(dir, QStringLiteral("Brisquel"));
    // With the running version already stored there is no what's-new dialog, which is why scripts
    // on such a store have no dialog-button line.
    store.save(QStringLiteral("latestVersion"), brisquel::StoreValue::text(QStringLiteral(BRISQUEL_VERSION)));
    // This is the count before the start under test. The start adds one itself: a preset of 9 is
    // stored as 10 while the app runs.
    store.save(QStringLiteral("pageviews"), brisquel::StoreValue::text(pageviews));
}

bool optionsShown(const QJsonObject &dump)
{
    for (const QJsonValue &v : dump["items"].toArray()) {
        if (v["name"].toString() == "tweetOptions")
            return true;
    }
    return false;
}

} // namespace

// Each test makes its own server and temporary store, so none depends on what another left behind
// or on the order they run in. A slot ending in _data supplies the rows for the test of the same
// name.
class StreamTest : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheMenuAndClosesWithBack()
    {
        DataServer server(serverArgs());
        QTemporaryDir store;
        const AppRun run = runApp(openStream({"dump DUMP",
                                              "tap 40 110", "wait idle", "dump DUMP",    // options of the first row (its picture: no link)
                                              "key back", "wait idle", "dump DUMP",      // 8: closes them
                                              "key back", "wait idle", "dump DUMP",      // 8: closes the stream
                                              "key back", "wait idle", "dump DUMP"}),    // 10: home
                                  appArgs(server, store.path()));
        // Checked before any dump is read: a failed run then ends the test with the app's own
        // error output instead of an index beyond the dumps.
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.dumps.size(), 5);
        const QJsonObject &open = run.dumps[0];
        QCOMPARE(open["panel"].toString(), QStringLiteral("teamStream"));
        const QList<qint64> ids = rowIds(open);
        QVERIFY2(ids.size() >= 8, qPrintable(QString::number(ids.size()))); // those within the screen
        // For distinct sorted ids this holds only without a gap: eight rows from 101 to 108 give 7
        // on both sides.
        QCOMPARE(ids.last() - ids.first(), ids.size() - 1); // consecutive, the newest ones
        for (const QString &age : texts(open, "time_txt"))
            QVERIFY2(age == "just now" || age.endsWith(" ago"), qPrintable(age));
        QVERIFY(optionsShown(run.dumps[1]));
        QCOMPARE(texts(run.dumps[1], "option_3"), QStringList{"Share"});
        QVERIFY(!optionsShown(run.dumps[2]));
        QCOMPARE(run.dumps[2]["panel"].toString(), QStringLiteral("teamStream"));
        // Closed, its messages stay on screen until the next back.
        QCOMPARE(run.dumps[3]["panel"].toString(), QStringLiteral("teamStream"));
        QCOMPARE(rowIds(run.dumps[3]), ids);
        // The event is expected with the back key that closes the stream, one press before the
        // home panel itself is reached.
        const QJsonArray hits = run.dumps[3]["analytics"].toArray();
        QCOMPARE(hits.last()["label"].toString(), QStringLiteral("Return to home"));
        QCOMPARE(run.dumps[4]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
        // The server's log shows that the app really asked for the stream and its pictures, which
        // the rows on screen alone would not prove.
        const QStringList targets = server.loggedTargets();
        QVERIFY(targets.contains("/twitter/MototeamStream.php?t=init"));
        QVERIFY(std::any_of(targets.cbegin(), targets.cend(),
                            [](const QString &t) { return t.startsWith("/img/stream/profile/") && t.endsWith("_bigger.png"); }));
    }

    void newMessagesArriveWhileOpen();
    void shareButtonSharesAScreenshot();
    void unwritableDocumentsFolderFailsTheShare();
    void messageShareCutsToTheLimit();
    void ratePromptAnswers_data();
    void ratePromptAnswers();
    void promptComesOnlyAtTheTenthCountedStart_data();
    void promptComesOnlyAtTheTenthCountedStart();
    void settingsClosesAreNoStarts();
    void promptIsModal();

    void scrollingDownLoadsOlderMessages()
    {
        DataServer server(serverArgs());
        QTemporaryDir store;
        // The finger moves up by 600 pixels, which takes the list towards older messages. The
        // waits after the second drag give the answer time to arrive and be laid out before the
        // dump.
        const AppRun run = runApp(openStream({"dump DUMP", "drag 240 700 240 100 300", "wait idle",
                                              "drag 240 700 240 100 300", "wait idle", "sleep 500", "wait idle",
                                              "dump DUMP"}),
                                  appArgs(server, store.path()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        const QList<qint64> before = rowIds(run.dumps[0]);
        const QList<qint64> after = rowIds(run.dumps[1]);
        QVERIFY(!before.isEmpty() && !after.isEmpty());
        // The oldest row must have moved by more than ten ids: from 100 it has to reach 89 or
        // lower, so a slight shift of the list does not pass.
        QVERIFY2(after.first() < before.first() - 10, qPrintable(QStringLiteral("%1 %2").arg(after.first()).arg(before.first())));
        bool askedBack = false;
        // Scrolling through rows already loaded could also show older ids; the logged request
        // proves that more were fetched.
        for (const QString &t : server.loggedTargets())
            askedBack |= t.startsWith("/twitter/MototeamStream.php?t=backwards&s=");
        QVERIFY(askedBack);
    }
};

void StreamTest::newMessagesArriveWhileOpen()
{
    // A moment 45 s before a message that follows a quiet spell: the first answer ends before
    // it even on a start slowed by a busy machine, and a refresh of the next 62 s finds it. The
    // reader has scrolled down a little, and held still before letting go so that no flick carries
    // the list on, however late a busy machine delivers the moves: the "New messages" bar tells,
    // and its tap goes back to the top.
    using dataserver::MessageStream;
    const QDateTime epoch(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC); // the stream's start, season not shifted
    // Index of the last message sent by kNow, which is 100 and a half days, or 8683200 seconds,
    // after the epoch. The search for a quiet spell starts there.
    qint64 k = MessageStream::lastSentBy(epoch.secsTo(QDateTime::fromString(kNow, Qt::ISODate))).value();
    // Stops at the first message sent at least 75 s after the one before it. As the app starts 45
    // s ahead of message k, message k - 1 is then at least 30 s old and is the newest one at the
    // start.
    while (MessageStream::sentOffsetSeconds(k) - MessageStream::sentOffsetSeconds(k - 1) < 75)
        ++k;
    const QString now = epoch.addSecs(MessageStream::sentOffsetSeconds(k) - 45).toString(Qt::ISODate);
    DataServer server({"--now", now, "--season-shift", "none"});
    QTemporaryDir store;
    const AppRun run = runApp(openStream({"dump DUMP", "press 240 600", "move 240 500", "move 240 400", "sleep 300",
                                          "release 240 400", "wait idle", "dump DUMP",
                                          "sleep 62000", "wait idle 20000", "sleep 700", "dump DUMP",
                                          "tap-item newMessages_btn", "wait idle", "sleep 700", "dump DUMP"}),
                              {"--data-server", server.base().toString(), "--store-dir", store.path(), "--now", now},
                              150000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(run.dumps.size(), 4);
    // Ids follow the sending index from firstId on, so id - 1 is the message before the quiet
    // spell.
    const qint64 id = MessageStream::firstId + k;
    // Confirms the premise: had the message been there from the start, the later checks would say
    // nothing about a refresh.
    QVERIFY(!rowIds(run.dumps[0]).contains(id));
    QVERIFY(texts(run.dumps[1], "newMessages_txt").isEmpty()); // scrolled, nothing new yet
    QCOMPARE(texts(run.dumps[2], "newMessages_txt"), QStringList{u"\u2191 New messages"_qs});
    QVERIFY(texts(run.dumps[3], "newMessages_txt").isEmpty());
    QVERIFY2(rowIds(run.dumps[3]).contains(id), qPrintable(QString::number(id))); // at the top again
    // The refresh asks onwards from id - 1, the newest message the app had, and not for the whole
    // stream again.
    QVERIFY(server.loggedTargets().contains("/twitter/MototeamStream.php?t=stream&s=" + QString::number(id - 1)));
}

void StreamTest::shareButtonSharesAScreenshot()
{
    // HOME is redirected to a temporary directory, so the screenshots go to a Documents folder
    // inside it and leave the real user's folder alone.
    DataServer server(serverArgs());
    QTemporaryDir store, home;
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-button 0",
                               "tap-item shareButton", "wait idle", "sleep 5", "tap-item shareButton", "wait idle",
                               "dump DUMP",
                               "deactivate", "dump DUMP",              // suspended: the run goes on
                               "activate", "deactivate", "dump DUMP",  // re-armed on return
                               "quit"},
                              appArgs(server, store.path()), 60000, {"HOME=" + home.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonArray shares = run.dumps[0]["shares"].toArray();
    QCOMPARE(shares.size(), 2);
    const QString base = server.base().toString();
    QCOMPARE(shares[0]["title"].toString(), QStringLiteral("Share: "));
    QCOMPARE(shares[0]["text"].toString(),
             "Rain expected at the track this weekend? Check the forecast with Brisquel #Americas | " + base + "promo/");
    const QString first = shares[0]["file"].toString(), second = shares[1]["file"].toString();
    // The second share must write a file of its own; reusing the name would replace a picture that
    // has already been handed out.
    QVERIFY(first != second);
    for (const QString &file : {first, second}) {
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(home.path()).filePath("Documents"));
        QVERIFY(QFileInfo(file).fileName().startsWith("Brisquel_screenshot"));
        // An image that is missing or cannot be decoded has size 0 x 0, so this also proves that
        // the file exists and is readable.
        QCOMPARE(QImage(file).size(), QSize(480, 800));
    }
    QVERIFY(!shown(run.dumps[0], "screenshot_overlay")); // only in the picture
    QCOMPARE(eventLabels(run.dumps[0], "Button"), (QStringList{"Share button pressed", "Share button pressed"}));
    // The first deactivation after a share must not end the app, since the share itself sends it
    // to the background. Coming back arms the rule again, and the next deactivation ends the run.
    QCOMPARE(run.dumps[1]["exited"].toBool(), false);
    QCOMPARE(run.dumps[2]["exited"].toBool(), true);
}

void StreamTest::unwritableDocumentsFolderFailsTheShare()
{
    DataServer server(serverArgs());
    QTemporaryDir store, home;
    // A plain file of that name blocks both creating the folder and writing into it, whatever
    // rights the user running the test has.
    QFile blocker(QDir(home.path()).filePath("Documents")); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dialog-button 0",
                               "tap-item shareButton", "wait idle", "dump DUMP", "deactivate", "dump DUMP", "quit"},
                              appArgs(server, store.path()), 60000, {"HOME=" + home.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY(run.dumps[0]["shares"].toArray().isEmpty());
    QCOMPARE(eventLabels(run.dumps[0], "evt"), QStringList{"Share failed"});
    QCOMPARE(stringList(run.dumps[0]["toasts"].toArray()), QStringList{"The screenshot could not be saved."});
    // Unlike after a successful share, the very first deactivation ends the app: a failed share
    // must not leave the exit rule suspended.
    QCOMPARE(run.dumps[1]["exited"].toBool(), true);     // the exit rule is in force again
}

void StreamTest::messageShareCutsToTheLimit()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    // The first tap opens the options of the top row, the second hits its Share option at the same
    // height.
    const AppRun run = runApp(openStream({"tap 40 110", "wait idle", "tap 420 110", "wait idle", "dump DUMP"}),
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    const QJsonArray shares = run.dump["shares"].toArray();
    QCOMPARE(shares.size(), 1);
    QCOMPARE(shares[0]["title"].toString(), QStringLiteral("Share:"));
    const QString text = shares[0]["text"].toString();
    // The two dots mark the cut, and the link after them stays whole: only the message gives way.
    QVERIFY2(text.endsWith(".. " + server.base().toString() + "teamstream/"), qPrintable(text));
    // The limit covers the whole text with its link, so a longer server address leaves less room
    // for the message.
    QVERIFY(text.size() <= 139);
    QVERIFY(shares[0]["file"].toString().isEmpty());
    // Still suspended, because nothing in this script brings the app back from the share.
    QCOMPARE(run.dump["exitRuleArmed"].toBool(), false);
}

void StreamTest::ratePromptAnswers_data()
{
    QTest::addColumn<QString>("answer");   // script line
    QTest::addColumn<QString>("label");    // "Rate" event
    QTest::addColumn<QString>("count");    // pageviews afterwards
    QTest::addColumn<bool>("storeOpened");
    // Later sets the count back to 0, so the prompt can return after ten more counted starts.
    QTest::newRow("later") << "tap-item rateLater_btn" << "RateLater" << "0" << false;
    QTest::newRow("back key: later") << "key back" << "RateLater" << "0" << false;
    // A final answer leaves the count at 10. The next start makes it 11, past the one value that
    // prompts.
    QTest::newRow("no") << "tap-item rateNot_btn" << "RateNot" << "10" << false;
    QTest::newRow("rate now") << "tap-item rateYes_btn" << "RateNow" << "10" << true;
}

void StreamTest::ratePromptAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, label);
    QFETCH(QString, count);
    QFETCH(bool, storeOpened);
    DataServer server(serverArgs());
    QTemporaryDir store;
    presetCount(store.path(), "9");
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dump DUMP", answer, "wait idle",
                               "dump DUMP", "quit"},
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY(shown(run.dumps[0], "rateMe"));
    // The new count is already stored while the prompt is open, before any answer.
    QCOMPARE(storedText(run.dumps[0], "pageviews"), QStringLiteral("10"));
    QVERIFY(!shown(run.dumps[1], "rateMe"));
    QCOMPARE(eventLabels(run.dumps[1], "Rate"), QStringList{label});
    QCOMPARE(storedText(run.dumps[1], "pageviews"), count);
    const QStringList opened = stringList(run.dumps[1]["openedOutside"].toArray());
    QCOMPARE(opened, storeOpened ? QStringList{server.base().toString() + "store/brisquel"} : QStringList());
}

void StreamTest::promptComesOnlyAtTheTenthCountedStart_data()
{
    QTest::addColumn<bool>("firstOfVersion");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("prompt");
    // From 9 a counted start would reach 10 and prompt; the first start of a version leaves the 9
    // as it is.
    QTest::newRow("what's new: not counted") << true << "9" << "9" << false;
    QTest::newRow("counted, not yet") << false << "3" << "4" << false;
    // The start that does prompt, from 9 to 10, is covered by ratePromptAnswers.
    QTest::newRow("left at 10: never again") << false << "10" << "11" << false;
}

void StreamTest::promptComesOnlyAtTheTenthCountedStart()
{
    QFETCH(bool, firstOfVersion);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, prompt);
    DataServer server(serverArgs());
    QTemporaryDir store;
    presetCount(store.path(), before);
    // Must come after presetCount, which stores the current version. Any other version there makes
    // this start the first of its version.
    if (firstOfVersion) {
        brisquel::LocalStore s(store.path(), QStringLiteral("Brisquel"));
        s.save(QStringLiteral("latestVersion"), brisquel::StoreValue::text(QStringLiteral("1.81")));
    }
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "dump DUMP", "quit"},
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(shown(run.dump, "rateMe"), prompt);
    QCOMPARE(storedText(run.dump, "pageviews"), after);
}

// One start and two closes of the settings screen, by its back key and by its exit button.
void StreamTest::settingsClosesAreNoStarts()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    // Chosen so that a mistake shows twice: the start gives 8, and if both closes were counted
    // too, the count would reach 10 and bring up the prompt.
    presetCount(store.path(), "7");
    QStringList lines{"wait finishedLoading 30000", "wait idle 30000"};
    // Each round opens the settings from the menu and closes them one way, then waits for loading
    // to finish before the next key.
    for (const char *close : {"key back", "tap-item panelExit_btn"})
        lines << "key menu" << "wait idle" << "tap-item button10" << "wait idle" << close << "wait finishedLoading 30000"
              << "wait idle 30000";
    const AppRun run = runApp(lines + QStringList{"dump DUMP", "quit"}, appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QCOMPARE(storedText(run.dump, "pageviews"), QStringLiteral("8"));
    QVERIFY(!shown(run.dump, "rateMe"));
}

// The prompt is above the menu and the header; touches beside it and the menu key go nowhere.
void StreamTest::promptIsModal()
{
    DataServer server(serverArgs());
    QTemporaryDir store;
    presetCount(store.path(), "9");
    const AppRun run = runApp({"wait finishedLoading 30000", "wait idle 30000", "key menu", "wait idle",
                               "tap-item menuButton", "wait idle", "tap 240 700", "wait idle", "dump DUMP",
                               "tap-item rateLater_btn", "wait idle", "dump DUMP", "quit"},
                              appArgs(server, store.path()));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
    QVERIFY(shown(run.dumps[0], "rateMe"));
    // Covers both attempts, the menu key and the tap on the header's button.
    QVERIFY(!run.dumps[0]["menuOpen"].toBool());
    QCOMPARE(run.dumps[0]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
    // The tap beside the prompt must not count as an answer, unlike the back key, which means
    // later.
    QCOMPARE(eventLabels(run.dumps[0], "Rate"), QStringList());
    QVERIFY(!shown(run.dumps[1], "rateMe"));
    QCOMPARE(eventLabels(run.dumps[1], "Rate"), QStringList{"RateLater"});
}

// The test needs no windows of its own, so it runs without a GUI application; QImage loads the
// screenshots without one.
QTEST_GUILESS_MAIN(StreamTest)
#include "test_stream.moc"
