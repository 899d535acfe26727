#include "Faults.h"
#include "ForecastDocument.h"
#include "ForecastProxy.h"
#include "HttpMessage.h"
#include "SafePath.h"
#include "Season.h"
#include "ServerOptions.h"
#include "WeatherRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

using namespace dataserver;

// The rules of the stand-in server that need no socket: paths, faults, the proxy's
// address check, the season shift and the weather model.
class DataServerRules : public QObject
{
    Q_OBJECT

private:
    static QByteArray bundledSeason()
    {
        QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/dataserver/data/MotoGP/raceData_2015.xml");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The names listed after a heading line of the vocabulary in docs/data-formats.md.
    static QStringList documentedNames(const QString &heading)
    {
        QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/docs/data-formats.md");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(file.readAll());
        const qsizetype start = text.indexOf(heading);
        if (start < 0)
            return {};
        const qsizetype colon = text.indexOf(QLatin1Char(':'), start);
        const qsizetype end = text.indexOf(QLatin1Char('.'), colon);
        QString list = text.mid(colon + 1, end - colon - 1);
        list.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStringList names;
        for (const QString &name : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            names.append(name.simplified());
        return names;
    }

private slots:
    void safePaths_data()
    {
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QString>("expected"); // "!" for refused
        QTest::newRow("plain") << QByteArray("/MotoGP/raceData_2015.xml") << "MotoGP/raceData_2015.xml";
        QTest::newRow("root") << QByteArray("/") << "";
        QTest::newRow("encoded blank") << QByteArray("/img/a%20b.png") << "img/a b.png";
        QTest::newRow("utf-8") << QByteArray("/yr/place/Viet_Nam/H%E1%BB%93/") << QString::fromUtf8("yr/place/Viet_Nam/Hồ/");
        QTest::newRow("dot dot") << QByteArray("/yr/../MotoGP/raceData_2015.xml") << "!";
        QTest::newRow("encoded dot dot") << QByteArray("/yr/%2e%2e/secret") << "!";
        QTest::newRow("encoded slash") << QByteArray("/yr/..%2fsecret") << "!";
        QTest::newRow("encoded slash upper") << QByteArray("/a%2Fb") << "!";
        QTest::newRow("backslash") << QByteArray("/yr/..\\secret") << "!";
        QTest::newRow("encoded backslash") << QByteArray("/yr/..%5csecret") << "!";
        QTest::newRow("absolute") << QByteArray("//etc/passwd") << "!";
        QTest::newRow("dot") << QByteArray("/./x") << "!";
        QTest::newRow("nul") << QByteArray("/a%00b") << "!";
        QTest::newRow("not utf-8") << QByteArray("/a%ff") << "!";
        QTest::newRow("no leading slash") << QByteArray("etc/passwd") << "!";
        QTest::newRow("double encoded stays literal") << QByteArray("/a%252e%252e") << "a%2e%2e";
    }

    void safePaths()
    {
        QFETCH(QByteArray, rawPath);
        QFETCH(QString, expected);
        const std::optional<QString> path = safeRelativePath(rawPath);
        if (expected == QLatin1String("!"))
            QVERIFY2(!path, qPrintable(*path));
        else
            QCOMPARE(path.value_or(QStringLiteral("!")), expected);
    }

    void fileReadsStayInside()
    {
        QTemporaryDir outer;
        QVERIFY(QDir(outer.path()).mkpath("data/sub"));
        QFile secret(outer.filePath("secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();
        QVERIFY(QFile::link(secret.fileName(), outer.filePath("data/sub/link.txt")));
        QByteArray contents;
        QCOMPARE(readFileUnder(outer.filePath("data"), "sub/link.txt", &contents), FileRead::Missing);
        QCOMPARE(readFileUnder(outer.filePath("data"), "sub", &contents), FileRead::Missing);
        QVERIFY(contents.isEmpty());
    }

    void requestHeads_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("get") << QByteArray("GET /a/b?x=1&u=http://h/ HTTP/1.1\r\nHost: h\r\n\r\n") << 0
                             << QByteArray("/a/b") << QByteArray("x=1&u=http://h/");
        QTest::newRow("bare lf") << QByteArray("GET / HTTP/1.0\n\n") << 0 << QByteArray("/") << QByteArray();
        QTest::newRow("absolute form") << QByteArray("GET http://h/ HTTP/1.1\r\n\r\n") << 400 << QByteArray() << QByteArray();
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400 << QByteArray() << QByteArray();
        QTest::newRow("binary") << QByteArray("\x01\x02\x03 / HTTP/1.1\r\n\r\n") << 400 << QByteArray() << QByteArray();
        QTest::newRow("blank in target") << QByteArray("GET /a b HTTP/1.1\r\n\r\n") << 400 << QByteArray() << QByteArray();
    }

    void requestHeads()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, error);
        QVERIFY(requestHeadEnd(head) > 0);
        const Request request = parseRequestHead(head);
        QCOMPARE(request.parseError, error);
        QFETCH(QByteArray, path);
        QCOMPARE(request.rawPath, path);
        QFETCH(QByteArray, query);
        QCOMPARE(request.rawQuery, query);
    }

    void faults_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("value");
        QTest::newRow("status") << "/yr/=status:503" << true << int(Fault::Mode::Status) << 503;
        QTest::newRow("empty") << "/forecastCache/=empty" << true << int(Fault::Mode::Empty) << 0;
        QTest::newRow("garbage") << "/=garbage" << true << int(Fault::Mode::Garbage) << 0;
        QTest::newRow("truncate") << "/MotoGP/=truncate" << true << int(Fault::Mode::Truncate) << 0;
        QTest::newRow("delay") << "/img/=delay:250" << true << int(Fault::Mode::Delay) << 250;
        QTest::newRow("flood") << "/yr/=flood:1024" << true << int(Fault::Mode::Flood) << 1024;
        QTest::newRow("flood beyond 4 GB") << "/yr/=flood:4097" << false << 0 << 0;
        QTest::newRow("status out of range") << "/=status:42" << false << 0 << 0;
        QTest::newRow("negative delay") << "/=delay:-1" << false << 0 << 0;
        QTest::newRow("unknown mode") << "/=slow" << false << 0 << 0;
        QTest::newRow("no prefix") << "=empty" << false << 0 << 0;
        QTest::newRow("relative prefix") << "yr=empty" << false << 0 << 0;
    }

