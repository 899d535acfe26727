/*
 * Starts the data server as a separate process and checks over HTTP what the app would receive:
 * season file, forecasts, pictures, news, team messages, radar images and race results. A test
 * usually creates a ServerProcess on its stack, starts it with options that fix the clock or the
 * data, and then sends requests through get() for ordinary addresses or through rawGet() and
 * exchange() when the exact bytes matter. The environment variables BRISQUEL_BINARY_DIR and
 * BRISQUEL_SOURCE_DIR must be set, because the program and the bundled season file are found
 * through them. Many expected values come from that 2015 season, so clock settings are chosen
 * around its race dates.
 */
#include "Pictures.h"
#include "WeatherRules.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSize>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace dataserver;

namespace {

// The status stays 0 when no HTTP answer came, so comparing it with 200 or 404 also catches a
// failed connection.
struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// The server as the app meets it: its own process on a free port.
class ServerProcess
{
public:
    // A failing QVERIFY or QCOMPARE returns from the test at once, so ending the process belongs
    // here and not at the end of a test. The wait after kill() lets the process finish before
    // m_process is destroyed.
    ~ServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Static, so that tests which expect the program to exit by itself can run it without start(),
    // whose wait for the address line would not suit them.
    static QString program()
    {
        return qEnvironmentVariable("BRISQUEL_BINARY_DIR") + QStringLiteral("/bin/brisquel-dataserver");
    }

    // Returns true once the server has printed its address and the port is known. The other
    // methods build on m_port, so they need a successful start() first.
    bool start(const QStringList &arguments)
    {
        // Port 0 lets the system choose a free port, so servers can run side by side in one test.
        // The caller's arguments come after it.
        m_process.start(program(), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        if (!m_process.waitForStarted(5000))
            return false;
        // Output may arrive in pieces, so this waits for a whole line. It also stops when 10
        // seconds pass without output or the process ends; the line is then empty or incomplete
        // and the check below refuses it.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        const QByteArray line = m_process.readLine();
        static const QByteArray prefix = "listening on http://127.0.0.1:";
        if (!line.startsWith(prefix) || !line.endsWith("/\n"))
            return false;
        // Cuts off the prefix and the closing slash and newline. With port 40123 the line has 37
        // characters, the prefix 30, and 37 - 30 - 2 leaves the five digits. Text that is no
        // number gives 0, which counts as a failed start.
        m_port = quint16(line.mid(prefix.size(), line.size() - prefix.size() - 2).toUInt());
        return m_port != 0;
    }

    quint16 port() const { return m_port; }
    // Ends with a slash, so callers append paths without a leading one. To turn a full address
    // back into a path for get(), tests cut base().size() - 1 characters, which keeps that slash.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    // Takes a path with its leading slash and blocks until the answer is complete or 20 seconds
    // have passed. On a timeout the result holds whatever has arrived by then.
    Reply get(const QString &pathAndQuery)
    {
        QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(base() + pathAndQuery.mid(1))));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The signal could already have been sent before the spy was connected, and waiting for it
        // would then cost the full 20 seconds. The wait also runs the event loop, which the
        // network access needs to make progress.
        if (!reply->isFinished())
            finished.wait(20000);
        Reply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        reply->deleteLater();
        return result;
    }

