/*
 * Runs the push-notification component against a data server in the same process, and checks its
 * parsing and address-building helpers on their own through data tables. The end-to-end tests
 * create a Server and a Device, start a component on the device, wait for its signals, then read
 * the device's store and the server's request log to see what happened. A Device outlives the
 * components started on it, so replacing its push client and starting another component acts as an
 * app restart on the same stored data. The component of one run has to be released before the
 * client it was built on is replaced.
 */
#include "DataServer.h"
#include "notify/notification.h"
#include "platform/GcmIcons.h"
#include "platform/InProcessPushClient.h"
#include "platform/LocalStore.h"
#include "platform/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace brisquel;

// Lets StoreValue travel inside a QVariant, as the StoreValue columns of the data tables require.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(brisquel::StoreValue)

namespace {

const QString appId = QStringLiteral("com.brisquel.app");
// Goes into the component's setup as well as into the push/send query, so a test message comes
// from the sender the device was set up with.
const QString senderId = QStringLiteral("123456789012");

// The stand-in in this process, logging every request.
class Server
{
public:
    // A start that fails does not throw: it shows in started(). The data directory hangs off
    // BRISQUEL_SOURCE_DIR, so that variable must be set in the environment of the test run.
    explicit Server(const QList<dataserver::Fault> &faults = {})
    {
        dataserver::ServerOptions options;
        options.dataDir = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + QStringLiteral("/dataserver/data");
        // The log lives in this object's own temporary directory, so the request counts of one
        // test begin at zero and are not mixed with another's.
        options.logFile = m_dir.filePath(QStringLiteral("requests.log"));
        options.faults = faults;
        m_server = std::make_unique<dataserver::DataServer>(options);
        QString error;
        m_started = m_server->start(&error);
    }
    bool started() const { return m_started; }
    QUrl base() const { return QUrl(QString::fromUtf8(m_server->baseAddress())); }

    // Reads the log afresh on each call, one JSON object per line, and keeps the order of the
    // lines, which some tests use to tell which request came first. A log that can't be opened
    // gives an empty list.
    QStringList targets() const
    {
        QStringList all;
        QFile log(m_dir.filePath(QStringLiteral("requests.log")));
        if (log.open(QIODevice::ReadOnly)) {
            while (!log.atEnd())
                all << QJsonDocument::fromJson(log.readLine()).object().value(QStringLiteral("target")).toString();
        }
        return all;
    }
    // filter() accepts a match anywhere in the string, hence the "^". The prefix is escaped
    // because targets contain "." and "?", which mean something else in a pattern.
    QStringList targetsStartingWith(const QString &prefix) const { return targets().filter(QRegularExpression("^" + QRegularExpression::escape(prefix))); }

    // Sends a request from outside the component, to change or read the service's copy directly.
    // The path is resolved against the server's base address. After 10 seconds without an answer
    // it returns whatever has arrived.
    QByteArray get(const QString &pathAndQuery)
    {
        QNetworkReply *reply = m_network.get(QNetworkRequest(base().resolved(QUrl(pathAndQuery))));
        // Attaching the spy after get() is early enough: the reply reports its end through the
        // event loop, which next runs inside wait().
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(10000);
        // This only schedules the deletion for a later turn of the event loop, so the reply can
        // still be read in the return statement.
        reply->deleteLater();
        return reply->readAll();
    }

private:
    // Declared first and so destroyed last: the directory with the log must outlast the server
    // writing to it.
    QTemporaryDir m_dir;
    std::unique_ptr<dataserver::DataServer> m_server;
    QNetworkAccessManager m_network;
    bool m_started = false;
};

// A device: its store with the start-up defaults, and its push client.
struct Device {
    // The same rule as in Server: the client and the store go before the directory they were
    // given.
    QTemporaryDir dir;
    std::unique_ptr<LocalStore> store;
    std::unique_ptr<InProcessPushClient> client;

