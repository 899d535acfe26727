/*
 * Runs the notification, push and scheduling parts of the data server inside the test process and
 * checks them from the outside, as a device would. A test starts a Server, registers the app over
 * HTTP to get an id and a channel address, uploads preferences under that id, and opens a Channel
 * on the address to receive messages. The planning tests skip the network: they compute the push
 * plan from the bundled season file and compare its moments, texts and filtering. Registration has
 * to come first in the network tests, since uploads, fetches and sends are all tied to the id it
 * returns.
 */
#include "DataServer.h"
#include "NotifyService.h"
#include "PushSchedule.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

using namespace dataserver;

namespace {

const QString appId = QStringLiteral("com.brisquel.app");
const QString senderId = QStringLiteral("123456789012");

// An unreadable file gives an empty array and no failure here, so a wrong BRISQUEL_SOURCE_DIR
// shows up only in the checks of the tests that use the plan.
QByteArray bundledSeason()
{
    QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/dataserver/data/MotoGP/raceData_2015.xml");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The status stays 0 when no HTTP answer came, because a missing status attribute converts to 0. A
// refused connection or a timeout therefore never equals an expected 200 or 400.
struct Reply {
    int status = 0;
    QByteArray body;
};

// The stand-in in this process, on a free port, with the season's dates as they stand.
class Server
{
public:
    // A failed start does not stop the constructor: the reason is printed and started() stays
    // false, so a test that depends on the start should check it before sending requests.
    explicit Server(const QDateTime &now = QDateTime(), const QString &stateFile = QString())
    {
        ServerOptions options;
        options.dataDir = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data");
        // The expected moments in these tests are the file's own 2015 dates. With shifted dates
        // the clock set in schedulerSendsWhenDue would stand near no race at all.
        options.shift = ServerOptions::Shift::None;
        options.now = now;
        options.stateFile = stateFile;
        m_server = std::make_unique<DataServer>(options);
        QString error;
        m_started = m_server->start(&error);
        if (!m_started)
            qWarning() << error;
    }

    bool started() const { return m_started; }

    // The path is appended directly to the base address, so it is given without a leading slash
    // and the base address has to end with one.
    Reply get(const QString &pathAndQuery)
    {
        QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(m_server->baseAddress() + pathAndQuery.toUtf8())));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The reply may already be finished, and then the signal would not come again and the wait
        // would run its full ten seconds. Waiting by signal also keeps the event loop running,
        // which the network reply needs to make progress.
        if (!reply->isFinished())
            finished.wait(10000);
        // Status and body are read before deleteLater() gives the reply away. After a timeout this
        // yields status 0 and whatever part of the body has arrived.
        Reply result{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        return result;
    }

    // A new registration of the app: its id and channel address.
    QPair<QString, QUrl> registerApp(const QString &knownId = QString())
    {
        // Without a known id the r parameter is left out altogether instead of being sent empty,
        // so the request asks for a new registration.
        const Reply reply = get(QStringLiteral("push/register?app=%1&sender=%2").arg(appId, senderId)
                                + (knownId.isEmpty() ? QString() : QStringLiteral("&r=") + knownId));
        // An answer that is not a JSON object parses to an empty one, which leaves both the id and
        // the address empty.
        const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
        return {answer.value(QStringLiteral("registrationId")).toString(),
                QUrl(answer.value(QStringLiteral("channel")).toString())};
    }

    // Only builds the address; the caller sends it with get(). The flags are passed as one ready
    // piece such as 1=true&2=false, so that a test can choose all six at once.
    static QString upload(const QString &registration, const QString &flags, const QString &language)
    {
        return QStringLiteral("notify/a.php?a=s&i=%1&r=%2&%3&l=%4").arg(appId, registration, flags, language);
    }

    QByteArray fetch(const QString &registration)
    {
        return get(QStringLiteral("notify/checkMsgSetting.php?i=%1&r=%2").arg(appId, registration)).body;
    }

private:
    std::unique_ptr<DataServer> m_server;
    // Members are destroyed in reverse order, so the client's network manager goes before the
    // server it talks to.
    QNetworkAccessManager m_network;
    bool m_started = false;
};

// A device's end of the push channel.
class Channel
{
public:
    // The message handler and the spy are both in place before open(), so a message that the
    // server sends right after the connection is not lost. A connection that fails only uses up
    // the five seconds; isOpen() then tells the test.
    explicit Channel(const QUrl &address)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString &message) { m_messages.append(message); });
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(address);
        connected.wait(5000);
    }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QWebSocket &socket() { return m_socket; }
    // Waits until `count` messages arrived.
    QStringList messages(int count, int timeoutMs = 5000)
    {
        (void)QTest::qWaitFor([&] { return m_messages.size() >= count; }, timeoutMs);
        // The list holds everything received since the channel was opened, so a test asks for a
        // running total: 1, then 2. After a timeout it can be shorter than count.
        return m_messages;
    }
    // Reads the list without waiting, for tests that have to show that nothing more came.
    QStringList received() const { return m_messages; }