    void faults()
    {
        QFETCH(QString, option);
        QFETCH(bool, valid);
        QString error;
        const std::optional<Fault> fault = parseFault(option, &error);
        QCOMPARE(bool(fault), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (fault) {
            QFETCH(int, mode);
            QCOMPARE(int(fault->mode), mode);
            QFETCH(int, value);
            QCOMPARE(fault->value, value);
        }
    }

    void longestFaultPrefixWins()
    {
        QString error;
        const QList<Fault> faults{*parseFault("/yr/=status:500", &error), *parseFault("/yr/place/=empty", &error)};
        QCOMPARE(faultFor(faults, "/yr/place/x/forecast.xml")->mode, Fault::Mode::Empty);
        QCOMPARE(faultFor(faults, "/yr/other")->mode, Fault::Mode::Status);
        QVERIFY(!faultFor(faults, "/img/flags/US.png"));
    }

    void proxyAddresses_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("target"); // empty: refused
        const QByteArray own = "http://127.0.0.1:8123/yr/place/Spain/Valencia/Cheste/forecast.xml";
        QTest::newRow("raw") << "u=" + own << QByteArray("/yr/place/Spain/Valencia/Cheste/forecast.xml");
        QTest::newRow("encoded") << "u=" + own.toPercentEncoding() << QByteArray("/yr/place/Spain/Valencia/Cheste/forecast.xml");
        QTest::newRow("localhost") << QByteArray("u=http://localhost:8123/yr/place/a/forecast.xml")
                                   << QByteArray("/yr/place/a/forecast.xml");
        QTest::newRow("after another key") << QByteArray("x=1&u=http://127.0.0.1:8123/yr/a")
                                           << QByteArray("/yr/a");
        QTest::newRow("foreign host") << QByteArray("u=http://www.yr.no/place/a/forecast.xml") << QByteArray();
        QTest::newRow("other port") << QByteArray("u=http://127.0.0.1:8124/yr/place/a/forecast.xml") << QByteArray();
        QTest::newRow("outside base") << QByteArray("u=http://127.0.0.1:8123/MotoGP/raceData_2015.xml") << QByteArray();
        QTest::newRow("user part") << QByteArray("u=http://127.0.0.1:8123@evil.example/yr/a") << QByteArray();
        QTest::newRow("port prefix") << QByteArray("u=http://127.0.0.1:81234/yr/a") << QByteArray();
        QTest::newRow("climbs out") << QByteArray("u=http://127.0.0.1:8123/yr/../MotoGP/raceData_2015.xml") << QByteArray();
        QTest::newRow("climbs out encoded") << QByteArray("u=http://127.0.0.1:8123/yr/%252e%252e/x") << QByteArray();
        QTest::newRow("https") << QByteArray("u=https://127.0.0.1:8123/yr/a") << QByteArray();
        QTest::newRow("no u") << QByteArray("v=http://127.0.0.1:8123/yr/a") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void proxyAddresses()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, target);
        QCOMPARE(proxiedTarget(query, 8123).value_or(QByteArray()), target);
    }

    void proxyCacheKeepsThirtyMinutes()
    {
        ProxyCache cache;
        const QDateTime t0(QDate(2015, 4, 8), QTime(12, 0), Qt::UTC);
        cache.store("/yr/a", textResponse(200, "a"), t0);
        QVERIFY(cache.find("/yr/a", t0.addSecs(29 * 60 + 59)));
        QVERIFY(!cache.find("/yr/a", t0.addSecs(30 * 60)));
        QVERIFY(!cache.find("/yr/b", t0));
        cache.store("/yr/big", textResponse(200, QByteArray(ProxyCache::maxBodyBytes + 1, 'x')), t0);
        QVERIFY(!cache.find("/yr/big", t0));
        for (int i = 0; i < ProxyCache::maxEntries + 10; ++i)
            cache.store("/yr/" + QByteArray::number(i), textResponse(200, "x"), t0.addSecs(i));
        QVERIFY(!cache.find("/yr/0", t0.addSecs(400)));
        QVERIFY(cache.find("/yr/265", t0.addSecs(400)));
    }

    void seasonShiftMovesOnlyDates()
    {
        const QByteArray season = bundledSeason();
        QVERIFY(!season.isEmpty());
        const QByteArray shifted = shiftSeasonDates(season, 7 * 600);
        const QList<QDate> before = raceDays(season);
        const QList<QDate> after = raceDays(shifted);
        QCOMPARE(before.size(), 18);
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            QCOMPARE(before[i].daysTo(after[i]), 4200);
            QCOMPARE(after[i].dayOfWeek(), before[i].dayOfWeek());
        }
        QVERIFY(shifted.contains("altdate fp1=\"2026-09-24\"")); // Qatar's Thursday, 600 weeks on
        QVERIFY(shifted.contains("end=\"2026-09-27 23:59\""));
        // Everything but the dates stays byte for byte.
        static const QRegularExpression date(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
        QCOMPARE(QString::fromUtf8(shifted).replace(date, "D"), QString::fromUtf8(season).replace(date, "D"));
        QCOMPARE(shiftSeasonDates(season, 0), season);
    }

    // Every date of a season file, in document order.
    static QList<QDate> datesIn(const QByteArray &seasonXml)
    {
        static const QRegularExpression date(QStringLiteral("\"(\\d{4}-\\d{2}-\\d{2})"));
        QList<QDate> dates;
        for (auto it = date.globalMatch(QString::fromUtf8(seasonXml)); it.hasNext();)
            dates.append(QDate::fromString(it.next().captured(1), Qt::ISODate));
        return dates;
    }

    static QSet<int> yearsIn(const QByteArray &seasonXml)
    {
        QSet<int> years;
        for (const QDate &date : datesIn(seasonXml))
            years.insert(date.year());
        return years;
    }

    static bool raceAhead(const QList<SeasonWeekend> &season, int shift, QDate today)
    {
        return std::any_of(season.cbegin(), season.cend(), [&](const SeasonWeekend &weekend) {
            const qint64 ahead = today.daysTo(weekend.raceDay.addDays(shift));
            return ahead >= 2 && ahead <= 8;
        });
    }

    void autoShiftKeepsTheSeasonInOneYear_data()
    {
        QTest::addColumn<QDate>("today");
        for (const QDate day : {QDate(2026, 1, 1), QDate(2026, 3, 20), QDate(2026, 6, 24), QDate(2026, 7, 1),
                                QDate(2026, 8, 20), QDate(2026, 11, 30), QDate(2015, 4, 8), QDate(2012, 2, 29),
                                QDate(2040, 9, 9)})
            QTest::newRow(qPrintable(day.toString(Qt::ISODate))) << day;
        // Around the turn of the year, where the shift that puts a race ahead may split a season.
        for (const int year : {2015, 2026, 2031}) {
            for (QDate day(year, 12, 15); day <= QDate(year + 1, 1, 15); day = day.addDays(1))
                QTest::newRow(qPrintable(day.toString(Qt::ISODate))) << day;
        }
    }

    // Every date of the served file lies in one year; a race is 2 to 8 days ahead where a shift
    // in one year allows it, with no smaller such shift; otherwise the first weekend is the next
    // one, a week earlier it would not be.
    void autoShiftKeepsTheSeasonInOneYear()
    {
        QFETCH(QDate, today);
        const QByteArray file = bundledSeason();
        const QList<SeasonWeekend> season = seasonWeekends(file);
        const std::optional<int> shift = autoShiftDays(season, today);
        QVERIFY(shift);
        QCOMPARE(*shift % 7, 0);
        QCOMPARE(yearsIn(shiftSeasonDates(file, *shift)).size(), 1);
        const auto oneYear = [&](int days) { return yearsIn(shiftSeasonDates(file, days)).size() == 1; };
        const int around = int(season.first().raceDay.daysTo(today) / 7) * 7;
        bool possible = false;
        for (int days = around - 7 * 60; days <= around + 7 * 60; days += 7)
            possible = possible || (raceAhead(season, days, today) && oneYear(days));
        if (possible) {
            QVERIFY(raceAhead(season, *shift, today));
            for (int smaller = 0; smaller < std::abs(*shift); smaller += 7) {
                for (const int candidate : {smaller, -smaller})
                    QVERIFY(!raceAhead(season, candidate, today) || !oneYear(candidate));
            }
        } else {
            const QList<QDate> dates = datesIn(file);
            const QDate firstDay = *std::min_element(dates.cbegin(), dates.cend());
            QVERIFY(firstDay.addDays(*shift) > today);
            QVERIFY(firstDay.addDays(*shift - 7) <= today || !oneYear(*shift - 7));
        }
    }

    // 26 December 2026: the last weekend cannot be on 1-3 January, the season starts anew.
    void autoShiftOnBoxingDay()
    {
        const QByteArray served = shiftSeasonDates(bundledSeason(), *autoShiftDays(seasonWeekends(bundledSeason()),
                                                                                 QDate(2026, 12, 26)));
        QCOMPARE(yearsIn(served), QSet<int>{2027});
        const QList<SeasonWeekend> weekends = seasonWeekends(served);
        QVERIFY(weekends.first().firstDay > QDate(2026, 12, 26));
        QVERIFY(weekends.first().firstDay <= QDate(2027, 1, 9));
    }

    void autoShiftWithoutRaces()
    {
        QVERIFY(!autoShiftDays({}, QDate(2026, 1, 1)));
    }

    void moments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc");
        const QDateTime noon(QDate(2015, 4, 8), QTime(12, 0), Qt::UTC);
        QTest::newRow("zulu") << "2015-04-08T12:00:00Z" << noon;
        QTest::newRow("no zone is utc") << "2015-04-08T12:00:00" << noon;
        QTest::newRow("offset") << "2015-04-08T14:00:00+02:00" << noon;
        QTest::newRow("west") << "2015-04-08T07:00:00-05:00" << noon;
        QTest::newRow("garbage") << "next tuesday" << QDateTime();
    }

    void moments()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        const QDateTime moment = parseMoment(text);
        QCOMPARE(moment.isValid(), utc.isValid());
        if (utc.isValid())
            QCOMPARE(moment, utc);
    }

    void beaufortLimits_data()
    {
        QTest::addColumn<double>("mps");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0.0 << "Calm";
        QTest::newRow("0.2") << 0.2 << "Calm";
        QTest::newRow("0.3") << 0.3 << "Light air";
        QTest::newRow("1.5") << 1.5 << "Light air";
        QTest::newRow("1.6") << 1.6 << "Light breeze";
        QTest::newRow("3.3") << 3.3 << "Light breeze";
        QTest::newRow("3.4") << 3.4 << "Gentle breeze";
        QTest::newRow("5.5") << 5.5 << "Moderate breeze";
        QTest::newRow("7.9") << 7.9 << "Moderate breeze";
        QTest::newRow("8.0") << 8.0 << "Fresh breeze";
        QTest::newRow("10.8") << 10.8 << "Strong breeze";
        QTest::newRow("13.9") << 13.9 << "Near gale";
        QTest::newRow("17.2") << 17.2 << "Gale";
        QTest::newRow("20.8") << 20.8 << "Strong gale";
        QTest::newRow("24.5") << 24.5 << "Storm";
        QTest::newRow("28.5") << 28.5 << "Violent storm";
        QTest::newRow("32.6") << 32.6 << "Violent storm";
        QTest::newRow("32.7") << 32.7 << "Hurricane";
        QTest::newRow("50") << 50.0 << "Hurricane";
    }

    void beaufortLimits()
    {
        QFETCH(double, mps);
        QFETCH(QString, name);
        QCOMPARE(beaufortName(mps), name);
    }

    void compassPoints_data()
    {
        QTest::addColumn<double>("deg");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0.0 << "N" << "North";
        QTest::newRow("11.2") << 11.2 << "N" << "North";
        QTest::newRow("11.3") << 11.3 << "NNE" << "North-northeast";
        QTest::newRow("109.3") << 109.3 << "ESE" << "East-southeast";
        QTest::newRow("184.4") << 184.4 << "S" << "South";
        QTest::newRow("235.5") << 235.5 << "SW" << "Southwest";
        QTest::newRow("348.8") << 348.8 << "N" << "North";
        QTest::newRow("360") << 360.0 << "N" << "North";
    }

    void compassPoints()
    {
        QFETCH(double, deg);
        const CompassPoint point = compassPoint(deg);
        QFETCH(QString, code);
        QCOMPARE(point.code, code);
        QFETCH(QString, name);
        QCOMPARE(point.name, name);
    }

    void symbols_data()
    {
        QTest::addColumn<double>("precipitationMm");
        QTest::addColumn<int>("hours");
        QTest::addColumn<double>("temperatureC");
        QTest::addColumn<bool>("showers");
        QTest::addColumn<bool>("thunder");
        QTest::addColumn<double>("cloud");
        QTest::addColumn<bool>("daylight");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("numberEx");
        QTest::addColumn<QString>("var");
        QTest::newRow("clear night") << 0.0 << 1 << 20.0 << false << false << 0.05 << false << "Clear sky" << 1 << 1 << "01n";
        QTest::newRow("fair day") << 0.0 << 6 << 20.0 << false << false << 0.3 << true << "Fair" << 2 << 2 << "02d";
        QTest::newRow("partly") << 0.0 << 6 << 20.0 << false << false << 0.5 << true << "Partly cloudy" << 3 << 3 << "03d";
        QTest::newRow("cloudy") << 0.0 << 6 << 20.0 << false << false << 0.9 << true << "Cloudy" << 4 << 4 << "04";
        QTest::newRow("light rain hour") << 0.2 << 1 << 10.0 << false << false << 0.9 << true << "Light rain" << 9 << 46 << "46";
        QTest::newRow("rain hour") << 0.6 << 1 << 10.0 << false << false << 0.9 << true << "Rain" << 9 << 9 << "09";
        QTest::newRow("heavy rain hour") << 1.1 << 1 << 10.0 << false << false << 0.9 << true << "Heavy rain" << 10 << 10 << "10";
        QTest::newRow("light rain six hours") << 0.8 << 6 << 10.0 << false << false << 0.9 << true << "Light rain" << 9 << 46 << "46";
        QTest::newRow("rain six hours") << 3.4 << 6 << 10.0 << false << false << 0.9 << true << "Rain" << 9 << 9 << "09";
        QTest::newRow("light showers night") << 0.5 << 6 << 28.0 << true << false << 0.7 << false << "Light rain showers" << 5 << 40 << "40n";
        QTest::newRow("heavy showers thunder") << 9.0 << 6 << 28.0 << true << true << 0.9 << true << "Heavy rain showers and thunder" << 6 << 25 << "25d";
        QTest::newRow("rain and thunder") << 3.0 << 6 << 18.0 << false << true << 0.9 << true << "Rain and thunder" << 22 << 22 << "22";
        QTest::newRow("sleet") << 3.0 << 6 << 1.5 << false << false << 0.9 << true << "Sleet" << 12 << 12 << "12";
        QTest::newRow("snow showers") << 3.0 << 6 << -2.0 << true << false << 0.9 << true << "Snow showers" << 8 << 8 << "08d";
        QTest::newRow("heavy snow thunder") << 9.0 << 6 << -2.0 << false << true << 0.9 << true << "Heavy snow and thunder" << 14 << 34 << "34";
    }

    void symbols()
    {
        Weather weather;
        QFETCH(double, precipitationMm);
        weather.precipitationMm = precipitationMm;
        QFETCH(double, temperatureC);
        weather.temperatureC = temperatureC;
        QFETCH(bool, showers);
        weather.showers = showers;
        QFETCH(bool, thunder);
        weather.thunder = thunder;
        QFETCH(double, cloud);
        weather.cloudCover = cloud;
        QFETCH(int, hours);
        QFETCH(bool, daylight);
        const Symbol symbol = symbolFor(weather, hours, daylight);
        QFETCH(QString, name);
        QCOMPARE(symbol.name, name);
        QFETCH(int, number);
        QCOMPARE(symbol.number, number);
        QFETCH(int, numberEx);
        QCOMPARE(symbol.numberEx, numberEx);
        QFETCH(QString, var);
        QCOMPARE(symbol.var, var);
    }

    void fogNeedsADryPeriod()
    {
        Weather weather;
        weather.fog = true;
        weather.temperatureC = 10;
        QCOMPARE(symbolFor(weather, 1, true).name, QStringLiteral("Fog"));
        weather.precipitationMm = 0.1;
        QCOMPARE(symbolFor(weather, 1, true).name, QStringLiteral("Light rain"));
    }

    void vocabularyIsTheDocumentedOne()
    {
        QCOMPARE(symbolVocabulary(), documentedNames(QStringLiteral("Symbol names (")));
        QCOMPARE(beaufortVocabulary(), documentedNames(QStringLiteral("Wind-speed names (")));
    }

    void combinedHoursAddUp()
    {
        QList<Weather> hours(6);
        for (int i = 0; i < 6; ++i) {
            hours[i].precipitationMm = 0.1 * i;
            hours[i].temperatureC = i;
            hours[i].cloudCover = 0.5;
        }
        hours[2].thunder = true;
        const Weather period = combineHours(hours);
        QCOMPARE(period.precipitationMm, 1.5);
        QCOMPARE(period.temperatureC, 3.0);
        QVERIFY(period.thunder);
        QVERIFY(qAbs(period.cloudCover - 0.5) < 1e-9);
    }

    void climateFollowsLatitudeAndSeason()
    {
        const Climate doha = climateFor(25.49, QDate(2015, 3, 29));
        const Climate assen = climateFor(52.96, QDate(2015, 6, 27));
        const Climate assenWinter = climateFor(52.96, QDate(2015, 1, 15));
        const Climate sepang = climateFor(2.76, QDate(2015, 10, 25));
        const Climate phillipIsland = climateFor(-38.5, QDate(2015, 1, 15));
        QVERIFY(doha.wetDayChance < 0.1);
        QVERIFY(sepang.wetDayChance > 0.5 && sepang.tropical);
        QVERIFY(assen.wetDayChance > doha.wetDayChance * 5);
        QVERIFY(sepang.meanTempC > doha.meanTempC && doha.meanTempC > assen.meanTempC);
        QVERIFY(assen.meanTempC > assenWinter.meanTempC + 10);
        QVERIFY(phillipIsland.meanTempC > climateFor(-38.5, QDate(2015, 7, 15)).meanTempC); // southern summer
        QVERIFY(doha.diurnalHalfRangeC > assen.diurnalHalfRangeC);
    }

    void daylight()
    {
        QVERIFY(daylightHours(52.96, QDate(2015, 6, 21)) > 16);
        QVERIFY(daylightHours(52.96, QDate(2015, 12, 21)) < 8);
        QVERIFY(qAbs(daylightHours(2.76, QDate(2015, 6, 21)) - 12) < 0.5);
        // Qatar's race starts after dark, Assen's in the afternoon sun.
        QVERIFY(!isDaylight(25.49, 51.45, 180, QDate(2015, 3, 29), 21));
        QVERIFY(isDaylight(52.96, 6.52, 120, QDate(2015, 6, 27), 14));
    }

    void weatherIsDeterministicAndVaried()
    {
        const Site assen{placeSeed("place/Netherlands/Drenthe/Assen/"), 52.96, 6.52, 120};
        const Site other{placeSeed("place/Netherlands/Drenthe/Emmen/"), 52.96, 6.52, 120};
        int rainyHours = 0;
        int differentHours = 0;
        double warmest = -100;
        double coldest = 100;
        for (int day = 0; day < 30; ++day) {
            for (int hour = 0; hour < 24; ++hour) {
                const QDate date = QDate(2015, 6, 10).addDays(day);
                const Weather a = hourWeather(assen, date, hour);
                const Weather again = hourWeather(assen, date, hour);
                QCOMPARE(a.temperatureC, again.temperatureC);
                QCOMPARE(a.precipitationMm, again.precipitationMm);
                QCOMPARE(a.windDirectionDeg, again.windDirectionDeg);
                rainyHours += a.precipitationMm > 0 ? 1 : 0;
                differentHours += hourWeather(other, date, hour).temperatureC != a.temperatureC ? 1 : 0;
                warmest = std::max(warmest, a.temperatureC);
                coldest = std::min(coldest, a.temperatureC);
                QVERIFY(a.precipitationMaxMm >= a.precipitationMm);
                QVERIFY(a.precipitationMinMm <= a.precipitationMm);
                QVERIFY(a.windSpeedMps >= 0 && a.windSpeedMps < 25);
                QVERIFY(a.pressureHpa > 980 && a.pressureHpa < 1040);
            }
        }
        QVERIFY(rainyHours > 10 && rainyHours < 300);
        QVERIFY(differentHours > 600);
        QVERIFY(warmest < 32 && coldest > 2);
    }

    void desertNightIsDryAndWarm()
    {
        const Site losail{placeSeed("place/Qatar/Al_Daayen/Lusail/"), 25.49, 51.45, 180};
        int rainyHours = 0;
        for (int day = 0; day < 60; ++day) {
            const QDate date = QDate(2015, 3, 1).addDays(day);
            const Weather raceHour = hourWeather(losail, date, 21);
            QVERIFY2(raceHour.temperatureC > 12 && raceHour.temperatureC < 30,
                     qPrintable(QString::number(raceHour.temperatureC)));
            for (int hour = 0; hour < 24; ++hour)
                rainyHours += hourWeather(losail, date, hour).precipitationMm > 0 ? 1 : 0;
        }
        QVERIFY(rainyHours < 60 * 24 / 15);
    }

    void forecastPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("hourly");
        QTest::newRow("day") << "place/Spain/Valencia/Cheste/forecast.xml" << true << "place/Spain/Valencia/Cheste/" << false;
        QTest::newRow("hour") << "place/Spain/Valencia/Cheste/forecast_hour_by_hour.xml" << true
                              << "place/Spain/Valencia/Cheste/" << true;
        QTest::newRow("other name") << "place/Spain/Valencia/Cheste/long.xml" << false << "" << false;
        QTest::newRow("not a place") << "forecast.xml" << false << "" << false;
        QTest::newRow("empty place") << "place/forecast.xml" << false << "" << false;
        QTest::newRow("outside place") << "other/a/forecast.xml" << false << "" << false;
    }

    void forecastPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        const auto request = forecastRequestFor(path);
        QCOMPARE(bool(request), valid);
        if (request) {
            QFETCH(QString, place);
            QCOMPARE(request->placePath, place);
            QFETCH(bool, hourly);
            QCOMPARE(request->kind == ForecastKind::Hour, hourly);
        }
    }

    void periodsStartFromTheOneHoldingNow()
    {
        const QDateTime localNow(QDate(2015, 4, 12), QTime(13, 42), Qt::UTC);
        const QList<QDateTime> days = periodStarts(ForecastKind::Day, localNow);
        QCOMPARE(days.size(), dayPeriodCount);
        QCOMPARE(days.first(), QDateTime(QDate(2015, 4, 12), QTime(12, 0), Qt::UTC));
        QCOMPARE(days[2], QDateTime(QDate(2015, 4, 13), QTime(0, 0), Qt::UTC));
        const QList<QDateTime> hours = periodStarts(ForecastKind::Hour, localNow);
        QCOMPARE(hours.size(), hourPeriodCount);
        QCOMPARE(hours.first(), QDateTime(QDate(2015, 4, 12), QTime(13, 0), Qt::UTC));
        QCOMPARE(hours.last(), QDateTime(QDate(2015, 4, 14), QTime(12, 0), Qt::UTC));
    }

    void placesTakeTheSeasonsFacts()
    {
        const QList<SeasonPlace> season = seasonPlaces(bundledSeason());
        QCOMPARE(season.size(), 18);
        const ForecastPlace austin = forecastPlaceFor("place/United_States/Texas/Austin/", season);
        QCOMPARE(austin.offsetMinutes, -300);
        QCOMPARE(austin.name, QStringLiteral("Austin"));
        QCOMPARE(austin.country, QStringLiteral("United States"));
        QVERIFY(qAbs(austin.latitudeDeg - 30.1328) < 1e-6);
        const ForecastPlace unknown = forecastPlaceFor("place/Norway/Oslo/Oslo/", season);
        QCOMPARE(unknown.offsetMinutes, 0);
    }
    void forecastRevisionsGiveOtherFixedWeather()
    {
        ForecastPlace assen = forecastPlaceFor("place/Netherlands/Drenthe/Assen/", seasonPlaces(bundledSeason()));
        const QDateTime now(QDate(2015, 6, 24), QTime(10, 0), Qt::UTC);
        const QByteArray own = forecastDocument(assen, ForecastKind::Day, now);
        QCOMPARE(forecastSeed(assen.placePath, 0), placeSeed(assen.placePath));
        assen.revision = 5;
        const QByteArray revised = forecastDocument(assen, ForecastKind::Day, now);
        QCOMPARE(forecastDocument(assen, ForecastKind::Day, now), revised);
        QVERIFY(revised != own);
        // The same periods, only the weather differs.
        QCOMPARE(revised.count("<time "), own.count("<time "));
    }
};

QTEST_GUILESS_MAIN(DataServerRules)
#include "tst_dataserver_rules.moc"