    Device()
    {
        store = std::make_unique<LocalStore>(dir.path(), QStringLiteral("Brisquel"));
        // The defaults are booleans, while values taken from the service are stored as numbers, so
        // the kind of a stored value tells the two apart.
        store->save(QStringLiteral("GPRemind"), StoreValue::boolean(true));
        store->save(QStringLiteral("SessionRemind"), StoreValue::boolean(true));
        store->save(QStringLiteral("ResultAlert"), StoreValue::boolean(true));
        store->save(QStringLiteral("ignoreFP"), StoreValue::boolean(false));
        store->save(QStringLiteral("interfaceLanguage"), StoreValue::text(QStringLiteral("en")));
        restartClient();
    }
    // The app ended and starts again: a new client that remembers its registration.
    void restartClient() { client = std::make_unique<InProcessPushClient>(appId, dir.path()); }

    // The component gets the same directory as the device's store, which is how a test can read
    // through the store what the component wrote. Release the component before restartClient(),
    // which destroys the client it was built on.
    std::unique_ptr<notification> start(const QUrl &server)
    {
        return std::make_unique<notification>(*client, NotificationSetup{dir.path(), appId, server, senderId});
    }
    QString registrationId() const { return store->load(QStringLiteral("notificationID")).toText(); }
    // A tick on the settings screen: written, marked unsent and uploaded.
    void choose(notification &component, const QString &key, int value)
    {
        // The order matters. The upload is made from the stored values, so the new one must be in
        // the store first, and the mark must be set before the upload so that a failed one leaves
        // the key listed as unsent.
        store->save(key, StoreValue::number(value));
        component.markUnsent(key);
        component.saveSettingToDB();
    }
    // A start that has registered if it had to and handled the service's answer; null if it never did.
    std::unique_ptr<notification> startSettled(const QUrl &server)
    {
        auto component = start(server);
        // The spy is in place before the event loop runs again, so an answer from the network
        // can't slip past it.
        QSignalSpy handled(component.get(), &notification::settingsHandled);
        return handled.wait(10000) ? std::move(component) : nullptr;
    }
};

// The upload expected from the start-up defaults. Parameters 1, 2 and 3 carry GPRemind,
// SessionRemind and ResultAlert, 6 carries ignoreFP and l the interface language.
QString defaultUpload(const QString &registration)
{
    return QStringLiteral("/notify/a.php?a=s&i=com.brisquel.app&r=%1&1=true&2=true&3=true&4=false&5=false&6=false&l=en")
            .arg(registration);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot of the same name without the ending then runs once per row, fetching the columns by name.
class NotificationTest : public QObject
{
    Q_OBJECT

private slots:
    void firstStartRegistersUploadsAndFetches()
    {
        Server server;
        QVERIFY(server.started());
        Device device;
        auto component = device.start(server.base());
        QSignalSpy handled(component.get(), &notification::settingsHandled);
        QSignalSpy uploaded(component.get(), &notification::uploadAnswered);
        QVERIFY(handled.wait(10000));
        // The two answers may come in either order here. wait() looks for a further emission, so
        // calling it after the upload's answer has already arrived would time out.
        if (uploaded.isEmpty())
            QVERIFY(uploaded.wait(5000));
        QCOMPARE(uploaded.first().first().toBool(), true);

        const QString id = device.registrationId();
        QVERIFY(id.startsWith(QLatin1String("APA91")));
        QCOMPARE(server.targetsStartingWith("/push/register").size(), 1);
        // Comparing the whole list checks the address and also that there was exactly one upload.
        QCOMPARE(server.targetsStartingWith("/notify/a.php"), QStringList{defaultUpload(id)});
        QCOMPARE(server.targetsStartingWith("/notify/checkMsgSetting.php"),
                 QStringList{"/notify/checkMsgSetting.php?i=com.brisquel.app&r=" + id});
    }

    void secondStartFetchesTheServicesCopy()
    {
        Server server;
        Device device;
        // The returned component is a temporary that is destroyed at the end of this statement.
        // The first run is then over, with its registration left in the store.
        QVERIFY(device.startSettled(server.base()));
        const QString id = device.registrationId();
        // Meanwhile the service's copy changed (another upload of this device).
        server.get(QStringLiteral("notify/a.php?a=s&i=com.brisquel.app&r=%1&1=false&2=true&3=false&4=false&5=false&6=true&l=en").arg(id));
        // Counted before the restart, because the new client registers once more and the test
        // expects exactly one request on top of this number.
        const int registrations = server.targetsStartingWith("/push/register").size();

        device.restartClient();
        auto second = device.start(server.base());
        QSignalSpy handled(second.get(), &notification::settingsHandled);
        QVERIFY(handled.wait(10000));
        QCOMPARE(handled.first().first().toBool(), true);
        QCOMPARE(device.registrationId(), id);
        // The values uploaded behind the device's back come back through the fetch: 1=false turns
        // GPRemind off, 3=false turns ResultAlert off and 6=true turns ignoreFP on. They are
        // stored as numbers, not as the booleans of the defaults.
        QCOMPARE(device.store->load("GPRemind").kind, StoreValue::Kind::Number);
        QCOMPARE(device.store->load("GPRemind").truth(), false);
        QCOMPARE(device.store->load("SessionRemind").truth(), true);
        QCOMPARE(device.store->load("ResultAlert").truth(), false);
        QCOMPARE(device.store->load("ignoreFP").truth(), true);
        // The client picked up its channel again with the same id; the app asked for nothing.
        QTRY_COMPARE_WITH_TIMEOUT(server.targetsStartingWith("/push/register").size(), registrations + 1, 5000);
        QVERIFY(server.targetsStartingWith("/push/register").last().endsWith("&r=" + id));
    }

    // Only the language, ignoreFP and GPRemind vary. The test itself stores SessionRemind and
    // ResultAlert as on, so parameters 2 and 3 are true in all rows.
    void uploadCarriesTheStoredValues_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<StoreValue>("ignoreFP");
        QTest::addColumn<StoreValue>("gpRemind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Dutch interface") << "nl" << StoreValue::boolean(false) << StoreValue::boolean(true)
                                         << "&1=true&2=true&3=true&4=false&5=false&6=false&l=nl";
        QTest::newRow("practice unticked, stored 0") << "en" << StoreValue::number(0) << StoreValue::number(1)
                                                     << "&1=true&2=true&3=true&4=false&5=false&6=false&l=en";
        // ignoreFP stored as 1 gives 6=true and GPRemind stored as 0 gives 1=false: numbers and
        // booleans end up as the same words in the address.
        QTest::newRow("stored 1 and 0") << "de" << StoreValue::number(1) << StoreValue::number(0)
                                        << "&1=false&2=true&3=true&4=false&5=false&6=true&l=de";
        QTest::newRow("absent is off") << "fr" << StoreValue() << StoreValue()
                                       << "&1=false&2=true&3=true&4=false&5=false&6=false&l=fr";
    }

    void uploadCarriesTheStoredValues()
    {
        QFETCH(QString, language);
        QFETCH(StoreValue, ignoreFP);
        QFETCH(StoreValue, gpRemind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        LocalStore store(dir.path(), QStringLiteral("Brisquel"));
        store.save("notificationID", StoreValue::text("APA91abc"));
        store.save("interfaceLanguage", StoreValue::text(language));
        store.save("SessionRemind", StoreValue::boolean(true));
        // Deliberately a number next to the boolean above, since the address has to show both as
        // true.
        store.save("ResultAlert", StoreValue::number(1));
        // An absent value is not saved, so the key itself is missing from the store, which is the
        // case the "absent is off" row is about.
        if (!ignoreFP.isAbsent())
            store.save("ignoreFP", ignoreFP);
        if (!gpRemind.isAbsent())
            store.save("GPRemind", gpRemind);
        // Only the address is built and compared; no request is sent, so nothing needs to listen
        // on that port.
        QCOMPARE(preferencesUploadAddress(QUrl("http://127.0.0.1:9/"), appId, store).toString(),
                 "http://127.0.0.1:9/notify/a.php?a=s&i=com.brisquel.app&r=APA91abc" + expected);
    }

    // An answer is accepted only as an array whose first element is an object holding all four
    // keys with the number 0 or 1. One bad or missing value rejects the whole answer, so the
    // settings are never taken over in part.
    void fetchAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected"); // the four values, or "-" for nothing stored
        QTest::newRow("service's values") << QByteArray(R"([{"GPRemind":0,"SessionRemind":1,"ResultAlert":1,"ignoreFP":1}])") << "0 1 1 1";
        // The second element says GPRemind 0, yet the expected value is 1: elements after the
        // first are ignored.
        QTest::newRow("first element counts") << QByteArray(R"([{"GPRemind":1,"SessionRemind":1,"ResultAlert":0,"ignoreFP":0},{"GPRemind":0}])") << "1 1 0 0";
        QTest::newRow("empty array") << QByteArray("[]") << "-";
        QTest::newRow("object, no array") << QByteArray(R"({"GPRemind":0,"SessionRemind":1,"ResultAlert":1,"ignoreFP":1})") << "-";
        QTest::newRow("not JSON") << QByteArray("<html>Server error</html>") << "-";
        QTest::newRow("empty answer") << QByteArray() << "-";
        QTest::newRow("value 2") << QByteArray(R"([{"GPRemind":2,"SessionRemind":1,"ResultAlert":1,"ignoreFP":1}])") << "-";
        QTest::newRow("value as text") << QByteArray(R"([{"GPRemind":"1","SessionRemind":1,"ResultAlert":1,"ignoreFP":1}])") << "-";
        QTest::newRow("value as truth") << QByteArray(R"([{"GPRemind":true,"SessionRemind":1,"ResultAlert":1,"ignoreFP":1}])") << "-";
        QTest::newRow("key missing") << QByteArray(R"([{"GPRemind":1,"SessionRemind":1,"ResultAlert":1}])") << "-";
        QTest::newRow("element no object") << QByteArray(R"([1,0,1,0])") << "-";
    }

    void fetchAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        const auto preferences = fetchedPreferences(answer);
        QStringList values;
        // The values are joined in the order of notificationPreferenceKeys(), so the expected
        // strings must list GPRemind, SessionRemind, ResultAlert and ignoreFP in that order.
        if (preferences) {
            for (const QString &key : notificationPreferenceKeys())
                values << QString::number(preferences->value(key));
        }
        QCOMPARE(preferences ? values.join(' ') : QStringLiteral("-"), expected);
    }