private:
    QWebSocket m_socket;
    QStringList m_messages;
};

// Flags 1 to 3 are the weekend reminder, the session reminders and the results alerts, and 6
// ignores practice, as uploadRoundTrips shows. These values ask for every kind of message,
// practice included.
const QString defaultFlags = QStringLiteral("1=true&2=true&3=true&4=false&5=false&6=false");

// The text needs its final Z. Without it Qt reads the time as local, and the result would depend
// on the time zone of the machine.
QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

// The weekend counts from 0 in the season's order: 0 is Qatar, 1 the Americas and 7 Assen. The
// plan is computed anew at each call, and the selection keeps its order.
QList<PlannedPush> planOf(int weekend, PlannedPush::Kind kind)
{
    QList<PlannedPush> selected;
    for (const PlannedPush &push : seasonPushPlan(bundledSeason())) {
        if (push.weekend == weekend && push.kind == kind)
            selected.append(push);
    }
    return selected;
}

// The result points into the given list, so the list must be a named variable that outlives it; a
// temporary from planOf() would leave it dangling. A session that is not in the plan gives null.
const PlannedPush *find(const QList<PlannedPush> &plan, const QString &session)
{
    for (const PlannedPush &push : plan) {
        if (push.session == session)
            return &push;
    }
    return nullptr;
}

} // namespace