    // Sends bytes as they stand, for targets that a URL class would tidy up.
    QByteArray exchange(const QByteArray &bytes) const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (!socket.waitForConnected(5000))
            return QByteArray();
        socket.write(bytes);
        QByteArray answer;
        // There is no parsing of Content-Length here: the answer counts as complete when the
        // server closes the connection. If the connection stayed open, the loop would end after 10
        // seconds of silence.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // Bytes that arrived together with the close are still in the socket's buffer after the
        // loop, so they are added here.
        return answer + socket.readAll();
    }

    // The target goes into the request line unchanged, so sequences such as %2e or a backslash
    // reach the server as written. A space in it would split the request line.
    QByteArray rawGet(const QByteArray &target) const
    {
        return exchange("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

private:
    QProcess m_process;
    QNetworkAccessManager m_network;
    // Stays 0 until start() has read the address line.
    quint16 m_port = 0;
};

// In "HTTP/1.1 404 Not Found" the code starts after nine characters, so three characters from
// there give 404. An empty answer or another protocol version gives 0.
int statusOf(const QByteArray &rawAnswer)
{
    return rawAnswer.startsWith("HTTP/1.1 ") ? rawAnswer.mid(9, 3).toInt() : 0;
}

// The head ends at the first empty line, and the four bytes of that separator are skipped. The
// result is empty both for an empty body and for an answer without a complete head. A chunked body
// would not be joined.
QByteArray bodyOf(const QByteArray &rawAnswer)
{
    const qsizetype end = rawAnswer.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : rawAnswer.mid(end + 4);
}

// The place is expected as in the season file, "place/Country/Region/Town/", with the closing
// slash, so that callers can append the file name directly.
QString yrPlace(const QString &place) { return QStringLiteral("/yr/") + place; }

// Creates the missing folders first, since opening a QFile does not. An existing file is replaced,
// which proxyKeepsAnswers() uses. The file is closed on return, so the server can read the full
// contents straight away.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The season as it lies in the source tree, with unshifted dates, to compare served copies
// against. A file that can't be read gives empty bytes, and the callers' setContent() check then
// fails.
QByteArray bundledSeason()
{
    QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/dataserver/data/MotoGP/raceData_2015.xml");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes direct children only, in document order, whereas elementsByTagName() would search at any
// depth. A null parent gives an empty list, so lookups can be chained without checks in between.
QList<QDomElement> childElements(const QDomElement &parent, const QString &name)
{
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
        list.append(e);
    return list;
}

QList<QDomElement> weekends(const QDomDocument &season)
{
    return childElements(season.documentElement().firstChildElement("raceinfo"), "grandprix");
}

// The race is session3 of a weekend. This needn't be a Sunday, as Assen shows, so tests ask for
// the day here and don't derive it from the weekday. A missing attribute gives an invalid date.
QDate raceDay(const QDomElement &grandprix)
{
    return QDate::fromString(grandprix.firstChildElement("session3").attribute("start"), Qt::ISODate);
}

// Width and height from a PNG's header; nothing when the bytes are no PNG.
std::optional<QSize> pngSize(const QByteArray &bytes)
{
    // A PNG starts with an eight-byte signature, followed by the first chunk: four bytes of
    // length, then its type at offset 12, which must be IHDR.
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return std::nullopt;
    // The chunk's data begins at offset 16 with the width, followed by the height at 20, both
    // stored with the highest byte first. Reading them here needs no image decoder.
    const auto number = [&bytes](int at) { return qFromBigEndian<quint32>(bytes.constData() + at); };
    return QSize(int(number(16)), int(number(20)));
}

// Carries no offset, because forecast periods give the local time of the place; the offset stands
// in the document's timezone element.
const QString wallClock = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Under the sanitizers every allocation is traced, and the stand-in's first results request, which
// builds the whole generated set, then takes minutes; the service runs sanitized in
// dataserver_results, on the data it needs there.
bool sanitizedRun()
{
    // Judged by the environment and not by the build: the variable counts as soon as it is set,
    // even to an empty value.
    return qEnvironmentVariableIsSet("ASAN_OPTIONS");
}
// Forecast periods with one of these symbols must have no precipitation, and periods with another
// symbol must have some.
const QStringList drySymbols{"Clear sky", "Fair", "Partly cloudy", "Cloudy", "Fog"};

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The checking macros return from the enclosing void function on failure,
// so lambdas that return a value report trouble through that value instead.
class DataServerHttp : public QObject
{
    Q_OBJECT

private slots:
    void seasonFileHasTheWholeSeason()
    {
        ServerProcess server;
        // Turning the shift off gives the dates as bundled; otherwise they would move with the
        // server's clock, as autoShiftLandsARaceAhead() expects.
        QVERIFY(server.start({"--season-shift", "none"}));
        const Reply reply = server.get("/MotoGP/raceData_2015.xml");
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.contentType.startsWith("application/xml"));
        QDomDocument season;
        QVERIFY(season.setContent(reply.body));
        const QList<QDomElement> gps = weekends(season);
        // The races must also be in strictly rising date order, so two weekends with the same race
        // day would fail below.
        QCOMPARE(gps.size(), 18);
        for (qsizetype i = 1; i < gps.size(); ++i)
            QVERIFY(raceDay(gps[i - 1]) < raceDay(gps[i]));
        QCOMPARE(gps.first().firstChildElement("gpDate").attribute("start"), QStringLiteral("2015-03-26"));
        QCOMPARE(gps[3].attribute("gpname"), QString::fromUtf8("Gran Premio de España"));
        QCOMPARE(gps[7].firstChildElement("session3").attribute("start"), QStringLiteral("2015-06-27")); // Assen, Saturday
        const QDomElement appinfo = season.documentElement().firstChildElement("appinfo");
        // The address must contain the port of this very run, so it can't be a fixed text in the
        // file: the server has to fill it in when answering. The last check makes sure that no
        // placeholder is left anywhere in the document.
        QCOMPARE(appinfo.firstChildElement("standingsxml").text(), server.base() + "standings/MotoGP.json");
        QVERIFY(!reply.body.contains("{base}"));
    }

    // Reads the file directly and needs no server, so a gap in the data shows up here, separate
    // from errors in serving or shifting it.
    void seasonWeekendsAreComplete()
    {
        QDomDocument season;
        QVERIFY(season.setContent(bundledSeason()));
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}$"));
        static const QRegularExpression offset(QStringLiteral("^GMT[+-]\\d{4}$"));
        for (const QDomElement &gp : weekends(season)) {
            const QString where = gp.attribute("shortname");
            for (const char *name : {"city", "circuit", "gpname", "shortname", "image", "ccode", "lat", "lon"})
                QVERIFY2(!gp.attribute(name).isEmpty(), qPrintable(where + " " + name));
            QVERIFY(QRegularExpression("^[A-Z]{2}$").match(gp.attribute("ccode")).hasMatch());
            const QDomElement gpDate = gp.firstChildElement("gpDate");
            QVERIFY(date.match(gpDate.attribute("start")).hasMatch());
            // The weekend lasts until the end of race day, so the end carries a time while the
            // start is a plain date.
            QCOMPARE(gpDate.attribute("end"), raceDay(gp).toString(Qt::ISODate) + " 23:59");
            QVERIFY(offset.match(gpDate.attribute("offset")).hasMatch());
            const int minutes = gpDate.attribute("offsetminutes").toInt();
            // The same offset is stored twice, as text and as minutes, and the two must agree. For
            // -300 the sign is '-', 300 / 60 gives "05" and 300 % 60 gives "00", together
            // GMT-0500. The sign is taken separately because the digits come from the absolute
            // value.
            QCOMPARE(gpDate.attribute("offset"), QStringLiteral("GMT%1%2%3")
                                                     .arg(minutes < 0 ? '-' : '+')
                                                     .arg(qAbs(minutes) / 60, 2, 10, QLatin1Char('0'))
                                                     .arg(qAbs(minutes) % 60, 2, 10, QLatin1Char('0')));
            const QDomElement schedule = gp.firstChildElement("schedule");
            for (const char *name : {"fp1", "fp2", "fp3", "fp4", "q1", "q2", "q", "wup", "rac"})
                QVERIFY2(time.match(schedule.attribute(name)).hasMatch(), qPrintable(where + " " + name));
            const QDate first = QDate::fromString(gp.firstChildElement("session1").attribute("start"), Qt::ISODate);
            // The first session is two days before the race, whatever the weekday: Thursday for
            // Assen's Saturday race.
            QCOMPARE(first.daysTo(raceDay(gp)), 2);
            QVERIFY(gp.firstChildElement("gpinfo").attribute("laps").toInt() > 0);
            const QString yr = gp.firstChildElement("weather").attribute("yrnourl");
            // Three path parts after "place/", no leading slash and a closing one. This is the
            // form yrPlace() takes, so the value can be placed behind /yr/ as it is.
            QVERIFY2(QRegularExpression("^place/[A-Za-z_-]+/[A-Za-z_-]+/[A-Za-z_-]+/$").match(yr).hasMatch(),
                     qPrintable(yr));
        }
        // The first weekend departs from the usual three days: its race is on 29 March, session1
        // is on the 27th, and altdate puts the first practice on the 26th, the day on which gpDate
        // starts.
        const QDomElement qatar = weekends(season).first();
        QCOMPARE(qatar.firstChildElement("altdate").attribute("fp1"), QStringLiteral("2015-03-26"));
        QCOMPARE(qatar.firstChildElement("schedule").attribute("rac"), QStringLiteral("21:00"));
    }

    void autoShiftLandsARaceAhead_data()
    {
        QTest::addColumn<QString>("now");
        // The moments are spread over the year, with some close to midnight or the year's end,
        // where a date calculation can slip by a day. The last one lies inside the bundled season
        // itself.
        for (const char *now : {"2026-01-05T08:00:00Z", "2026-04-20T23:30:00Z", "2026-07-01T12:00:00Z",
                                "2026-09-30T00:00:00Z", "2026-12-23T18:00:00Z", "2015-04-05T12:00:00Z"})
            QTest::newRow(now) << QString::fromLatin1(now);
    }

    // Without a --season-shift option the server moves the season by itself. The served dates are
    // compared with the bundled ones to find the shift and to check that it is the same for the
    // whole season.
    void autoShiftLandsARaceAhead()
    {
        QFETCH(QString, now);
        ServerProcess server;
        QVERIFY(server.start({"--now", now}));
        QDomDocument served;
        QVERIFY(served.setContent(server.get("/MotoGP/raceData_2015.xml").body));
        QDomDocument original;
        QVERIFY(original.setContent(bundledSeason()));
        // The day is counted in UTC, whatever the time zone of the test machine:
        // 2026-04-20T23:30:00Z is still 20 April.
        const QDate today = QDateTime::fromString(now, Qt::ISODate).toUTC().date();
        const QList<QDomElement> shifted = weekends(served);
        const QList<QDomElement> bundled = weekends(original);
        QCOMPARE(shifted.size(), bundled.size());
        const qint64 shift = raceDay(bundled.first()).daysTo(raceDay(shifted.first()));
        // Whole weeks keep the weekdays, so a Sunday race stays on a Sunday.
        QCOMPARE(shift % 7, 0);
        bool landed = false;
        for (qsizetype i = 0; i < shifted.size(); ++i) {
            QCOMPARE(raceDay(bundled[i]).daysTo(raceDay(shifted[i])), shift);
            QCOMPARE(raceDay(shifted[i]).dayOfWeek(), raceDay(bundled[i]).dayOfWeek());
            const qint64 ahead = today.daysTo(raceDay(shifted[i]));
            // The window of 2 to 8 days spans seven days, so each weekday occurs in it once, and a
            // shift in whole weeks can bring a race into it from any starting day. For Monday
            // 2026-01-05 a Sunday race would land on 11 January, six days ahead.
            landed = landed || (ahead >= 2 && ahead <= 8);
        }
        QVERIFY(landed);
    }

    void explicitShiftMovesEveryDate()
    {
        ServerProcess server;
        // 364 days are 52 weeks, so Thursday 2015-03-26 becomes Thursday 2016-03-24.
        QVERIFY(server.start({"--season-shift", "364"}));
        const QByteArray body = server.get("/MotoGP/raceData_2015.xml").body;
        QVERIFY(body.contains("<gpDate start=\"2016-03-24\" end=\"2016-03-27 23:59\""));
        QVERIFY(body.contains("<altdate fp1=\"2016-03-24\"/>"));
        // The opening quote limits this to attribute values that begin with the year. The earliest
        // date already moves into 2016, so any such value left would be a date that was missed.
        QVERIFY(!body.contains("\"2015-"));
    }

    void forecastDocuments_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("hourly");
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("offsetMinutes");
        // The times are picked so that the local day differs from the UTC day: 03:30Z on 12 April
        // is 22:30 on the 11th in Austin.
        QTest::newRow("Austin days") << "place/United_States/Texas/Austin/" << false << "2015-04-12T03:30:00Z" << -300;
        QTest::newRow("Austin hours") << "place/United_States/Texas/Austin/" << true << "2015-04-12T03:30:00Z" << -300;
        QTest::newRow("Lusail hours") << "place/Qatar/Al_Daayen/Lusail/" << true << "2015-03-29T17:10:00Z" << 180;
        // 20:00Z with nine hours added is 05:00 on 11 October, so the first six-hour period must
        // start at midnight of the next day.
        QTest::newRow("Motegi days") << "place/Japan/Tochigi/Motegi/" << false << "2015-10-10T20:00:00Z" << 540;
        // A place outside the season still gets a forecast, in UTC.
        QTest::newRow("elsewhere") << "place/Norway/Oslo/Oslo/" << false << "2015-10-10T20:00:00Z" << 0;
    }

    void forecastDocuments()
    {
        QFETCH(QString, place);
        QFETCH(bool, hourly);
        QFETCH(QString, now);
        QFETCH(int, offsetMinutes);
        ServerProcess server;
        QVERIFY(server.start({"--season-shift", "none", "--now", now}));
        const Reply reply = server.get(yrPlace(place) + (hourly ? "forecast_hour_by_hour.xml" : "forecast.xml"));
        QCOMPARE(reply.status, 200);
        QDomDocument document;
        QVERIFY(document.setContent(reply.body));
        const QDomElement root = document.documentElement();
        const QDomElement zone = root.firstChildElement("location").firstChildElement("timezone");
        QCOMPARE(zone.attribute("utcoffsetMinutes").toInt(), offsetMinutes);
        const QList<QDomElement> periods = childElements(root.firstChildElement("forecast").firstChildElement("tabular"), "time");
        // 48 single hours cover two days, and 40 periods of six hours cover ten.
        QCOMPARE(periods.size(), hourly ? 48 : 40);

        // Holds the local wall-clock time but is labelled UTC, so adding hours never meets a
        // daylight saving change of the test machine. The expected offset comes from the data row
        // and not from the document.
        const QDateTime localNow = QDateTime::fromString(now, Qt::ISODate).toUTC().addSecs(offsetMinutes * 60);
        const int stepHours = hourly ? 1 : 6;
        // The integer division rounds down to the start of the running period. At 22:30 local time
        // the hourly list starts at 22:00, while the six-hour list starts at 22 / 6 * 6 = 18:00.
        QDateTime expectedFrom(localNow.date(), QTime(localNow.time().hour() / stepHours * stepHours, 0), Qt::UTC);
        for (const QDomElement &period : periods) {
            QCOMPARE(period.attribute("from"), expectedFrom.toString(wallClock));
            QCOMPARE(period.attribute("to"), expectedFrom.addSecs(stepHours * 3600).toString(wallClock));
            QCOMPARE(period.hasAttribute("period"), !hourly);
            // The number tells the quarter of the day: a period from 18:00 has 18 / 6 = 3, and one
            // from midnight has 0.
            if (!hourly)
                QCOMPARE(period.attribute("period").toInt(), expectedFrom.time().hour() / 6);
            // The next period must begin where this one ended, so gaps, overlaps and a wrong order
            // all fail.
            expectedFrom = expectedFrom.addSecs(stepHours * 3600);

            const QDomElement symbol = period.firstChildElement("symbol");
            QVERIFY(symbolVocabulary().contains(symbol.attribute("name")));
            QVERIFY(symbol.attribute("number").toInt() > 0 && !symbol.attribute("numberEx").isEmpty());
            QVERIFY(!symbol.attribute("var").isEmpty());
            const QDomElement rain = period.firstChildElement("precipitation");
            const double mm = rain.attribute("value").toDouble();
            // Works in both directions: rain under a dry symbol fails, and so does a rain symbol
            // without an amount.
            QCOMPARE(mm > 0, !drySymbols.contains(symbol.attribute("name")));
            // The range is optional, but its two ends come together and must enclose the stated
            // value.
            QCOMPARE(rain.hasAttribute("minvalue"), rain.hasAttribute("maxvalue"));
            if (rain.hasAttribute("maxvalue"))
                QVERIFY(rain.attribute("maxvalue").toDouble() >= mm && rain.attribute("minvalue").toDouble() <= mm);
            const QDomElement direction = period.firstChildElement("windDirection");
            QVERIFY(direction.hasAttribute("deg") && direction.hasAttribute("code") && direction.hasAttribute("name"));
            const QDomElement wind = period.firstChildElement("windSpeed");
            // The name is worked out from the speed as served, so the two attributes must agree
            // after any rounding in the document.
            QCOMPARE(wind.attribute("name"), beaufortName(wind.attribute("mps").toDouble()));
            const QDomElement temperature = period.firstChildElement("temperature");
            QCOMPARE(temperature.attribute("unit"), QStringLiteral("celsius"));
            bool numeric = false;
            temperature.attribute("value").toDouble(&numeric);
            QVERIFY(numeric);
            QVERIFY(period.firstChildElement("pressure").attribute("value").toDouble() > 950);
        }
    }

    // Two processes with clocks 3 hours 40 minutes apart must give the same weather for the hours
    // they share. The forecast therefore has to depend on place and time and not on the process or
    // the moment of asking.
    void forecastsAgreeBetweenRequests()
    {
        ServerProcess early;
        ServerProcess later;
        QVERIFY(early.start({"--now", "2015-06-26T06:10:00Z"}));
        QVERIFY(later.start({"--now", "2015-06-26T09:50:00Z"}));
        const QString address = yrPlace("place/Netherlands/Drenthe/Assen/") + "forecast_hour_by_hour.xml";
        const QByteArray first = early.get(address).body;
        QCOMPARE(early.get(address).body, first);
        QDomDocument a;
        QDomDocument b;
        QVERIFY(a.setContent(first));
        QVERIFY(b.setContent(later.get(address).body));
        // Turns each period into its full XML text, keyed by its start, so that one comparison
        // covers its attributes and child elements together.
        const auto periodsOf = [](const QDomDocument &document) {
            QMap<QString, QString> byStart;
            QDomElement tabular = document.documentElement().firstChildElement("forecast").firstChildElement("tabular");
            for (const QDomElement &period : childElements(tabular, "time")) {
                QString text;
                QTextStream stream(&text);
                period.save(stream, 0);
                byStart.insert(period.attribute("from"), text);
            }
            return byStart;
        };
        const auto earlyPeriods = periodsOf(a);
        const auto laterPeriods = periodsOf(b);
        int shared = 0;
        for (auto it = laterPeriods.cbegin(); it != laterPeriods.cend(); ++it) {
            if (earlyPeriods.contains(it.key())) {
                QCOMPARE(it.value(), earlyPeriods.value(it.key()));
                ++shared;
            }
        }
        // Each list has 48 hours. The later one starts three hours after the earlier one, which
        // leaves 48 - 3 shared. The exact count also keeps the loop from passing with nothing
        // compared.
        QCOMPARE(shared, 45); // local 08:00-11:00 are only in the earlier one
    }

    // Guards the mixture of the generated weather. Three places with 40 periods each give 120
    // amounts, and the bounds rule out weather that is nearly always dry as well as weather that
    // is nearly always wet.
    void forecastsBringSomeRain()
    {
        ServerProcess server;
        QVERIFY(server.start({"--now", "2015-06-20T12:00:00Z"}));
        int rainy = 0;
        for (const char *place : {"place/Netherlands/Drenthe/Assen/", "place/Malaysia/Selangor/Sepang/",
                                  "place/United_Kingdom/England/Silverstone/"}) {
            QDomDocument document;
            QVERIFY(document.setContent(server.get(yrPlace(place) + "forecast.xml").body));
            const QDomNodeList rain = document.elementsByTagName("precipitation");
            for (int i = 0; i < rain.size(); ++i)
                rainy += rain.at(i).toElement().attribute("value").toDouble() > 0 ? 1 : 0;
        }
        QVERIFY(rainy >= 3);
        QVERIFY(rainy < 100);
    }

    // A file in the folder given with --data takes the place of generated content and is sent byte
    // for byte, even when it is no valid picture.
    void filesInTheDataFolderWin()
    {
        QTemporaryDir dir;
        const QByteArray custom = "<weatherdata><forecast><tabular/></forecast></weatherdata>";
        QVERIFY(writeFile(dir.filePath("yr/place/A/B/C/forecast.xml"), custom));
        QVERIFY(writeFile(dir.filePath("img/flags/US.png"), "not really a png"));
        ServerProcess server;
        QVERIFY(server.start({"--data", dir.path()}));
        // The query has no part in finding the file.
        QCOMPARE(server.get("/yr/place/A/B/C/forecast.xml?ignored=1").body, custom);
        QCOMPARE(server.get("/img/flags/US.png").body, QByteArray("not really a png"));
        // Not there: generated, and a data folder without a season file has none to serve.
        QCOMPARE(server.get("/yr/place/A/B/C/forecast_hour_by_hour.xml").status, 200);
        QCOMPARE(server.get("/MotoGP/raceData_2015.xml").status, 404);
        const Reply unknown = server.get("/nothing/here");
        QCOMPARE(unknown.status, 404);
        QVERIFY(!unknown.body.isEmpty());
    }

    void proxyAnswersOwnForecastsOnly()
    {
        // Listens on another port of the same machine and should not be contacted. It shows
        // whether the proxy refuses an address before connecting or only after trying.
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost));
        ServerProcess server;
        QVERIFY(server.start({"--now", "2015-04-10T15:00:00Z"}));
        const QString document = "yr/place/United_States/Texas/Austin/forecast.xml";
        const QByteArray direct = server.get("/" + document).body;
        // Makes sure there is a real document to compare with; otherwise two empty or failed
        // answers would count as equal.
        QVERIFY(direct.size() > 1000);
        QCOMPARE(server.get("/forecastCache/f.php?u=" + server.base() + document).body, direct);
        // The same server under another host name must be recognised as its own.
        const QString localhost = QStringLiteral("http://localhost:%1/").arg(server.port());
        QCOMPARE(server.get("/forecastCache/f.php?u=" + localhost + document).body, direct);
        // Sent through rawGet(), so the percent-encoding arrives as written and the server has to
        // decode it.
        const QByteArray encoded = QUrl::toPercentEncoding(server.base() + document);
        QCOMPARE(bodyOf(server.rawGet("/forecastCache/f.php?u=" + encoded)), direct);

        // mid(3) drops "yr/", which the pattern already contains. The result differs from an
        // accepted address only in its port.
        const QString foreignAddress = QStringLiteral("http://127.0.0.1:%1/yr/%2").arg(foreign.serverPort()).arg(document.mid(3));
        // The cases are another port, another host, an own address outside /yr/, and an own
        // address that starts with yr/ but leaves it through "..". Comparing only the start of the
        // path would let the last one through.
        for (const QString &address : {foreignAddress, QStringLiteral("http://www.yr.no/") + document.mid(3),
                                       server.base() + "MotoGP/raceData_2015.xml",
                                       server.base() + "yr/../MotoGP/raceData_2015.xml"}) {
            const QByteArray raw = server.rawGet("/forecastCache/f.php?u=" + address.toLatin1());
            QCOMPARE(statusOf(raw), 403);
        }
        QCOMPARE(server.get("/forecastCache/f.php").status, 403);
        // A forwarded request would have opened a connection to the listener.
        QVERIFY(!foreign.waitForNewConnection(200));
    }

    // The first proxied request stores the answer, so rewriting the file afterwards changes the
    // direct address but not the proxied one. The order of the steps matters: rewriting before
    // that first request would show nothing.
    void proxyKeepsAnswers()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("yr/place/A/B/C/forecast.xml");
        QVERIFY(writeFile(file, "<weatherdata>first</weatherdata>"));
        ServerProcess server;
        QVERIFY(server.start({"--data", dir.path()}));
        const QString proxied = "/forecastCache/f.php?u=" + server.base() + "yr/place/A/B/C/forecast.xml";
        QCOMPARE(server.get(proxied).body, QByteArray("<weatherdata>first</weatherdata>"));
        QVERIFY(writeFile(file, "<weatherdata>second</weatherdata>"));
        QCOMPARE(server.get(proxied).body, QByteArray("<weatherdata>first</weatherdata>"));
        QCOMPARE(server.get("/yr/place/A/B/C/forecast.xml").body, QByteArray("<weatherdata>second</weatherdata>"));
    }

    // Targets that try to leave the data folder: plain, percent-encoded, with backslashes, as an
    // absolute path, and through the picture and proxy addresses, which the server handles apart
    // from plain files.
    void traversalFindsNothing_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("dot dot") << QByteArray("/../secret.txt");
        QTest::newRow("inside and out") << QByteArray("/yr/../../secret.txt");
        QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret.txt");
        QTest::newRow("encoded slash") << QByteArray("/..%2fsecret.txt");
        QTest::newRow("encoded backslash") << QByteArray("/..%5csecret.txt");
        QTest::newRow("backslash") << QByteArray("/..\\secret.txt");
        QTest::newRow("absolute") << QByteArray("//etc/passwd");
        QTest::newRow("image folder") << QByteArray("/img/flags/../../../secret.txt");
        // The address names port 1, so it may be refused for its host and port or for its path.
        // The test accepts both 403 and 404 for that reason.
        QTest::newRow("proxied") << QByteArray("/forecastCache/f.php?u=http://127.0.0.1:1/yr/../../secret.txt");
    }

    void traversalFindsNothing()
    {
        QFETCH(QByteArray, target);
        QTemporaryDir outer;
        // The file lies directly above the served folder, so a single ".." that got through would
        // reach it.
        QVERIFY(writeFile(outer.filePath("secret.txt"), "the secret"));
        QVERIFY(writeFile(outer.filePath("data/inside.txt"), "inside"));
        ServerProcess server;
        QVERIFY(server.start({"--data", outer.filePath("data")}));
        const QByteArray answer = server.rawGet(target);
        QVERIFY2(statusOf(answer) == 404 || statusOf(answer) == 403, answer.constData());
        QVERIFY(!answer.contains("the secret"));
        // Shows that files from this folder are really served, so the refusals above don't come
        // from a wrong or empty folder.
        QCOMPARE(bodyOf(server.rawGet("/inside.txt")), QByteArray("inside"));
    }

    // A fault is given as path prefix, "=" and kind, some kinds with a value after a colon.
    // Several may be set at once, and each acts only on addresses under its prefix.
    void faultsDoWhatTheySay()
    {
        ServerProcess plain;
        QVERIFY(plain.start({"--now", "2015-05-01T10:00:00Z"}));
        const QByteArray season = plain.get("/MotoGP/raceData_2015.xml").body;
        ServerProcess faulty;
        QVERIFY(faulty.start({"--now", "2015-05-01T10:00:00Z", "--fault", "/MotoGP/=status:503", "--fault",
                              "/yr/place/Spain/=empty", "--fault", "/yr/place/Italy/=garbage", "--fault",
                              "/forecastCache/=truncate", "--fault", "/img/=delay:700"}));
        QCOMPARE(faulty.get("/MotoGP/raceData_2015.xml").status, 503);

        const Reply empty = faulty.get("/yr/place/Spain/Andalusia/Jerez_de_la_Frontera/forecast.xml");
        QCOMPARE(empty.status, 200);
        QVERIFY(empty.body.isEmpty());

        const Reply garbage = faulty.get("/yr/place/Italy/Tuscany/Scarperia_e_San_Piero/forecast.xml");
        QCOMPARE(garbage.status, 200);
        QCOMPARE(garbage.body.size(), 2048);
        QVERIFY(!QDomDocument().setContent(garbage.body));

        const QString document = "yr/place/France/Pays_de_la_Loire/Le_Mans/forecast.xml";
        // The direct address has no fault set, so the full document comes from the same server.
        // The proxied copy must then be exactly its first half, rounded down.
        const QByteArray whole = faulty.get("/" + document).body;
        const Reply truncated = faulty.get("/forecastCache/f.php?u=" + faulty.base() + document);
        QCOMPARE(truncated.status, 200);
        QCOMPARE(truncated.body, whole.left(whole.size() / 2));

        QElapsedTimer timer;
        timer.start();
        const Reply delayed = faulty.get("/img/nothing.png");
        // Allows 50 ms less than the 700 ms asked for, to leave room for imprecise timers.
        QVERIFY(timer.elapsed() >= 650);
        // The delay holds the answer back without changing it, so a picture that doesn't exist
        // still gives 404.
        QCOMPARE(delayed.status, 404);
        // Paths outside every prefix are untouched.
        QCOMPARE(faulty.get("/MotoGP2/x").status, 404);
        // The same request gives content on the server without faults, so the 503 above comes from
        // the option.
        QVERIFY(!season.isEmpty());
    }

    // The log has one JSON object per line, in the order of the requests, with the target kept
    // undecoded. Requests go out through rawGet() and exchange() so that no URL class alters them
    // first.
    void logRecordsTheExactTarget()
    {
        QTemporaryDir dir;
        const QString logPath = dir.filePath("requests.log");
        ServerProcess server;
        QVERIFY(server.start({"--log", logPath, "--now", "2015-04-08T12:00:00Z"}));
        // Contains escapes that a decoder would change, such as %41 for "A", and a second address
        // in the query, so any tidying would show up in the log.
        const QByteArray target = "/yr/place/A%20b/forecast.xml?x=%41%2F..&u=http://h/";
        QCOMPARE(statusOf(server.rawGet(target)), 200);
        QCOMPARE(statusOf(server.rawGet("/no/such%2Fthing?q")), 404);
        QCOMPARE(statusOf(server.exchange("HEAD /MotoGP/raceData_2015.xml HTTP/1.1\r\n\r\n")), 200);
        QCOMPARE(statusOf(server.exchange("\x01\x02 /x HTTP/1.1\r\n\r\n")), 400);
        QFile log(logPath);
        // The server is still running here, so an entry must have reached the file by the time its
        // answer has been received.
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        // Four requests and the empty piece after the last newline make five. This also proves
        // that the last line is complete.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.last().isEmpty());
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first.value("target").toString().toLatin1(), target);
        QCOMPARE(first.value("method").toString(), QStringLiteral("GET"));
        QCOMPARE(first.value("status").toInt(), 200);
        const QDateTime t = QDateTime::fromString(first.value("t").toString(), Qt::ISODateWithMs);
        // The server's clock starts at the --now time and runs on, so the entry may be a little
        // later; a minute is allowed.
        QVERIFY(t.isValid() && qAbs(t.secsTo(QDateTime(QDate(2015, 4, 8), QTime(12, 0), Qt::UTC))) < 60);
        const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
        QCOMPARE(second.value("target").toString(), QStringLiteral("/no/such%2Fthing?q"));
        QCOMPARE(second.value("status").toInt(), 404);
        QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value("method").toString(), QStringLiteral("HEAD"));
        const QJsonObject unreadable = QJsonDocument::fromJson(lines[3]).object();
        QCOMPARE(unreadable.value("status").toInt(), 400);
        // toString() gives an empty string for a missing value too, so the entry may leave the
        // target out or store it empty.
        QCOMPARE(unreadable.value("target").toString(), QString());
    }

    void malformedRequestsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("binary") << QByteArray("\x01\x02\x03\x04\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
        // The head never ends, so the server has to answer on reaching its size limit and can't
        // wait for the empty line.
        QTest::newRow("oversized head") << "GET /" + QByteArray(9000, 'a') << 431;
        QTest::newRow("post") << QByteArray("POST /MotoGP/raceData_2015.xml HTTP/1.1\r\nContent-Length: 2\r\n\r\nab") << 405;
    }

    void malformedRequestsAreAnswered()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        ServerProcess server;
        QVERIFY(server.start({}));
        QCOMPARE(statusOf(server.exchange(bytes)), status);
        // The same process must still serve the season after the bad request.
        QCOMPARE(server.get("/MotoGP/raceData_2015.xml").status, 200);
    }

    void picturesAreDrawnOrFound()
    {
        ServerProcess server;
        QVERIFY(server.start({}));
        // The question is put to the test program's own build, so it speaks for the server only
        // when both are built with the same drawing support. The skip ends the whole test.
        if (!Pictures::canDraw())
            QSKIP("built without the drawing library");
        for (const char *path : {"/img/flags/US.png", "/img/flags/QA.png", "/img/states/Partlycloudy.png",
                                 "/img/states/Heavyrainshowersandthunder.png",
                                 "/img/tracksv2/circuit-of-the-americas.png",
                                 "/img/tracksv2/large/circuit-of-the-americas.png"}) {
            const Reply reply = server.get(QString::fromLatin1(path));
            QCOMPARE(reply.status, 200);
            QVERIFY2(reply.body.startsWith("\x89PNG"), path);
            QCOMPARE(reply.contentType, QByteArray("image/png"));
            // Asking again must give the same bytes, whether the picture is drawn anew or kept.
            QCOMPARE(server.get(QString::fromLatin1(path)).body, reply.body);
        }
        // An unknown flag, an unknown weather symbol, an unknown track and a wrong file ending are
        // all plain 404s.
        for (const char *path : {"/img/flags/XX.png", "/img/states/Sunnywithachanceofmeatballs.png",
                                 "/img/tracksv2/nowhere.png", "/img/flags/US.gif"})
            QCOMPARE(server.get(QString::fromLatin1(path)).status, 404);
    }

    void teamStreamIsServed()
    {
        ServerProcess server;
        QVERIFY(server.start({"--now", "2015-04-11T12:00:00Z", "--season-shift", "none"}));
        const Reply init = server.get("/twitter/MototeamStream.php?t=init");
        QCOMPARE(init.status, 200);
        const QJsonArray messages = QJsonDocument::fromJson(init.body).array();
        QCOMPARE(messages.size(), 20);
        const QJsonObject newest = messages.last().toObject();
        // Sent before the server's now, in UTC.
        QVERIFY(newest.value("created_at").toString() <= QStringLiteral("2015-04-11 12:00:00"));
        // The times are compared as text. That works because the fields have a fixed width and run
        // from year to second, so alphabetical order is time order.
        QVERIFY(newest.value("created_at").toString() > QStringLiteral("2015-04-11 11:30:00"));
        const QString picture = newest.value("profile_img").toString();
        // The picture address is complete and points to this server, so the path for get() has to
        // be cut out of it below.
        QVERIFY(picture.startsWith(server.base()));
        const Reply conversation = server.get("/twitter/getConv.php?t=" + newest.value("tweetid").toString() + "&a=true");
        QCOMPARE(conversation.status, 200);
        QVERIFY(conversation.contentType.startsWith("text/html"));
        QCOMPARE(server.get("/teamstream/").status, 200);
        if (!Pictures::canDraw())
            QSKIP("built without the drawing library");
        // Skips the base except its last character. With port 40123 the base has 23 characters, so
        // the path starts at index 22, with the slash.
        const QImage normal = QImage::fromData(server.get(picture.mid(server.base().size() - 1)).body);
        // replace() changes the string in place, so it works on a copy.
        const QString biggerPath = QString(picture).replace("normal", "bigger").mid(server.base().size() - 1);
        const QImage bigger = QImage::fromData(server.get(biggerPath).body);
        QCOMPARE(normal.size(), QSize(48, 48));
        QCOMPARE(bigger.size(), QSize(73, 73));
        QCOMPARE(QImage::fromData(server.get("/img/stream/media/1001.png").body).width(), 600);
        // The cases are an unknown sender, a known form of name without its size ending, a number
        // without a picture, and a name that is no number.
        for (const char *path : {"/img/stream/profile/Nobody_normal.png", "/img/stream/profile/AzzurraRacing.png",
                                 "/img/stream/media/12.png", "/img/stream/media/x.png"})
            QCOMPARE(server.get(QString::fromLatin1(path)).status, 404);
    }

    // The feed at the season's news address, asked for as the app asks, with its pages and pictures.
    void newsFeedIsServed()
    {
        ServerProcess server;
        QVERIFY(server.start({"--now", "2015-04-14T09:30:00Z", "--season-shift", "none"}));
        QDomDocument season;
        QVERIFY(season.setContent(server.get("/MotoGP/raceData_2015.xml").body));
        QString address = season.documentElement().firstChildElement("appinfo").firstChildElement("newsxml").text();
        QVERIFY2(address.startsWith(server.base()) && address.contains("num=15"), qPrintable(address));
        // The app asks for more items than the address in the season file says, so the server must
        // follow the number in the request: 100 items and not 15.
        address.replace("num=15", "num=100");
        // The query ends with a bare number that has no name, and this must not disturb the
        // reading of the other parameters.
        const Reply feed = server.get(address.mid(server.base().size() - 1) + "&ned=nl_nl&hl=nl&gl=nl&scoring=n&0.25");
        QCOMPARE(feed.status, 200);
        QDomDocument rss;
        QVERIFY(rss.setContent(feed.body));
        const QDomNodeList items = rss.elementsByTagName("item");
        QCOMPARE(items.size(), 100);
        QCOMPARE(rss.documentElement().firstChildElement("channel").firstChildElement("language").text(), "nl");
        const QString link = items.at(0).firstChildElement("link").text();
        QVERIFY(link.startsWith(server.base() + "news/story/"));
        const Reply article = server.get(link.mid(server.base().size() - 1));
        QCOMPARE(article.status, 200);
        QVERIFY(article.contentType.startsWith("text/html"));
        // Turns a story address into that of its thumbnail: news/story/X.html becomes
        // news/tbn/X/1.jpg.
        const QString thumbnail = QString(link).replace("news/story/", "news/tbn/").replace(".html", "/1.jpg");
        const Reply picture = server.get(thumbnail.mid(server.base().size() - 1));
        // Checked before the skip, so thumbnail addresses must answer even when nothing can be
        // drawn.
        QCOMPARE(picture.status, 200);
        if (!Pictures::canDraw())
            QSKIP("built without the drawing library");
        QCOMPARE(QImage::fromData(picture.body).size(), QSize(120, 90));
        // The number in the file name selects the shape: 1.jpg is 120 by 90, and 0.jpg is a square
        // of 80.
        QCOMPARE(QImage::fromData(server.get(QString(thumbnail).replace("1.jpg", "0.jpg").mid(server.base().size() - 1)).body).size(),
                 QSize(80, 80));
        QCOMPARE(server.get("/news/tbn/x/2.jpg").status, 404);
    }

    void badCommandLinesEndTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"--colour", "red"};
        QTest::newRow("missing data folder") << QStringList{"--data", "/nonexistent/brisquel"};
        QTest::newRow("bad fault") << QStringList{"--fault", "/yr/=sometimes"};
        // The value must be a multiple of 7, or the races would fall on other weekdays.
        QTest::newRow("shift not in weeks") << QStringList{"--season-shift", "3"};
        QTest::newRow("bad now") << QStringList{"--now", "tomorrow"};
        // Port numbers end at 65535.
        QTest::newRow("bad port") << QStringList{"--port", "70000"};
        QTest::newRow("stray argument") << QStringList{"serve"};
    }

    void radarImagesAnswerTheAppsAddresses()
    {
        ServerProcess server;
        QVERIFY(server.start({"--now", "2015-04-10T15:04:00Z"}));
        // Ends with an open "key=", so the name of the wanted layer has to be the next thing
        // added.
        const QString point = "/cgi-bin/WUBLAST?lat=30.1328&lon=-97.6411&radius=45&width=474&height=693&key=";
        const QString background = point + "sat_ir4&basemap=1&gtt=255&num=1&borders=1&theme=WUBLAST_WORLD"
                                           "&extension=png&proj=ll&rand=1343723062&timelabel=0";
        // Ends with an open "frame=", so the frame number can be appended to it.
        const QString frameTail = "&basemap=1&gtt=107&num=1&borders=1&theme=WUBLAST_WORLD&extension=png&proj=ll"
                                  "&rand=1343723062&timelabel=1&timelabel.y=15&timelabel.x=5&noclutter=1&frame=";
        const Reply map = server.get(background);
        QCOMPARE(map.status, 200);
        QCOMPARE(map.contentType, QByteArray("image/png"));
        QCOMPARE(pngSize(map.body), std::optional<QSize>(QSize(474, 693)));

        QList<QByteArray> frames;
        for (int n = 0; n < 5; ++n) {
            const Reply frame = server.get(point + "sat_ir4_bottom" + frameTail + QString::number(n));
            QCOMPARE(frame.status, 200);
            QCOMPARE(pngSize(frame.body), std::optional<QSize>(QSize(474, 693)));
            // Compares with the frames collected so far, so two equal ones anywhere in the series
            // fail, not just neighbours.
            QVERIFY2(!frames.contains(frame.body), "each frame shows its own time");
            frames.append(frame.body);
        }
        // Repeating a request gives the same image, which also shows that the differences above
        // come from the frame number and not from the moment of asking.
        QCOMPARE(server.get(point + "sat_ir4_bottom" + frameTail + "2").body, frames[2]);
        QCOMPARE(server.get(background).body, map.body);
        QVERIFY(server.get(point + "sat_vis_bottom" + frameTail + "2").body != frames[2]);

        // The cases are a width of 2001, a height of 0, an unknown layer, frame 5 where 0 to 4
        // were accepted, and no parameters at all.
        for (const QString &refused : {QString(background).replace("width=474", "width=2001"),
                                       QString(background).replace("height=693", "height=0"),
                                       QString(background).replace("key=sat_ir4", "key=other"),
                                       point + "sat_ir4" + frameTail + "5", QStringLiteral("/cgi-bin/WUBLAST")}) {
            const Reply reply = server.get(refused);
            QCOMPARE(reply.status, 400);
            QVERIFY(!pngSize(reply.body));
        }
    }

    // The program is run directly, because start() would wait for an address line that must not
    // appear.
    void badCommandLinesEndTheProgram()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(ServerProcess::program(), arguments);
        // Had the server accepted the arguments, it would keep running and this wait would time
        // out.
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(process.exitCode() != 0);
        QVERIFY(!process.readAllStandardError().trimmed().isEmpty());
        // Standard output is where start() looks for the address, so the message must go to
        // standard error alone.
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    // The results service at its address: the season's races appear as they are run, raw
    // percent-encoding is read once (a key starting "Ca" after a "%"), mistakes get 400 and JSON.
    void resultsServiceAnswers()
    {
        if (sanitizedRun())
            QSKIP("the results set takes minutes to build under the sanitizers (see dataserver_results)");
        ServerProcess server;
        QVERIFY(server.start({"--season-shift", "none", "--now", "2015-05-10T00:00:00Z"}));
        const auto seasons = [&](const QByteArray &encodedKey) {
            // "%25" stands for a percent sign, so after one decoding the condition for Jerez reads
            // circuit like '%Jerez%'.
            const Reply reply = server.get("/scrapers/scraper.php?id=MGP_Seasons&t=scrapers&r=distinct%20season"
                                           "&tb=%60MGP_sessionResults%60&c=circuit%20like%20'%25" + encodedKey + "%25'");
            QStringList values;
            for (const QJsonValue &row : QJsonDocument::fromJson(reply.body).array())
                values.append(row.toObject().value("season").toString());
            return values;
        };
        // Seasons come in rising order, so index 10 is the eleventh. value() gives an empty string
        // beyond the end, so a list that is too short fails the comparison instead of stopping the
        // program.
        QCOMPARE(seasons("Jerez").value(10), QStringLiteral("2015"));   // raced on 3 May
        QCOMPARE(seasons("Le_Mans").value(9), QStringLiteral("2014")); // 2015 is raced on 17 May
        QCOMPARE(seasons("Le_Mans").size(), 10);
        // This race is also still to come on 10 May, so the current season must be missing here as
        // well.
        QCOMPARE(seasons("Catalunya").size(), 10);
        // A condition outside the accepted form is refused as a whole, with a JSON object where a
        // result would be an array.
        const Reply refused = server.get("/scrapers/scraper.php?t=scrapers&r=rider&tb=MGP_sessionResults&c=1;DROP");
        QCOMPARE(refused.status, 400);
        QVERIFY(QJsonDocument::fromJson(refused.body).isObject());
    }

    // The standings move as the server's clock passes a race.
    void standingsFollowTheRaces()
    {
        if (sanitizedRun())
            QSKIP("the results set takes minutes to build under the sanitizers (see dataserver_results)");
        // Starts a fresh server for each moment, since the clock is set at start. The answer is
        // packed as "rows:position:points", so one comparison covers all three, and "no server"
        // reports a failed start.
        const auto leaderPoints = [](const QString &now, const char *document) {
            ServerProcess server;
            if (!server.start({"--season-shift", "none", "--now", now}))
                return QStringLiteral("no server");
            const QJsonArray table = QJsonDocument::fromJson(server.get(QStringLiteral("/standings/") + document).body).array();
            const QJsonObject first = table.isEmpty() ? QJsonObject() : table.first().toObject();
            // Position and points must be JSON strings; toString() gives an empty text for a JSON
            // number, and the comparison would fail.
            return QString::number(table.size()) + ":" + first.value("pos").toString() + ":" + first.value("points").toString();
        };
        QCOMPARE(leaderPoints("2015-03-20T00:00:00Z", "MotoGP.json"), QStringLiteral("20:1:0"));  // before Qatar
        // A win brings 25 points, so after one race the leader has exactly that.
        QCOMPARE(leaderPoints("2015-03-30T00:00:00Z", "Moto3.json"), QStringLiteral("28:1:25"));  // after Qatar
        const QString afterTwo = leaderPoints("2015-04-13T00:00:00Z", "Moto2.json");              // after Austin
        // section() takes the third field, the points. After two races the leader must have gone
        // beyond a single win.
        QVERIFY2(afterTwo.section(':', 2).toInt() > 25, qPrintable(afterTwo));
    }

    void resultsImportFromCsv()
    {
        if (sanitizedRun())
            QSKIP("the results set takes minutes to build under the sanitizers (see dataserver_results)");
        const QString folder = qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/../shared/data/results";
        // The sample data is kept outside the repository, so the test is skipped where the folder
        // is absent.
        if (!QDir(folder).exists())
            QSKIP("no race classification sample data beside the repository (../shared/data/results)");
        ServerProcess server;
        QVERIFY(server.start({"--season-shift", "none", "--results", folder}));
        const Reply circuits = server.get("/scrapers/scraper.php?id=MGP_HistoryTracklist&t=scrapers"
                                          "&r=distinct%20circuit&tb=%60MGP_sessionResults%60");
        QCOMPARE(circuits.status, 200);
        const QJsonArray list = QJsonDocument::fromJson(circuits.body).array();
        QVERIFY(list.contains(QJsonObject{{"circuit", "Estoril"}})); // a circuit of earlier seasons
        // Decoded, the condition asks for the 2015 race at Losail, sorted by position. The
        // positions are text, so the cast is needed: as text, "10" would come before "2".
        const Reply race = server.get("/scrapers/scraper.php?t=scrapers&r=rider,pos,dnf&tb=%60Moto3_sessionResults%60"
                                      "&c=season%20%3D%20'2015'%20and%20circuit%20like%20'%25Losail%25'%20and%20"
                                      "session%20%3D%20'RAC'%20order%20by%20cast(pos%20as%20unsigned)");
        const QJsonArray rows = QJsonDocument::fromJson(race.body).array();
        QVERIFY(rows.size() > 20);
        QCOMPARE(rows.first().toObject().value("pos").toString(), QStringLiteral("1"));
    }

    // Asking for help counts as success: exit code 0 and the text on standard output, unlike a bad
    // command line, which writes to standard error.
    void helpIsShown()
    {
        QProcess process;
        process.start(ServerProcess::program(), {"--help"});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 0);
        const QByteArray help = process.readAllStandardOutput();
        for (const char *option : {"--port", "--data", "--season-shift", "--now", "--log", "--fault"})
            QVERIFY2(help.contains(option), option);
    }
};

// Creates a QCoreApplication, which the event loop and the network classes need, without requiring
// a display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(DataServerHttp)
#include "tst_dataserver_http.moc"