    void unsentChoiceGoesFirstAtTheNextStart()
    {
        Server server;
        Device device;
        QVERIFY(device.startSettled(server.base()));
        const QString id = device.registrationId();

        // Offline: the choice is kept, marked unsent (and the fetch on its way is dropped).
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^notification settings not uploaded:"));
        device.restartClient();
        // The device is already registered from the run before, so this start needs no new id;
        // nothing is expected to answer at this address.
        auto offline = device.start(QUrl("http://127.0.0.1:1/"));
        QSignalSpy failed(offline.get(), &notification::uploadAnswered);
        device.choose(*offline, "GPRemind", 0);
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toBool(), false);
        // The failed upload must leave the key on the unsent list, because that list is what makes
        // the next start upload first.
        QCOMPARE(unsentChoices(*device.store), QStringList{"GPRemind"});
        // The component has to go before restartClient() replaces the client it was built on.
        offline.reset();

        // Online again: the upload goes first, the fetch after its answer, and the choice holds.
        const int fetches = server.targetsStartingWith("/notify/checkMsgSetting.php").size();
        device.restartClient();
        auto online = device.start(server.base());
        QSignalSpy uploaded(online.get(), &notification::uploadAnswered);
        QSignalSpy handled(online.get(), &notification::settingsHandled);
        QVERIFY(handled.wait(10000));
        // The upload's answer is already recorded when the fetch has been handled, which shows
        // that the fetch waited for it.
        QCOMPARE(uploaded.size(), 1);
        QCOMPARE(uploaded.first().first().toBool(), true);
        // Had the fetch gone first, it would have brought back the service's old GPRemind of 1.
        // After the upload the service answers 0, so the choice survives.
        QCOMPARE(device.store->load("GPRemind").toNumber(), 0.0);
        QVERIFY(unsentChoices(*device.store).isEmpty());
        const QStringList targets = server.targets();
        // lastIndexOf() needs the pattern to match the entire string, hence the closing ".*".
        // "&1=false" tells this upload from the one of the first start, which carried 1=true.
        const qsizetype upload = targets.lastIndexOf(QRegularExpression("/notify/a\\.php.*&1=false&.*"));
        QVERIFY(upload >= 0);
        QCOMPARE(server.targetsStartingWith("/notify/checkMsgSetting.php").size(), fetches + 1);
        QVERIFY(targets.lastIndexOf(QRegularExpression("/notify/checkMsgSetting\\.php.*")) > upload);
        // Asks the service itself, to show that the choice arrived there. The comparison is byte
        // for byte, so key order and spacing count too.
        QCOMPARE(server.get("notify/checkMsgSetting.php?i=com.brisquel.app&r=" + id),
                 QByteArray(R"([{"GPRemind":0,"ResultAlert":1,"SessionRemind":1,"ignoreFP":0}])"));
    }

    void choiceMadeWhileAFetchIsOnItsWayHolds()
    {
        // The delay keeps the fetch open for 1.5 seconds, long enough to make a choice meanwhile.
        // It also slows the first settled start, which stays well within its 10 second limit.
        dataserver::Fault slowFetch{"/notify/checkMsgSetting.php", dataserver::Fault::Mode::Delay, 1500};
        Server server({slowFetch});
        Device device;
        QVERIFY(device.startSettled(server.base()));
        device.restartClient();
        auto component = device.start(server.base()); // its fetch is on its way
        QSignalSpy handled(component.get(), &notification::settingsHandled);
        QSignalSpy uploaded(component.get(), &notification::uploadAnswered);
        device.choose(*component, "ignoreFP", 1);
        QVERIFY(uploaded.wait(10000));
        // The wait of 2.5 seconds outlasts the 1.5 second delay, so a late answer would have had
        // time to be handled.
        QVERIFY(!handled.wait(2500)); // the fetch predates the choice: dropped
        QCOMPARE(device.store->load("ignoreFP").toNumber(), 1.0);
        QVERIFY(unsentChoices(*device.store).isEmpty());
    }

    // A fetched value is written when it differs from the stored one in value or in kind, unless
    // its key is marked unsent.
    void fetchWritesOnlyWhatChanged_data()
    {
        QTest::addColumn<QVariantList>("local");   // the four stored values; a bool is a start-up default
        QTest::addColumn<QString>("unsent");
        QTest::addColumn<QString>("fetched");
        QTest::addColumn<QString>("written");     // "key=value" of what is written, in key order
        const QVariantList defaults{true, true, true, false};
        const QVariantList numbers{1, 1, 1, 0};
        // The values are equal, but the stored ones are still booleans, so all four are written as
        // numbers. The next row has numbers already and writes nothing.
        QTest::newRow("defaults become numbers") << defaults << "" << "1 1 1 0" << "GPRemind=1 SessionRemind=1 ResultAlert=1 ignoreFP=0";
        QTest::newRow("nothing new") << numbers << "" << "1 1 1 0" << "";
        QTest::newRow("one changed") << numbers << "" << "1 0 1 0" << "SessionRemind=0";
        // SessionRemind is fetched as 0 but stays 1, because the user's own choice is still to be
        // sent. interfaceLanguage is not among the fetched settings, so its mark changes nothing
        // here.
        QTest::newRow("unsent kept") << numbers << "SessionRemind interfaceLanguage" << "0 0 0 1" << "GPRemind=0 ResultAlert=0 ignoreFP=1";
        QTest::newRow("all unsent") << numbers << "GPRemind SessionRemind ResultAlert ignoreFP" << "0 0 0 1" << "";
    }

    void fetchWritesOnlyWhatChanged()
    {
        QFETCH(QVariantList, local);
        QFETCH(QString, unsent);
        QFETCH(QString, fetched);
        QFETCH(QString, written);
        QTemporaryDir dir;
        LocalStore store(dir.path(), QStringLiteral("Brisquel"));
        QHash<QString, int> answer;
        const QStringList values = fetched.split(' ');
        // One index serves the stored values, the fetched values and the key list, so the rows
        // must follow the order of notificationPreferenceKeys().
        for (int i = 0; i < 4; ++i) {
            const QString &key = notificationPreferenceKeys()[i];
            const QVariant &v = local[i];
            // The type in the table decides the kind stored: true becomes a boolean default, 1
            // becomes a number.
            store.save(key, v.typeId() == QMetaType::Bool ? StoreValue::boolean(v.toBool()) : StoreValue::number(v.toInt()));
            answer.insert(key, values[i].toInt());
        }
        // The unsent keys are kept in the store as one text, separated by spaces.
        store.save(unsentChoicesKey(), StoreValue::text(unsent));
        QStringList out;
        for (const auto &[key, value] : changedPreferences(answer, store))
            out << key + '=' + value.toText();
        QCOMPARE(out.join(' '), written);
    }

    void registrationFailureLeavesNoId()
    {
        Device device;
        // ignoreMessage() also makes the test fail if no such message comes, so this line checks
        // that the failure is logged.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Error N04\\. "));
        auto component = device.start(QUrl("http://127.0.0.1:1/"));
        QSignalSpy failed(device.client.get(), &PushClient::registrationError);
        QVERIFY(failed.wait(10000));
        QVERIFY(!device.store->contains("notificationID"));
    }

    void messagesBecomeNotifications()
    {
        Server server;
        Device device;
        auto component = device.startSettled(server.base());
        QVERIFY(component);
        const QString id = device.registrationId();
        // The message holds bars and spaces and must be percent-encoded. All three arguments go
        // into one arg() call, because chained calls would take an escape such as %20 for a place
        // marker.
        const auto send = [&](const QString &message) {
            server.get(QStringLiteral("push/send?sender=%1&r=%2&m=%3")
                               .arg(senderId, id, QString::fromUtf8(QUrl::toPercentEncoding(message))));
        };
        // The 2 in the second field selects the count icon gcm/2.png, the 3 in the fifth selects
        // gcm/finish.png, and the sixth field is the info.
        send(QStringLiteral("9|2|TT Assen|Results of Race are in|3|results||"));
        // The message reaches the client some time after push/send has been answered, so the check
        // is repeated for up to 5 seconds while events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(device.client->shownNotifications().size(), 1, 5000);
        const ShownNotification shown = device.client->shownNotifications().first();
        QCOMPARE(shown.message.info, QStringLiteral("results"));
        QCOMPARE(shown.icon, QStringLiteral("gcm/finish.png"));
        QCOMPARE(shown.countIcon, QStringLiteral("gcm/2.png"));
        QCOMPARE(shown.displayed, false);
    }

    // N03 and N06 belong to normal working and are logged only when the verbose log is on; the
    // other codes are logged without it.
    void reportsOfAWorkingClientOnlyInTheVerboseLog_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<bool>("logged");
        QTest::newRow("error") << "Error N01." << false << true;
        QTest::newRow("unregistered") << "Error N02." << false << true;
        QTest::newRow("channel opens again") << "Error N03." << false << false;
        QTest::newRow("registration failed") << "Error N04." << false << true;
        QTest::newRow("icons not installed") << "Error N05." << false << true;
        QTest::newRow("a message") << "Error N06." << false << false;
        QTest::newRow("a message, verbose") << "Error N06." << true << true;
    }

    void reportsOfAWorkingClientOnlyInTheVerboseLog()
    {
        QFETCH(QString, code);
        QFETCH(bool, verbose);
        QFETCH(bool, logged);
        Device device;
        auto component = device.start(QUrl("http://127.0.0.1:1/"));
        // Static, because Qt takes a plain function pointer as handler and a lambda converts to
        // one only if it captures nothing. Being static it keeps its content between rows, hence
        // the clear().
        static QStringList lines;
        lines.clear();
        setVerboseLog(verbose);
        const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
        component->logEvent(code, QStringLiteral("text"));
        // The handler and the verbose switch are put back before the comparison: a failing
        // QCOMPARE leaves the function at once and would pass both on to later tests.
        qInstallMessageHandler(previous);
        setVerboseLog(false);
        // Looks for the exact line, so other messages logged by the running component don't
        // disturb the result.
        QCOMPARE(lines.contains(code + " text"), logged);
    }

    // A message needs at least eight fields, that is seven bars, though the fields may be empty.
    // Six bars give seven fields and the message is dropped.
    void pushMessages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("info"); // "-" when the message is dropped
        QTest::addColumn<QString>("link");
        QTest::newRow("eight fields") << "1|0|TT Assen|Race starts in 15 minutes|4|reminder|http://p/NL.png|" << "reminder" << "";
        QTest::newRow("all empty") << "|||||||" << "" << "";
        QTest::newRow("seven fields") << "1|0|TT Assen|Race starts|4|reminder|" << "-" << "";
        QTest::newRow("no separator") << "results" << "-" << "";
        // There are eight bars here. The link is the last field and takes the rest of the text, so
        // the extra bar stays inside it.
        QTest::newRow("a bar in the link") << "1|0|t|m|3|results||http://x/?a|b" << "results" << "http://x/?a|b";
    }

    void pushMessages()
    {
        QFETCH(QString, text);
        QFETCH(QString, info);
        QFETCH(QString, link);
        const std::optional<PushMessage> message = PushMessage::parse(text);
        QCOMPARE(message ? message->info : QStringLiteral("-"), info);
        // With a parsed message the round trip is checked too: text() must give back exactly the
        // text that was parsed, empty fields included.
        if (message) {
            QCOMPARE(message->link, link);
            QCOMPARE(message->text(), text);
        }
    }

    // An argument without bars is taken as the info itself, a whole message supplies its sixth
    // field, and an empty argument gives no data.
    void launchArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("info"); // "-" for no data
        QTest::newRow("none") << "" << "-";
        QTest::newRow("bare info") << "results" << "results";
        QTest::newRow("whole message") << "5|0|TT Assen|Race starts in 15 minutes|4|reminder||" << "reminder";
    }

    void launchArguments()
    {
        QFETCH(QString, argument);
        QFETCH(QString, info);
        const QHash<QString, QString> data = launchDataFromArgument(argument);
        QCOMPARE(data.isEmpty() ? QStringLiteral("-") : data.value(QStringLiteral("info")), info);
    }

    // Counts from 0 to 9 have their own icon. A larger, negative or empty count falls back to
    // gcm/!.png, and an unknown type to gcm/Calendar.png.
    void iconChoice_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("countIcon");
        QTest::newRow("rain, none") << "0" << "0" << "gcm/umbrella.png" << "gcm/0.png";
        QTest::newRow("start lights, nine") << "4" << "9" << "gcm/startLight.png" << "gcm/9.png";
        QTest::newRow("stopwatch, ten") << "5" << "10" << "gcm/stopwatch.png" << "gcm/!.png";
        QTest::newRow("unknown type, no count") << "6" << "" << "gcm/Calendar.png" << "gcm/!.png";
        QTest::newRow("negative") << "-1" << "-1" << "gcm/Calendar.png" << "gcm/!.png";
    }

    void iconChoice()
    {
        QFETCH(QString, type);
        QFETCH(QString, count);
        QFETCH(QString, icon);
        QFETCH(QString, countIcon);
        // value() gives an empty string for an index outside the list, so a wrong index shows as a
        // failed comparison and not as a crash.
        QCOMPARE(GcmIcons::notificationIconNames().value(notificationIconIndex(type)), icon);
        QCOMPARE(GcmIcons::countIconNames().value(countIconIndex(count)), countIcon);
        // A name in the list is not enough: both chosen icons must also be drawable.
        QVERIFY(!GcmIcons::draw(icon).isNull());
        QVERIFY(!GcmIcons::draw(countIcon).isNull());
    }

    // The store's name depends on a case-sensitive match in the identifier: the lower-case
    // spelling in the last row falls back to the default name.
    void storeNameFollowsTheIdentifier_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("store");
        QTest::newRow("this edition") << "com.brisquel.app" << "Brisquel";
        QTest::newRow("Velmarsh edition") << "air.com.Velmarsh.weather" << "Velmarsh";
        QTest::newRow("lower case is not it") << "com.velmarsh.app" << "Brisquel";
    }

    void storeNameFollowsTheIdentifier()
    {
        QFETCH(QString, id);
        QFETCH(QString, store);
        QCOMPARE(notificationStoreName(id), store);
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop for the network and the
// spies without needing a display.
QTEST_GUILESS_MAIN(NotificationTest)
#include "tst_notification.moc"