// The notification service, the push service and the scheduler of the stand-in.
class NotifyServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void uploadRoundTrips()
    {
        Server server;
        QVERIFY(server.started());
        const QString id = server.registerApp().first;
        // A failed registration gives an empty id, which this length check catches before the id
        // is used in further requests.
        QVERIFY(id.size() > 20);
        QCOMPARE(server.fetch(id), QByteArray("[]")); // nothing uploaded yet

        // Flags 1 and 3 are off while 2 and 6 are on, so an answer that mixed up neighbouring
        // flags, or simply returned the defaults, would fail below.
        QCOMPARE(server.get(Server::upload(id, QStringLiteral("1=false&2=true&3=false&4=false&5=false&6=true"),
                                           QStringLiteral("nl")))
                     .status,
                 200);
        const QJsonArray answer = QJsonDocument::fromJson(server.fetch(id)).array();
        QCOMPARE(answer.size(), 1);
        const QJsonObject p = answer.first().toObject();
        // The -1 is returned for a missing member and also for a JSON boolean, so a plain 0 proves
        // that the member is there and is a number.
        QCOMPARE(p.value("GPRemind").toInt(-1), 0);
        QCOMPARE(p.value("SessionRemind").toInt(-1), 1);
        QCOMPARE(p.value("ResultAlert").toInt(-1), 0);
        QCOMPARE(p.value("ignoreFP").toInt(-1), 1);
        // Six flags go up but four members come back: flags 4 and 5 are required in the upload and
        // do not appear in the answer.
        QCOMPARE(p.size(), 4);
    }

    void badUploadsChangeNothing_data()
    {
        // Except for the last row, each query is a complete upload with a single thing wrong, so a
        // refusal can be traced to that one thing.
        QTest::addColumn<QString>("query"); // {r} stands for a valid registration
        QTest::newRow("flag as 1") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=1&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("flag in capitals") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=TRUE&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("empty flag") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("flag missing") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=true&2=true&3=true&4=false&5=false&l=en";
        QTest::newRow("flag twice") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=true&1=false&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("unknown language") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=true&2=true&3=true&4=false&5=false&6=false&l=pt";
        QTest::newRow("language in capitals") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=true&2=true&3=true&4=false&5=false&6=false&l=EN";
        QTest::newRow("action not s") << "notify/a.php?a=x&i=com.brisquel.app&r={r}&1=true&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("extra key") << "notify/a.php?a=s&i=com.brisquel.app&r={r}&1=true&2=true&3=true&4=false&5=false&6=false&l=en&7=true";
        QTest::newRow("other application") << "notify/a.php?a=s&i=com.other.app&r={r}&1=true&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("unknown registration") << "notify/a.php?a=s&i=com.brisquel.app&r=APA91nobody&1=true&2=true&3=true&4=false&5=false&6=false&l=en";
        // The valid id is still at the start of this value, so the row shows that the whole value
        // has to match a registration and not just its beginning.
        QTest::newRow("quote in registration") << "notify/a.php?a=s&i=com.brisquel.app&r={r}'--&1=true&2=true&3=true&4=false&5=false&6=false&l=en";
        QTest::newRow("no query") << "notify/a.php";
    }

    void badUploadsChangeNothing()
    {
        QFETCH(QString, query);
        Server server;
        const QString id = server.registerApp().first;
        // A good upload goes first so that there are stored preferences to compare with. Without
        // it the answer would be the empty array of a new registration.
        QCOMPARE(server.get(Server::upload(id, defaultFlags, QStringLiteral("en"))).status, 200);
        const QByteArray before = server.fetch(id);

        const Reply reply = server.get(QString(query).replace(QStringLiteral("{r}"), id));
        QCOMPARE(reply.status, 400);
        QVERIFY(!reply.body.isEmpty()); // says why
        // The whole body is compared, so a change in any of the returned members would show.
        QCOMPARE(server.fetch(id), before);
    }

    void badRequestsAreRefused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("fetch, unknown registration") << "notify/checkMsgSetting.php?i=com.brisquel.app&r=APA91nobody" << 400;
        QTest::newRow("fetch, no registration") << "notify/checkMsgSetting.php?i=com.brisquel.app" << 400;
        QTest::newRow("register, sender too short") << "push/register?app=com.brisquel.app&sender=12345" << 400;
        QTest::newRow("register, sender not digits") << "push/register?app=com.brisquel.app&sender=12345678901x" << 400;
        QTest::newRow("register, app no identifier") << "push/register?app=brisquel&sender=123456789012" << 400;
        QTest::newRow("register, app with blank") << "push/register?app=com.bris%20quel&sender=123456789012" << 400;
        // In many regular expressions a dollar sign also matches just before a final line break.
        // This row and the next make sure that such a value does not pass as a plain number or
        // identifier.
        QTest::newRow("register, sender with final line break") << "push/register?app=com.brisquel.app&sender=123456789012%0A" << 400;
        QTest::newRow("register, app with final line break") << "push/register?app=com.brisquel.app%0A&sender=123456789012" << 400;
        // Sender and message are well formed here, with eight fields in the message, so only the
        // unknown registration is left to refuse. That is a 404, where the malformed requests give
        // 400.
        QTest::newRow("send, unknown registration") << "push/send?sender=123456789012&r=APA91nobody&m=1|0|t|m|1|reminder||" << 404;
    }

    void badRequestsAreRefused()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        Server server;
        QCOMPARE(server.get(query).status, status);
    }

    void registrationsOutliveTheServer()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state.sqlite"));
        QString id;
        {
            // The inner block destroys the first server before the second one opens the same state
            // file. Only the id is carried over in memory, so whatever else the second server
            // knows comes from the file.
            Server first(QDateTime(), state);
            id = first.registerApp().first;
            QCOMPARE(first.get(Server::upload(id, defaultFlags, QStringLiteral("de"))).status, 200);
        }
        Server second(QDateTime(), state);
        QVERIFY(second.started());
        // One element in the answer means that the uploaded preferences were kept too, since a
        // registration without an upload answers with an empty array.
        QCOMPARE(QJsonDocument::fromJson(second.fetch(id)).array().size(), 1);
        // The device asks again with its id: same id, today's channel, which opens.
        const auto [again, address] = second.registerApp(id);
        QCOMPARE(again, id);
        Channel channel(address);
        QVERIFY(channel.isOpen());
        // An id the server does not know must not lead to the registration of another device.
        QVERIFY(second.registerApp(QStringLiteral("APA91nobody")).first != id);
    }

    void messagesTravelOverTheChannel()
    {
        Server server;
        const auto [id, address] = server.registerApp();
        // A message is eight fields separated by bars. The last two are empty here, which is why
        // the text ends in two bars.
        const QString message = QStringLiteral("7|2|TT Assen|Race starts in 15 minutes|4|reminder||");
        // The bars and blanks are percent-encoded for the query. All three values go into one
        // arg() call, which fills the places in a single pass, so the percent signs of the encoded
        // message are not read as places.
        const QString send = QStringLiteral("push/send?sender=%1&r=%2&m=%3")
                                 .arg(senderId, id, QString::fromUtf8(QUrl::toPercentEncoding(message)));

        // Sent while the device is away: it waits for the channel.
        QCOMPARE(server.get(send).body.trimmed(), QByteArray("waiting for the device"));
        Channel channel(address);
        QVERIFY(channel.isOpen());
        // The message sent before the connection arrives without another send, unchanged in all
        // its fields.
        QCOMPARE(channel.messages(1), QStringList{message});

        QCOMPARE(server.get(send).body.trimmed(), QByteArray("sent"));
        // The total of 2 counts the earlier message as well; the last one is the message just
        // sent.
        QCOMPARE(channel.messages(2).last(), message);

        // One bar fewer gives seven fields, and the message is refused as malformed before it can
        // reach the device.
        const QString seven = QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("1|0|t|m|4|reminder|")));
        QCOMPARE(server.get(QStringLiteral("push/send?sender=%1&r=%2&m=%3").arg(senderId, id, seven)).status, 400);
        // This sender is twelve digits and so well formed, but the app registered with another
        // one. The answer is therefore 403 and not 400.
        QCOMPARE(server.get(QStringLiteral("push/send?sender=999999999999&r=%1&m=%2")
                                .arg(id, QString::fromUtf8(QUrl::toPercentEncoding(message))))
                     .status,
                 403);
        // Runs the event loop for a moment, so that a message sent in spite of the refusals would
        // have time to arrive and raise the count.
        QTest::qWait(200);
        QCOMPARE(channel.received().size(), 2);
    }

    void channelOfNoRegistrationIsClosed()
    {
        Server server;
        QUrl address = server.registerApp().second;
        // Host, port and path stay those of a real channel; only the registration in the query is
        // replaced.
        address.setQuery(QStringLiteral("r=APA91nobody"));
        QWebSocket socket;
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        socket.open(address);
        QVERIFY(disconnected.wait(5000));
        // A close code travels in a WebSocket close frame, so the server has to complete the
        // handshake before it turns the device away. A refused handshake would not give this code.
        QCOMPARE(socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }

    // Assen starts on a Thursday: the weekend reminder comes on the Monday before.
    void weekendReminderThreeDaysAhead_data()
    {
        // The moment is the start of the first practice minus three days, at the same time of day.
        // Assen's FP1 starts on 25 June at 07:55 UTC, so the reminder is due on 22 June at 07:55.
        QTest::addColumn<int>("weekend");
        QTest::addColumn<QDateTime>("at");
        QTest::newRow("Qatar, practice on Thursday evening") << 0 << utc("2015-03-23T16:55:00Z");
        QTest::newRow("Americas, Friday start") << 1 << utc("2015-04-07T14:55:00Z");
        QTest::newRow("Assen, Thursday start") << 7 << utc("2015-06-22T07:55:00Z");
    }

    void weekendReminderThreeDaysAhead()
    {
        QFETCH(int, weekend);
        QFETCH(QDateTime, at);
        const QList<PlannedPush> reminders = planOf(weekend, PlannedPush::Kind::Weekend);
        // One weekend has exactly one reminder, however many sessions it has.
        QCOMPARE(reminders.size(), 1);
        QCOMPARE(reminders.first().at, at);
    }

    void sessionTimes_data()
    {
        // A reminder is due 15 minutes before the start. Results follow 55 minutes after the start
        // for a race or FP1 and 25 minutes after it for Q2: Qatar's race at 18:00 UTC gives 17:45
        // and 18:55, its Q2 at 18:00 gives 17:45 and 18:25.
        QTest::addColumn<int>("weekend");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QDateTime>("reminder");
        QTest::addColumn<QDateTime>("results");
        // Qatar races at 21:00, three hours east of UTC: the evening stays on the same day.
        QTest::newRow("Qatar race") << 0 << "rac" << utc("2015-03-29T17:45:00Z") << utc("2015-03-29T18:55:00Z");
        QTest::newRow("Qatar FP1 on the alternative day") << 0 << "fp1" << utc("2015-03-26T16:40:00Z") << utc("2015-03-26T17:50:00Z");
        QTest::newRow("Qatar Q2") << 0 << "q2" << utc("2015-03-28T17:45:00Z") << utc("2015-03-28T18:25:00Z");
        QTest::newRow("Assen race on Saturday") << 7 << "rac" << utc("2015-06-27T11:45:00Z") << utc("2015-06-27T12:55:00Z");
        QTest::newRow("Assen FP1 on Thursday") << 7 << "fp1" << utc("2015-06-25T07:40:00Z") << utc("2015-06-25T08:50:00Z");
        // West of UTC the offset has the other sign, so the start lies later in UTC than on the
        // local clock, the reverse of Qatar and Assen.
        QTest::newRow("Americas, west of UTC") << 1 << "rac" << utc("2015-04-12T18:45:00Z") << utc("2015-04-12T19:55:00Z");
    }

    void sessionTimes()
    {
        QFETCH(int, weekend);
        QFETCH(QString, session);
        QFETCH(QDateTime, reminder);
        QFETCH(QDateTime, results);
        const auto sessions = planOf(weekend, PlannedPush::Kind::Session);
        const auto alerts = planOf(weekend, PlannedPush::Kind::Results);
        QCOMPARE(sessions.size(), 8);
        QCOMPARE(alerts.size(), 8);
        // find() gives null for a missing session, and a failed QVERIFY leaves the test before the
        // pointer is used.
        QVERIFY(find(sessions, session));
        QCOMPARE(find(sessions, session)->at, reminder);
        QCOMPARE(find(alerts, session)->at, results);
    }

    void preferencesChooseTheMessages_data()
    {
        QTest::addColumn<bool>("gp");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("results");
        QTest::addColumn<bool>("ignoreFP");
        QTest::addColumn<QString>("expected"); // per kind: weekend, session reminders, results alerts
        QTest::newRow("defaults") << true << true << true << false << "1 8 8";
        // Ignoring practice leaves three of the eight sessions, for the reminders and the results
        // alike. The weekend reminder is not affected.
        QTest::newRow("practice ignored") << true << true << true << true << "1 3 3";
        QTest::newRow("no weekend reminder") << false << true << true << false << "0 8 8";
        QTest::newRow("results only, practice ignored") << false << false << true << true << "0 0 3";
        QTest::newRow("nothing") << false << false << false << false << "0 0 0";
    }

    void preferencesChooseTheMessages()
    {
        QFETCH(bool, gp);
        QFETCH(bool, session);
        QFETCH(bool, results);
        QFETCH(bool, ignoreFP);
        QFETCH(QString, expected);
        NotifyPreferences preferences;
        preferences.gpRemind = gp;
        preferences.sessionRemind = session;
        preferences.resultAlert = results;
        preferences.ignoreFP = ignoreFP;
        QStringList counts;
        QStringList wantedSessions;
        // The kinds are counted in the order of the numbers in the expected text, such as 1 3 3,
        // so the two orders must stay the same.
        for (auto kind : {PlannedPush::Kind::Weekend, PlannedPush::Kind::Session, PlannedPush::Kind::Results}) {
            int count = 0;
            for (const PlannedPush &push : planOf(7, kind)) {
                if (wantedBy(push, preferences)) {
                    ++count;
                    if (kind == PlannedPush::Kind::Session)
                        wantedSessions << push.session;
                }
            }
            counts << QString::number(count);
        }
        QCOMPARE(counts.join(' '), expected);
        // Checks which three sessions are left, not only how many. The extra parentheses keep the
        // macro from splitting the list at its commas.
        if (ignoreFP && session)
            QCOMPARE(wantedSessions, (QStringList{"q1", "q2", "rac"}));
    }

    void messagesInTheDevicesLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("en") << "en" << "Race starts in 15 minutes";
        QTest::newRow("nl") << "nl" << "Race begint over 15 minuten";
        QTest::newRow("de") << "de" << "Rennen beginnt in 15 Minuten";
        QTest::newRow("it") << "it" << "Gara inizia tra 15 minuti";
    }

    void messagesInTheDevicesLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        // The lists are kept in variables because find() returns pointers into them.
        const QList<PlannedPush> sessions = planOf(7, PlannedPush::Kind::Session);
        const QList<PlannedPush> alerts = planOf(7, PlannedPush::Kind::Results);
        const PlannedPush *race = find(sessions, QStringLiteral("rac"));
        // Nothing is requested from this address. It is only the text that the flag picture's
        // address is built on, as field 6 shows.
        const QStringList fields = pushFields(*race, language, QStringLiteral("12"), "http://127.0.0.1:1/");
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[0], QStringLiteral("12"));
        QCOMPARE(fields[2], QStringLiteral("TT Assen"));
        QCOMPARE(fields[3], message);
        QCOMPARE(fields[5], QStringLiteral("reminder"));
        QCOMPARE(fields[6], QStringLiteral("http://127.0.0.1:1/img/flags/NL.png"));
        const PlannedPush *results = find(alerts, QStringLiteral("q2"));
        // Field 5 tells the device what kind of message it is: reminder before a session, results
        // after it.
        QCOMPARE(pushFields(*results, language, QStringLiteral("13"), "").at(5), QStringLiteral("results"));
    }

    // The scheduler sends when the server's clock passes a moment, to the devices that want it.
    void schedulerSendsWhenDue()
    {
        // The server's clock starts here and runs on, so the reminder of 17:45:00 comes due about
        // two seconds into the test.
        Server server(utc("2015-03-29T17:44:58Z")); // two seconds before Qatar's race reminder
        const auto [dutch, dutchChannel] = server.registerApp();
        const auto [silent, silentChannel] = server.registerApp();
        QCOMPARE(server.get(Server::upload(dutch, defaultFlags, QStringLiteral("nl"))).status, 200);
        // Only flag 2 is off, so this device still wants other messages but not the session
        // reminder that is about to come due.
        QCOMPARE(server.get(Server::upload(silent, QStringLiteral("1=true&2=false&3=true&4=false&5=false&6=false"),
                                           QStringLiteral("en")))
                     .status,
                 200);
        Channel device(dutchChannel);
        Channel quiet(silentChannel);
        // Eight seconds cover the two until the reminder is due and leave room for a slow machine.
        const QStringList fields = device.messages(1, 8000).first().split('|');
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[2], QStringLiteral("Grand Prix of Qatar"));
        QCOMPARE(fields[3], QStringLiteral("Race begint over 15 minuten"));
        QCOMPARE(fields[5], QStringLiteral("reminder"));
        // By now the first device has its reminder, so the moment has passed for this one as well.
        QCOMPARE(quiet.received(), QStringList());
    }
};

// Sockets and timers need an event loop. This main provides an application object with one,
// without needing a display.
QTEST_GUILESS_MAIN(NotifyServiceTest)
#include "tst_notify.moc"
