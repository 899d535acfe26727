/*
 * Checks how forecast XML becomes a ForecastDocument and how its periods turn into moments in
 * time. Text goes through ForecastDocument::parse, and the tests read back the parsed flag, the
 * periods, the location's offset and the zone id. The last test takes periods from the day.xml
 * fixture and hands them with a TimeRoot to periodStart and periodEnd. Fixtures are found through
 * the BRISQUEL_SOURCE_DIR environment variable, which must be set before the run.
 */
#include "weather/Forecast.h"

#include "app/base/AppRoot.h"
#include "schedule/EventTimes.h"

#include <QFile>
#include <QTest>


using namespace brisquel;

namespace {

// An unreadable file gives an empty string rather than a failure here; parse then leaves parsed
// false, and readsPeriodsInOrder stops at its first check.
QString fixture(const QString &name)
{
    QFile file(qEnvironmentVariable("BRISQUEL_SOURCE_DIR") + "/tests/weather-core/fixtures/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

/// A root that only converts track times, in the zone it is told.
class TimeRoot : public AppRoot {
public:
    DisplayZone zone = DisplayZone::Device;

    // Only timeZoneT is converted: value is read as a date and time, calOffset as the track's UTC
    // offset in minutes. Any other type comes back untouched.
    QVariant unit(const QString &type, const QVariant &value, const QVariant &calOffset,
                  bool) const override
    {
        if (type != QLatin1String("timeZoneT"))
            return value;
        return toDisplayTime(value.toDateTime(), calOffset.toInt(), zone);
    }
    QString _(const QString &english) const override { return english; }
    QString prefUnit(const QString &) const override { return {}; }
    void saveLocalItem(const QString &, const StoreValue &) override {}
    StoreValue loadLocalItem(const QString &) const override { return {}; }
    bool checkLocalItem(const QString &) const override { return false; }
    QStringList dayNames() const override { return {}; }
    QStringList dayNamesFull() const override { return {}; }
    QStringList monthNamesFull() const override { return {}; }
    QUrl dataServerBase() const override { return {}; }
    QDateTime now() const override { return {}; }
    int stageWidth() const override { return 480; }
    int stageHeight() const override { return 800; }
    QGraphicsScene *scene() const override { return nullptr; }
    QPointF lastTouchDown() const override { return {}; }
    void buttonClick(int) override {}
    void setTrackInfo(int) override {}
    void killOpenPanels() override {}
    void trackPageview(const QString &) override {}
    void trackEvent(const QString &, const QString &, const QString &) override {}
    void dispatchStageEvent(const QString &) override {}
};

} // namespace

class ForecastTest : public QObject {
    Q_OBJECT

private slots:
    void readsPeriodsInOrder()
    {
        const QString text = fixture("day.xml");
        const ForecastDocument doc = ForecastDocument::parse(text);
        QVERIFY(doc.parsed);
        QCOMPARE(doc.text, text);
        QCOMPARE(doc.utcOffsetMinutes, std::optional<int>(-300));
        QCOMPARE(doc.periods.size(), 3);

        const ForecastPeriod &rain = doc.periods[0];
        QCOMPARE(rain.from, QString("2015-04-12T12:00:00"));
        QCOMPARE(rain.to, QString("2015-04-12T18:00:00"));
        QCOMPARE(rain.symbolName, QString("Rain"));
        // Attributes keep the text of the document, and numbers are made on demand: "3.4" stays a
        // string in precipitation and becomes 3.4 in rainMm().
        QCOMPARE(rain.precipitation, QString("3.4"));
        QCOMPARE(rain.maxPrecipitation, std::optional<QString>("5.8"));
        QCOMPARE(rain.windDirectionDeg, QString("184.4"));
        QCOMPARE(rain.windSpeedMps, QString("6.2"));
        QCOMPARE(rain.windSpeedName, QString("Moderate breeze"));
        QCOMPARE(rain.temperature, QString("21"));
        QCOMPARE(rain.rainMm(), 3.4);
        QCOMPARE(rain.maxRainMm(), std::optional<double>(5.8));

        QCOMPARE(doc.periods[1].symbolName, QString("Partly cloudy"));
        QCOMPARE(doc.periods[1].temperature, QString("-2.5"));
    }

    void absentAttributes()
    {
        const ForecastDocument doc = ForecastDocument::parse(fixture("day.xml"));
        const ForecastPeriod &noMax = doc.periods[1];
        // A period without maxvalue has no maximum in either form, text or number, so a caller can
        // tell it from a maximum of zero.
        QCOMPARE(noMax.maxPrecipitation, std::nullopt);
        QCOMPARE(noMax.maxRainMm(), std::nullopt);
        QCOMPARE(noMax.rainMm(), 0.0);

        // A present but empty maxvalue is not an absent one.
        const ForecastPeriod &bare = doc.periods[2];
        QCOMPARE(bare.maxPrecipitation, std::optional<QString>(""));
        // The empty text counts as 0 once a number is asked for, yet the optional is still set.
        QCOMPARE(bare.maxRainMm(), std::optional<double>(0));
        QCOMPARE(bare.from, QString());
        QCOMPARE(bare.symbolName, QString());
        QCOMPARE(bare.temperature, QString());
        QCOMPARE(bare.precipitation, QString());
        QCOMPARE(bare.rainMm(), 0.0);
    }

    void locationOffset_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::addColumn<QString>("zoneId");
        // The id is trimmed of its spaces. 570 minutes is nine and a half hours, an offset that
        // whole hours could not hold.
        QTest::newRow("present") << R"(<location><timezone id=" Australia/Adelaide " utcoffsetMinutes="570"/></location>)"
                                 << std::optional<int>(570) << "Australia/Adelaide";
        // An empty attribute must give no offset; a plain text-to-number conversion would give 0,
        // which means UTC.
        QTest::newRow("empty") << R"(<location><timezone utcoffsetMinutes=""/></location>)"
                               << std::optional<int>() << "";
        QTest::newRow("attribute absent") << R"(<location><timezone id="Europe/Madrid"/></location>)"
                                          << std::optional<int>() << "Europe/Madrid";
        QTest::newRow("no location") << "" << std::optional<int>() << "";
    }
    void locationOffset()
    {
        QFETCH(QString, location);
        QFETCH(std::optional<int>, expected);
        QFETCH(QString, zoneId);
        const ForecastDocument doc = ForecastDocument::parse("<weatherdata>" + location + "</weatherdata>");
        QVERIFY(doc.parsed);
        // Being parsed and being empty are separate: a well-formed document without a forecast
        // table is both.
        QVERIFY(doc.isEmpty());
        QCOMPARE(doc.utcOffsetMinutes, expected);
        QCOMPARE(doc.timeZoneId, zoneId);
    }

    void onlyTheFirstOfEachPathStepCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("temperatures");
        QTest::addColumn<std::optional<int>>("offset");
        const auto period = [](const char *inside) {
            return QStringLiteral("<time from=\"2015-04-12T12:00:00\" to=\"2015-04-12T13:00:00\">%1</time>")
                    .arg(QLatin1String(inside));
        };
        const QString one = period("<temperature value=\"20\"/>");
        const QString two = period("<temperature value=\"21\"/><temperature value=\"99\"/>");
        // The root is named w here and weatherdata elsewhere, so these rows also show that reading
        // does not depend on the root's name.
        QTest::newRow("a second tabular is not read")
                << "<w><forecast><tabular>" + one + "</tabular><tabular>" + two + "</tabular></forecast></w>"
                << QStringList{"20"} << std::optional<int>();
        // The first forecast has no table, and reading must not go on to the second one in search
        // of it.
        QTest::newRow("a second forecast is not read")
                << "<w><forecast><text/></forecast><forecast><tabular>" + one + "</tabular></forecast></w>"
                << QStringList{} << std::optional<int>();
        QTest::newRow("a period's first child of a name counts")
                << "<w><forecast><tabular>" + two + one + "</tabular></forecast></w>" << QStringList{"21", "20"}
                << std::optional<int>();
        QTest::newRow("periods nested deeper are no periods")
                << "<w><forecast><tabular><group>" + one + "</group></tabular></forecast></w>" << QStringList{}
                << std::optional<int>();
        // Three offsets compete: 120 sits in a second timezone and 180 in a second location, so 60
        // is the answer.
        QTest::newRow("the first location and its first timezone")
                << "<w><location><timezone utcoffsetMinutes=\"60\"/><timezone utcoffsetMinutes=\"120\"/></location>"
                   "<location><timezone utcoffsetMinutes=\"180\"/></location></w>"
                << QStringList{} << std::optional<int>(60);
        QTest::newRow("a timezone outside location")
                << "<w><forecast><timezone utcoffsetMinutes=\"60\"/><tabular>" + one + "</tabular></forecast></w>"
                << QStringList{"20"} << std::optional<int>();
    }
    void onlyTheFirstOfEachPathStepCounts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, temperatures);
        QFETCH(std::optional<int>, offset);
        const ForecastDocument doc = ForecastDocument::parse(text);
        QVERIFY(doc.parsed);
        QStringList read;
        for (const ForecastPeriod &p : doc.periods)
            read << p.temperature;
        QCOMPARE(read, temperatures);
        QCOMPARE(doc.utcOffsetMinutes, offset);
    }

    void malformedIsEmpty_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("cut off") << fixture("day.xml").left(400);
        QTest::newRow("error page") << "Service unavailable";
        // The table is complete before the mismatched end tag, so this row shows that periods
        // already read are thrown away when the rest fails.
        QTest::newRow("broken after the table")
                << "<w><forecast><tabular><time from=\"2015-04-12T12:00:00\"/></tabular></forecast><x></w>";
        // This text is well formed; it is refused for its depth alone, and 40 levels are enough to
        // pass the limit.
        QTest::newRow("nested too deep") << "<w>" + QString("<x>").repeated(40) + QString("</x>").repeated(40) + "</w>";
    }
    void malformedIsEmpty()
    {
        QFETCH(QString, text);
        const ForecastDocument doc = ForecastDocument::parse(text);
        // A failed parse leaves nothing half filled: neither periods nor an offset may remain for
        // a caller that does not look at parsed.
        QVERIFY(!doc.parsed);
        QVERIFY(doc.isEmpty());
        QCOMPARE(doc.utcOffsetMinutes, std::nullopt);
    }

    void valuesOutsideTheirRange_data()
    {
        QTest::addColumn<QString>("element");   // child of the period
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("kept");
        const auto row = [](const char *name, const char *element, const char *attribute, const char *value, bool kept) {
            QTest::newRow(name) << element << attribute << value << kept;
        };
        row("temperature NaN", "temperature", "value", "NaN", false);
        // NaN, the infinities and 1e308 all fit in a double, so converting to a number is not
        // enough and a range has to be tested.
        row("temperature inf", "temperature", "value", "inf", false);
        row("temperature 1e308", "temperature", "value", "1e308", false);
        // -273 is still just above absolute zero in Celsius, so the lower limit in force is one
        // for weather, not for physics.
        row("temperature below any on earth", "temperature", "value", "-273", false);
        row("temperature no number", "temperature", "value", "warm", false);
        row("temperature freezing", "temperature", "value", "-40.5", true);
        row("temperature hot", "temperature", "value", "56.7", true);
        // No value is not a value out of range, so the period stays.
        row("temperature empty", "temperature", "value", "", true);
        row("wind speed negative", "windSpeed", "mps", "-1e9", false);
        row("wind speed hurricane", "windSpeed", "mps", "85", true);
        row("wind direction beyond a turn", "windDirection", "deg", "720", false);
        row("wind direction north", "windDirection", "deg", "360", true);
        row("rain negative", "precipitation", "value", "-0.1", false);
        row("rain -inf", "precipitation", "value", "-inf", false);
        row("rain heavy", "precipitation", "value", "120.5", true);
        row("maximum rain 1e308", "precipitation", "maxvalue", "1e308", false);
    }
    void valuesOutsideTheirRange()
    {
        QFETCH(QString, element);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(bool, kept);
        const QString period = R"(<time from="2015-04-12T%1:00:00" to="2015-04-12T%2:00:00">%3</time>)";
        const QString odd = QStringLiteral("<%1 %2=\"%3\"/>").arg(element, attribute, value);
        const ForecastDocument doc = ForecastDocument::parse(
                "<weatherdata><forecast><tabular>" + period.arg("12", "13", "<temperature value=\"20\"/>")
                + period.arg("13", "14", odd) + "</tabular></forecast></weatherdata>");
        QVERIFY(doc.parsed);
        // A value out of range costs the whole period, not just the attribute: of two periods one
        // is left. The good neighbour stays, and the document remains usable.
        QCOMPARE(doc.periods.size(), kept ? 2 : 1);
        QCOMPARE(doc.periods[0].temperature, QString("20"));
        QVERIFY(doc.isUsable());
    }

    void periodsPastTheBoundAreCut()
    {
        const QString period = QStringLiteral("<time from=\"2015-04-12T00:00:00\" to=\"2015-04-12T01:00:00\">"
                                              "<temperature value=\"%1\"/></time>");
        QString periods;
        // The remainder keeps the temperatures between 0 and 49. The bare index could grow past
        // the accepted range, and periods would then go missing for another reason than the bound.
        for (int i = 0; i < kMaxForecastPeriods + 3; ++i)
            periods += period.arg(i % 50);
        const QString cutLine = QStringLiteral("forecast: 3 periods past the first %1 cut").arg(kMaxForecastPeriods);
        // The message has to be announced before parse runs. Qt Test also fails the slot if the
        // announced line never comes, so the count of 3 is checked too.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(cutLine));
        const ForecastDocument doc =
                ForecastDocument::parse("<weatherdata><forecast><tabular>" + periods + "</tabular></forecast></weatherdata>");
        QCOMPARE(doc.periods.size(), kMaxForecastPeriods);
        // The last period kept has index kMaxForecastPeriods - 1, which shows that the cut falls
        // at the end of the list and not at its start.
        QCOMPARE(doc.periods.last().temperature, QString::number((kMaxForecastPeriods - 1) % 50));
    }

    void periodTimes()
    {
        const ForecastDocument doc = ForecastDocument::parse(fixture("day.xml"));
        // The root starts in Device mode. QDateTime compares instants, so the expected values can
        // be given in UTC: 12:00 at -300 minutes is 12 + 5 = 17:00 UTC, whatever zone the machine
        // is in.
        TimeRoot root;
        // A -300 track, device on Amsterdam summer time (+120): track 12:00 is 19:00 here.
        QCOMPARE(periodStart(root, doc.periods[0], -300), QDateTime(QDate(2015, 4, 12), QTime(17, 0), Qt::UTC));
        QCOMPARE(periodEnd(root, doc.periods[0], -300), QDateTime(QDate(2015, 4, 12), QTime(23, 0), Qt::UTC));
        // The trailing Z of the second period is not a zone: 18:00 track time all the same.
        QCOMPARE(periodStart(root, doc.periods[1], -300), periodEnd(root, doc.periods[0], -300));
        // The third period has no from but has a to: the missing side is invalid alone and does
        // not spoil the other.
        QVERIFY(!periodStart(root, doc.periods[2], -300).isValid());
        QVERIFY(periodEnd(root, doc.periods[2], -300).isValid());

        // In Track mode the wall clock of the track is kept, so 12:00 stays 12:00 and is expressed
        // as local time, without a shift for the offset.
        root.zone = DisplayZone::Track;
        QCOMPARE(periodStart(root, doc.periods[0], -300),
                 QDateTime(QDate(2015, 4, 12), QTime(12, 0), Qt::LocalTime));
    }
};

QTEST_GUILESS_MAIN(ForecastTest)
#include "ForecastTest.moc"
