// The team stream against the stand-in server through scripts: opening from the menu, the
// back-key cases and loading older messages by scrolling.
#include "E2eRun.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kNow = QStringLiteral("2015-04-11T12:00:00Z");

QStringList serverArgs()
{
    return {QStringLiteral("--now"), kNow, QStringLiteral("--season-shift"), QStringLiteral("none")};
}

QStringList appArgs(const DataServer &server, const QString &store)
{
    return {QStringLiteral("--data-server"), server.base().toString(), QStringLiteral("--store-dir"), store,
            QStringLiteral("--now"), kNow};
}

/// Starts, dismisses the what's-new dialog and opens the stream from the menu.
QStringList openStream(const QStringList &body)
{
    return QStringList{"wait finishedLoading 30000", "wait idle 30000", "dialog-button 0", "key menu", "wait idle",
                       "tap-item button11", "wait idle 20000", "sleep 700"}
            + body + QStringList{"quit"};
}

/// Ids of the message rows on screen.
QList<qint64> rowIds(const QJsonObject &dump)
{
    QList<qint64> ids;
    for (const QJsonValue &v : dump["items"].toArray()) {
        const QString name = v["name"].toString();
        if (name.startsWith("tweet_"))
            ids << name.mid(6).toLongLong();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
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

class StreamTest : public QObject {
    Q_OBJECT
private slots:
    void opensFromTheMenuAndClosesWithBack()
    {
        DataServer server(serverArgs());
        QTemporaryDir store;
        const AppRun run = runApp(openStream({"dump DUMP",
                                              "tap 240 110", "wait idle", "dump DUMP",   // options of the first row
                                              "key back", "wait idle", "dump DUMP",      // 8: closes them
                                              "key back", "wait idle", "dump DUMP",      // 8: closes the stream
                                              "key back", "wait idle", "dump DUMP"}),    // 10: home
                                  appArgs(server, store.path()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        QCOMPARE(run.dumps.size(), 5);
        const QJsonObject &open = run.dumps[0];
        QCOMPARE(open["panel"].toString(), QStringLiteral("teamStream"));
        const QList<qint64> ids = rowIds(open);
        QVERIFY2(ids.size() >= 8, qPrintable(QString::number(ids.size()))); // those within the screen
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
        const QJsonArray hits = run.dumps[3]["analytics"].toArray();
        QCOMPARE(hits.last()["label"].toString(), QStringLiteral("Return to home"));
        QCOMPARE(run.dumps[4]["panel"].toString(), QStringLiteral("UpcomingPanel_m"));
        const QStringList targets = server.loggedTargets();
        QVERIFY(targets.contains("/twitter/MototeamStream.php?t=init"));
        QVERIFY(std::any_of(targets.cbegin(), targets.cend(),
                            [](const QString &t) { return t.startsWith("/img/stream/profile/") && t.endsWith("_bigger.png"); }));
    }

    void scrollingDownLoadsOlderMessages()
    {
        DataServer server(serverArgs());
        QTemporaryDir store;
        const AppRun run = runApp(openStream({"dump DUMP", "drag 240 700 240 100 300", "wait idle",
                                              "drag 240 700 240 100 300", "wait idle", "sleep 500", "wait idle",
                                              "dump DUMP"}),
                                  appArgs(server, store.path()));
        QVERIFY2(run.exitCode == 0, qPrintable(run.errorOutput));
        const QList<qint64> before = rowIds(run.dumps[0]);
        const QList<qint64> after = rowIds(run.dumps[1]);
        QVERIFY(!before.isEmpty() && !after.isEmpty());
        QVERIFY2(after.first() < before.first() - 10, qPrintable(QStringLiteral("%1 %2").arg(after.first()).arg(before.first())));
        bool askedBack = false;
        for (const QString &t : server.loggedTargets())
            askedBack |= t.startsWith("/twitter/MototeamStream.php?t=backwards&s=");
        QVERIFY(askedBack);
    }
};

QTEST_GUILESS_MAIN(StreamTest)
#include "test_stream.moc"
