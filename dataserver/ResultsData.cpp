/*
 * Builds the rows of the race results tables from race weekends, which are either generated with
 * fictional riders or imported from classification CSV files. Both sources yield the same weekend
 * records; the row deriver turns each into rows and makes up the practice, qualifying, weather and
 * lap entries around the race. Chance values are hashes of their key parts, so the drawn numbers
 * repeat from run to run. The deriver carries lap records from one weekend to the next, so
 * weekends must reach it in season order. The championship table is computed apart from this, from
 * ready result lines.
 */
#include "ResultsData.h"

#include "WeatherRules.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dataserver {

// The column order here is a contract with State::add and its callers, which write their values by
// position. Each derived row has one value more than its schema: the time from which it is shown.
const QList<TableSchema> &resultsSchemas()
{
    static const QStringList sessionColumns{
        QStringLiteral("season"), QStringLiteral("circuit"), QStringLiteral("session"), QStringLiteral("pos"),
        QStringLiteral("gpname"), QStringLiteral("rider"),   "bike",    QStringLiteral("timegap"),
        QStringLiteral("dnf"),    QStringLiteral("points"),  QStringLiteral("generated")};
    // A static list that lives until the program ends, so the pointers that findSchema gives out
    // stay valid.
    static const QList<TableSchema> schemas{
        {QStringLiteral("MGP_sessionResults"), sessionColumns},
        {QStringLiteral("Moto2_sessionResults"), sessionColumns},
        {QStringLiteral("Moto3_sessionResults"), sessionColumns},
        {QStringLiteral("MGP_fastestLap"),
         {QStringLiteral("circuit"), QStringLiteral("season"), QStringLiteral("time"), QStringLiteral("rider"),
          QStringLiteral("lap"), QStringLiteral("generated")}},
        {QStringLiteral("MGP_bestLaps"),
         {QStringLiteral("circuit"), QStringLiteral("season"), QStringLiteral("time"), QStringLiteral("rider"),
          QStringLiteral("date"), QStringLiteral("generated")}},
        {QStringLiteral("MGP_circuitRecord"),
         {QStringLiteral("circuit"), QStringLiteral("season"), QStringLiteral("time"), QStringLiteral("rider"),
          QStringLiteral("date"), QStringLiteral("generated")}},
        {QStringLiteral("MGP_weatherHistory"),
         {QStringLiteral("circuit"), QStringLiteral("season"), QStringLiteral("session"),
          QStringLiteral("conditions"), QStringLiteral("humidity"), QStringLiteral("airTemp"),
          QStringLiteral("groundTemp"), QStringLiteral("generated")}},
    };
    return schemas;
}

const TableSchema *findSchema(const QString &name)
{
    for (const TableSchema &schema : resultsSchemas()) {
        if (schema.name == name)
            return &schema;
    }
    return nullptr;
}

// Also the prefixes of the session tables: a code followed by _sessionResults must be a table name
// in resultsSchemas.
const QStringList &classCodes()
{
    static const QStringList codes{QStringLiteral("MGP"), QStringLiteral("Moto2"), QStringLiteral("Moto3")};
    return codes;
}

// A line holds an event code, a range of seasons and the circuit's name, such as "ABC 2005-2012
// Some Circuit". Text after # is ignored, and lines of another form are skipped without a message.
QList<CircuitName> readCircuitNames(const QByteArray &text)
{
    static const QRegularExpression line(QStringLiteral(R"(^\s*([A-Z0-9]+)\s+(\d{4})-(\d{4})?\s+(\S.*?)\s*$)"));
    QList<CircuitName> names;
    for (const QByteArray &raw : text.split('\n')) {
        const QString entry = QString::fromUtf8(raw).section(QLatin1Char('#'), 0, 0);
        const QRegularExpressionMatch match = line.match(entry);
        if (!match.hasMatch())
            continue;
        CircuitName name;
        name.eventCode = match.captured(1);
        name.firstSeason = match.captured(2).toInt();
        // An open range such as "2013-" leaves lastSeason at its default.
        if (match.hasCaptured(3))
            name.lastSeason = match.captured(3).toInt();
        name.name = match.captured(4);
        names.append(name);
    }
    return names;
}

// Reads the key like an SQL like pattern, with _ for one character and % for any number, but it
// may match anywhere in the name, as if % stood at both ends. An empty key therefore matches every
// circuit.
bool circuitKeyMatches(const QString &circuit, const QString &key)
{
    QString pattern;
    for (const QChar c : key) {
        if (c == QLatin1Char('_'))
            pattern += QLatin1Char('.');
        else if (c == QLatin1Char('%'))
            pattern += QStringLiteral(".*");
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression like(pattern, QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    return like.match(circuit).hasMatch();
}

// Reads both lap times and race totals: "1:32.500" gives 92.5 and "40'15.250" gives 2415.25. Gaps
// such as "+3.456" and texts such as "2 Laps" do not match and give nothing.
std::optional<double> lapSeconds(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d+)[:'](\d{1,2}(?:\.\d+)?)$)"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble() * 60 + match.captured(2).toDouble();
}

namespace {

// A number from 0 to 1 that depends on the key parts only (FNV-1a, then a final mix).
struct Draw {
    // Changing this start value or a step below changes every generated rider score, gap and
    // session.
    quint64 h = 1469598103934665603ULL;
    void feed(QStringView text)
    {
        for (const QChar c : text) {
            h ^= c.unicode();
            h *= 1099511628211ULL;
        }
        feed(qint64(-1)); // a separator, so that parts do not run into each other
    }
    void feed(const QString &text) { feed(QStringView(text)); }
    void feed(const char *text) { feed(QLatin1String(text)); }
    // Feeds ASCII text just as the QChar version does, so a key part draws the same whether it
    // comes as a literal or as a QString.
    void feed(QLatin1String text)
    {
        for (const char c : text) {
            h ^= uchar(c);
            h *= 1099511628211ULL;
        }
        feed(qint64(-1));
    }
    void feed(qint64 value)
    {
        // Shifts the bytes out lowest first, so the draw does not depend on the byte order of the
        // machine.
        for (int i = 0; i < 8; ++i) {
            h ^= quint64(value >> (8 * i)) & 0xff;
            h *= 1099511628211ULL;
        }
    }
    void feed(int value) { feed(qint64(value)); }
    double value() const
    {
        quint64 x = h;
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        // The top 53 bits fit a double exactly, so the result stays below 1. Callers rely on that
        // when they write int(unit * size) as an index.
        return double(x >> 11) / double(1ULL << 53);
    }
};

// The order of the parts matters. The leading text names the purpose, so that two draws about the
// same rider and weekend are independent of each other.
template <typename... Parts>
double unitOf(const Parts &...parts)
{
    Draw draw;
    (draw.feed(parts), ...);
    return draw.value();
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString lapText(double seconds)
{
    const int minutes = int(seconds / 60);
    // The width of 6 counts the point and three decimals, so 65.25 seconds become 1:05.250.
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds - minutes * 60, 6, 'f', 3, QLatin1Char('0'));
}

// Like lapText but with an apostrophe; lapSeconds reads either form back.
QString raceTimeText(double seconds)
{
    const int minutes = int(seconds / 60);
    return QStringLiteral("%1'%2").arg(minutes).arg(seconds - minutes * 60, 6, 'f', 3, QLatin1Char('0'));
}

// 3.2 gives +3.200 and 75.5 gives +1'15.500. The plus sign keeps lapSeconds from taking a gap for
// a full time.
QString gapText(double seconds)
{
    if (seconds < 60)
        return QStringLiteral("+") + number(seconds, 3);
    const int minutes = int(seconds / 60);
    return QStringLiteral("+%1'%2").arg(minutes).arg(seconds - minutes * 60, 6, 'f', 3, QLatin1Char('0'));
}

QString lapsText(int laps)
{
    return laps == 1 ? QStringLiteral("1 Lap") : QStringLiteral("%1 Laps").arg(laps);
}

// Fictional riders: a first name and an invented surname for every pool index below 400.
QString fictionalRider(int index)
{
    static const QStringList first{
        QStringLiteral("Aldo"),  QStringLiteral("Bruno"), QStringLiteral("Carlo"),  QStringLiteral("Dario"),
        QStringLiteral("Elio"),  QStringLiteral("Fabio"), QStringLiteral("Gino"),   QStringLiteral("Hugo"),
        QStringLiteral("Ivo"),   QStringLiteral("Jonas"), QStringLiteral("Kai"),    QStringLiteral("Luca"),
        QStringLiteral("Mateo"), QStringLiteral("Nico"),  QStringLiteral("Oscar"),  QStringLiteral("Pablo"),
        QStringLiteral("Remy"),  QStringLiteral("Sami"),  QStringLiteral("Teo"),    QStringLiteral("Ugo"),
        QStringLiteral("Victor"), QStringLiteral("Xavi"), QStringLiteral("Yann"),   QStringLiteral("Zeno")};
    static const QStringList stem{
        QStringLiteral("Bal"),  QStringLiteral("Cor"),  QStringLiteral("Dav"),  QStringLiteral("Fer"),
        QStringLiteral("Gar"),  QStringLiteral("Lor"),  QStringLiteral("Mar"),  QStringLiteral("Nev"),
        QStringLiteral("Pel"),  QStringLiteral("Ros"),  QStringLiteral("Sal"),  QStringLiteral("Tor"),
        QStringLiteral("Val"),  QStringLiteral("Ber"),  QStringLiteral("Cas"),  QStringLiteral("Mor"),
        QStringLiteral("Ven"),  QStringLiteral("Lun"),  QStringLiteral("Ked"),  QStringLiteral("Hal")};
    static const QStringList ending{
        QStringLiteral("anti"), QStringLiteral("erro"), QStringLiteral("ini"), QStringLiteral("osa"),
        QStringLiteral("ades"), QStringLiteral("ino"),  QStringLiteral("ell"), QStringLiteral("etti"),
        QStringLiteral("ando"), QStringLiteral("uzzi"), QStringLiteral("ier"), QStringLiteral("ano"),
        QStringLiteral("ez"),   QStringLiteral("ota"),  QStringLiteral("ard"), QStringLiteral("olli"),
        QStringLiteral("ens"),  QStringLiteral("aro"),  QStringLiteral("iks"), QStringLiteral("ov")};
    // (index / 20 + 3 index) mod 20 keeps the names apart for every index below 400.
    const QString surname = stem.at(index % stem.size()) + ending.at((index / stem.size() + 3 * index) % ending.size());
    // The index must not be negative, as % would then give a negative list position. Index 25
    // takes first name 7, stem 5 and ending (1 + 75) mod 20 = 16.
    return first.at((index * 7) % first.size()) + QLatin1Char(' ') + surname.toUpper();
}

struct ClassShape {
    int riders;
    // Start of the class's own range of rider indices. The ranges start 130 apart and move up by 3
    // a season, so from 2005 to 2039 no two classes share a rider.
    int poolBase;
    QStringList bikes;
    double paceFactor; // lap time against the premier class
};

const ClassShape &classShape(const QString &code)
{
    static const ClassShape motogp{20, 0, {QStringLiteral("Honda"), QStringLiteral("Yamaha"), QStringLiteral("Ducati"),
                                           QStringLiteral("Suzuki"), QStringLiteral("Aprilia")},
                                   1.0};
    static const ClassShape moto2{26, 130, {QStringLiteral("Kalex"), QStringLiteral("Suter"), QStringLiteral("Speed Up"),
                                            QStringLiteral("Tech 3")},
                                  1.04};
    static const ClassShape moto3{28, 260, {QStringLiteral("Honda"), QStringLiteral("KTM"), QStringLiteral("Mahindra"),
                                            QStringLiteral("Husqvarna")},
                                  1.09};
    // A code other than Moto2 and Moto3 gets the shape of the premier class.
    return code == QLatin1String("Moto2") ? moto2 : code == QLatin1String("Moto3") ? moto3 : motogp;
}

const int pointsScale[] = {25, 20, 16, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

// Places count from 1: place 1 gives 25, place 15 gives 1, and 0 or 16 give 0.
QString pointsFor(int place)
{
    return QString::number(place >= 1 && place <= 15 ? pointsScale[place - 1] : 0);
}

// Average race lap of the premier class at a weekend: from the lap record, else from the lap
// length at 160 km/h.
double baseLap(const SeasonWeekend &weekend)
{
    // A race lap is taken as 1.2 percent slower than the record: 92.5 seconds give 93.61.
    if (const auto record = lapSeconds(weekend.recordTime))
        return *record * 1.012;
    // A lap of 4.8 km gives 108 seconds; with no length known either, 110 stands in.
    return weekend.lapKm > 0 ? weekend.lapKm / 160.0 * 3600 : 110;
}

const SeasonWeekend *weekendFor(const QList<SeasonWeekend> &season, const QString &circuit)
{
    for (const SeasonWeekend &weekend : season) {
        // An empty shortname would match every circuit, so it is passed over. The result points
        // into the given list, which must stay unchanged while the pointer is in use.
        if (!weekend.shortname.isEmpty() && circuitKeyMatches(circuit, weekend.shortname))
            return &weekend;
    }
    return nullptr;
}

// Scores the starters, sorts them and then walks down the order to hand out falls, gaps and
// points. The lap passed in is the premier class's; the class factor is applied here.
QList<RaceEntry> generatedRace(const QString &code, int season, const QString &circuit, int laps, double lap)
{
    const ClassShape &shape = classShape(code);
    struct Starter {
        QString rider;
        QString bike;
        double score;
    };
    QList<Starter> grid;
    for (int k = 0; k < shape.riders; ++k) {
        // The window of riders moves by three a season: index k of one season is index k - 3 of
        // the next, so three riders leave and three join.
        const int pool = shape.poolBase + (season - 2005) * 3 + k;
        const QString rider = fictionalRider(pool);
        // Skill hangs on the pool index alone and stays with a rider through the seasons, while
        // form is drawn anew for each circuit and season.
        const double skill = unitOf("skill", pool);
        const double form = unitOf("form", season, circuit, rider);
        // The circuit is not part of the key, so a rider keeps the same bike all season.
        const int bike = int(unitOf("bike", season, rider) * shape.bikes.size());
        grid.append({rider, shape.bikes.at(bike), skill * 1.2 + form});
    }
    std::stable_sort(grid.begin(), grid.end(), [](const Starter &a, const Starter &b) { return a.score > b.score; });
    QList<RaceEntry> finishers, fallen;
    const double lapTime = lap * shape.paceFactor;
    double gap = 0;
    for (const Starter &starter : grid) {
        RaceEntry entry{starter.rider, starter.bike, {}, {}, false};
        const double fall = unitOf("fall", season, circuit, code, starter.rider);
        // The same draw decides the fall and, stretched back to 0 to 1, the laps done before it:
        // 0.045 in a race of 25 laps gives int(0.5 * 24) = 12 laps.
        if (fall < 0.09) {
            entry.dnf = true;
            entry.timegap = lapsText(int(fall / 0.09 * (laps - 1)));
            entry.points = QStringLiteral("0");
            fallen.append(entry);
            continue;
        }
        if (finishers.isEmpty()) {
            // The winner gets the total time, up to 1 percent above laps times lap; weekend()
            // later divides it by the laps again to get the pace.
            entry.timegap = raceTimeText(laps * lapTime * (1 + 0.01 * unitOf("pace", season, circuit)));
        } else {
            // Every finisher adds 0.1 to 3.3 seconds to the gap of the one before, so gaps grow
            // down the order.
            gap += 0.1 + 3.2 * unitOf("gap", season, circuit, code, starter.rider);
            // From a full lap behind, the gap turns into laps: 200 seconds at 95 a lap give 2
            // Laps.
            entry.timegap = gap < lapTime ? gapText(gap) : lapsText(int(gap / lapTime));
        }
        // Counts finishers only, so a fallen rider uses up no place.
        entry.points = pointsFor(finishers.size() + 1);
        finishers.append(entry);
    }
    return finishers + fallen;
}

// Gives the full circuit name that the short one matches, or the short one itself when the list
// has none.
QString nameFor(const QList<CircuitName> &names, const QString &shortname)
{
    for (const CircuitName &name : names) {
        if (circuitKeyMatches(name.name, shortname))
            return name.name;
    }
    return shortname;
}

} // namespace

QDate sameWeekdayYearsLater(QDate day, int years)
{
    // Rounds the distance to whole weeks, which keeps the weekday: 365 days are 52.14 weeks and
    // become 364 days. Negative years move back in the same way.
    return day.addDays(7 * qRound(day.daysTo(day.addYears(years)) / 7.0));
}

RaceWeather raceDayWeather(const SeasonPlace &place, QDate raceDay, QTime raceStart)
{
    const Site site{forecastSeed(place.yrnourl, 0), place.latitudeDeg, place.longitudeDeg, place.offsetMinutes};
    // The minutes of the start are dropped, as the weather is asked by the hour.
    const int hour = raceStart.hour();
    const auto rainAt = [&](int offset) {
        // The UTC label serves only the arithmetic: no clock change can shift the hour, and a step
        // over midnight moves the date as well.
        const QDateTime moment(raceDay, QTime(hour, 0), Qt::UTC);
        const QDateTime at = moment.addSecs(3600 * offset);
        return hourWeather(site, at.date(), at.time().hour()).precipitationMm > 0;
    };
    const Weather start = hourWeather(site, raceDay, hour);
    RaceWeather weather;
    const bool wet = start.precipitationMm > 0;
    // Rain in the starting hour makes the race Wet; rain up to two hours before or in the hour
    // after makes it Wet-Dry.
    weather.conditions = wet ? QStringLiteral("Wet")
                         : rainAt(-2) || rainAt(-1) || rainAt(1) ? QStringLiteral("Wet-Dry") : QStringLiteral("Dry");
    // The sun warms the asphalt well above the air; cloud and a wet track take most of it away.
    const bool daylight = isDaylight(place.latitudeDeg, place.longitudeDeg, place.offsetMinutes, raceDay, hour + 0.5);
    // Half cloud on a dry track gives 14 * 0.5 = 7 degrees, so air at 20 means ground at 20 + 1 +
    // 7 = 28. The wet factor cuts the 7 to 2.1.
    const double sunGain = daylight ? 14 * (1 - start.cloudCover) * (wet ? 0.3 : 1) : 0;
    weather.airTemp = QString::number(qRound(start.temperatureC));
    weather.groundTemp = QString::number(qRound(start.temperatureC + 1 + sunGain));
    // Half cloud, a wet track and a place near the equator give 40 + 20 + 15 + 15 = 90. Full cloud
    // would give 110, hence the cap of 98.
    const double humidity = 40 + 40 * start.cloudCover + (wet ? 15 : 0) + (std::abs(place.latitudeDeg) < 15 ? 15 : 0);
    weather.humidity = QString::number(qRound(std::min(humidity, 98.0)));
    return weather;
}

// Repeats the one calendar for every year from firstSeason to lastSeason, both included, so the
// result is already in season order.
QList<ResultWeekend> generatedWeekends(const QList<SeasonWeekend> &season, const QList<CircuitName> &names,
                                       int firstSeason, int lastSeason)
{
    QList<ResultWeekend> weekends;
    for (int year = firstSeason; year <= lastSeason; ++year) {
        for (const SeasonWeekend &gp : season) {
            ResultWeekend weekend;
            weekend.season = year;
            weekend.circuit = nameFor(names, gp.shortname);
            weekend.gpname = gp.gpname;
            weekend.raceDay = sameWeekdayYearsLater(gp.raceDay, year - gp.raceDay.year());
            weekend.generated = true;
            const int laps = gp.laps > 0 ? gp.laps : 25;
            for (const QString &code : classCodes()) {
                // The smaller classes ride shorter races: 25 laps for the first class mean 23 for
                // Moto2 and 21 for Moto3.
                const int classLaps = code == QLatin1String("MGP") ? laps : code == QLatin1String("Moto2") ? laps - 2 : laps - 4;
                // Only the race is stored; practice and qualifying are derived from it when the
                // rows are made.
                weekend.races[code][QStringLiteral("RAC")] = generatedRace(code, year, weekend.circuit, classLaps, baseLap(gp));
            }
            weekends.append(weekend);
        }
    }
    return weekends;
}

// Before the first race: every rider at 0 and tied, in an order that the hidden results do not
// give away.
static QList<StandingsLine> entryList(const QList<ChampionshipLine> &lines, const QStringList &previousTable)
{
    QStringList riders;
    for (const ChampionshipLine &line : lines) {
        // A rider has a line for each race, but enters the table once.
        if (!riders.contains(line.rider))
            riders.append(line.rider);
    }
    // Riders missing from the previous table share the rank after its last one.
    const auto rank = [&](const QString &rider) {
        const qsizetype at = previousTable.indexOf(rider);
        return at < 0 ? previousTable.size() : at;
    };
    // The name settles equal ranks, so the order is fully determined and needs no stable sort.
    std::sort(riders.begin(), riders.end(), [&](const QString &a, const QString &b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    QList<StandingsLine> table;
    for (const QString &rider : riders)
        table.append({1, rider, QStringLiteral("0")});
    return table;
}

QList<StandingsLine> championship(const QList<ChampionshipLine> &lines, const QStringList &previousTable)
{
    // Also true when there are no lines at all, which gives an empty table.
    if (std::none_of(lines.cbegin(), lines.cend(), [](const ChampionshipLine &line) { return line.raced; }))
        return entryList(lines, previousTable);

    struct Entry {
        QString rider;
        double points = 0;
        QList<int> finishes; // count per place, index 0 for wins
    };
    QList<Entry> entries;
    // Position of each rider in entries, which keeps the order of first appearance.
    QHash<QString, qsizetype> index;
    for (const ChampionshipLine &line : lines) {
        auto it = index.find(line.rider);
        // The entry is made before the line is judged, so a rider who has not scored yet still
        // appears with 0 points.
        if (it == index.end()) {
            it = index.insert(line.rider, entries.size());
            entries.append({line.rider, 0, {}});
        }
        if (!line.raced || line.dnf || line.place <= 0)
            continue;
        Entry &entry = entries[*it];
        bool given = false;
        // Points given with the line count as they are; if the text is no number, the scale for
        // the place is used.
        const double points = line.points.toDouble(&given);
        entry.points += given ? points : pointsFor(line.place).toDouble();
        // Grows with zeros up to the place: a first third place makes the counts 0, 0, 1.
        if (entry.finishes.size() < line.place)
            entry.finishes.resize(line.place);
        ++entry.finishes[line.place - 1];
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.points != b.points)
            return a.points > b.points;
        // Equal points are decided by the number of wins, then of second places and so on. value()
        // gives 0 past the end of the shorter list, and riders equal throughout keep their order
        // of appearance.
        for (qsizetype place = 0; place < std::max(a.finishes.size(), b.finishes.size()); ++place) {
            const int fa = a.finishes.value(place), fb = b.finishes.value(place);
            if (fa != fb)
                return fa > fb;
        }
        return false;
    });
    QList<StandingsLine> table;
    for (const Entry &entry : entries)
        table.append({int(table.size()) + 1, entry.rider, QString::number(entry.points)});
    return table;
}

// ---- CSV import ----

namespace {

// Splits one line at its commas, except inside quotes: a,"b,c" gives a and b,c. Even an empty line
// gives one empty field.
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // A doubled quote must be tested before a single one, or it would end the quoted part.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it.
    fields.append(field);
    return fields;
}

// "28º", "28°", "83%" as the number alone; empty when there is none.
QString measured(const QString &text)
{
    static const QRegularExpression value(QStringLiteral(R"(^\s*(-?\d+(?:\.\d+)?)\s*[º°%]?\s*$)"));
    const QRegularExpressionMatch match = value.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString classCodeOf(const QString &category)
{
    if (category == QLatin1String("MotoGP"))
        return QStringLiteral("MGP");
    if (category == QLatin1String("Moto2") || category == QLatin1String("Moto3"))
        return category;
    // The empty text makes importWeekends drop the lines of other categories.
    return {};
}

QString circuitOf(const QList<CircuitName> &names, const QString &code, int season)
{
    for (const CircuitName &name : names) {
        // One event code can stand for different circuits over the years, so the season decides as
        // well; both ends of the range belong to it.
        if (name.eventCode == code && season >= name.firstSeason && season <= name.lastSeason)
            return name.name;
    }
    return {};
}

struct ImportedLine {
    int place; // 0 for riders not classified
    // Line order within the file, which settles equal places and keeps unclassified riders as
    // listed.
    qsizetype order;
    RaceEntry entry;
};

// Columns are found by name, so their order in a file is free, but a file that lacks one of them
// is skipped whole.
const QStringList csvColumns{
    QStringLiteral("Year"),       QStringLiteral("TRK"),      QStringLiteral("Track"),
    QStringLiteral("Category"),   QStringLiteral("Session"),  QStringLiteral("Date"),
    QStringLiteral("Track_Condition"), QStringLiteral("Track_Temp"), QStringLiteral("Air_Temp"),
    QStringLiteral("Humidity"),   QStringLiteral("Position"), QStringLiteral("Points"),
    QStringLiteral("Rider_Name"), QStringLiteral("Bike"),     QStringLiteral("Time")};

} // namespace

// Gathers the lines of all files by season and circuit, sorts each session and appends the
// weekends to the given list. It fails only when no file has the expected header; a file whose
// lines are all skipped still counts as read.
bool importWeekends(const QString &folder, const QList<CircuitName> &names, int lastSeason,
                    QList<ResultWeekend> *weekends, QString *error)
{
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // Lines of different classes and files meet in one weekend through this key.
    QMap<QPair<int, QString>, ResultWeekend> byWeekend;
    QMap<QPair<int, QString>, QMap<QString, QMap<QString, QList<ImportedLine>>>> lines;
    QStringList unknownCodes;
    int readFiles = 0;
    for (const QString &fileName : files) {
        QFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList header = csvFields(QString::fromUtf8(file.readLine()).trimmed());
        QHash<QString, qsizetype> at;
        for (const QString &column : csvColumns)
            at[column] = header.indexOf(column);
        if (std::any_of(at.cbegin(), at.cend(), [](qsizetype i) { return i < 0; })) {
            qWarning() << "results: skipped" << fileName << "(not the classification form)";
            continue;
        }
        ++readFiles;
        qsizetype order = 0;
        while (!file.atEnd()) {
            const QStringList fields = csvFields(QString::fromUtf8(file.readLine()).trimmed());
            // A short line would make fields.at run past its end.
            if (fields.size() < header.size())
                continue;
            const auto field = [&](const char *name) { return fields.at(at.value(QLatin1String(name))).trimmed(); };
            // Text that is no number gives 0 and the line is dropped by the next test.
            const int season = field("Year").toInt();
            const QString code = classCodeOf(field("Category"));
            if (season <= 0 || season > lastSeason || code.isEmpty())
                continue;
            const QString circuit = circuitOf(names, field("TRK"), season);
            if (circuit.isEmpty()) {
                if (!unknownCodes.contains(field("TRK")))
                    unknownCodes.append(field("TRK"));
                continue;
            }
            const auto key = qMakePair(season, circuit);
            ResultWeekend &weekend = byWeekend[key];
            // Season 0 marks an entry that the lookup above has just created.
            if (weekend.season == 0) {
                weekend.season = season;
                weekend.circuit = circuit;
                weekend.gpname = field("Track").section(QStringLiteral(" - "), 0, 0);
            }
            if (!weekend.raceDay.isValid()) // some lines lack the date
                weekend.raceDay = QDate::fromString(field("Date"), QStringLiteral("MMMM,d,yyyy"));
            const QString session = field("Session");
            // Taken from the premier class's race lines. "n/a" is stored as empty, so the next
            // such line is tried until one names a condition.
            if (code == QLatin1String("MGP") && session == QLatin1String("RAC") && weekend.weather.conditions.isEmpty()) {
                const QString condition = field("Track_Condition");
                weekend.weather = {condition == QLatin1String("n/a") ? QString() : condition, measured(field("Air_Temp")),
                                   measured(field("Track_Temp")), measured(field("Humidity"))};
            }
            bool classified = false;
            // A position that is not a number marks a rider as not classified, which is recorded
            // as dnf with place 0.
            const int place = field("Position").toInt(&classified);
            bool pointsOk = false;
            const double points = field("Points").toDouble(&pointsOk);
            RaceEntry entry{field("Rider_Name"), field("Bike"), field("Time"),
                            pointsOk ? QString::number(points) : QStringLiteral("0"), !classified || place <= 0};
            lines[key][code][session].append({classified ? place : 0, order++, entry});
        }
    }
    if (readFiles == 0) {
        *error = QStringLiteral("no race classification CSV in %1").arg(folder);
        return false;
    }
    if (!unknownCodes.isEmpty())
        qWarning() << "results: event codes without a circuit name skipped:" << unknownCodes;
    for (auto it = byWeekend.begin(); it != byWeekend.end(); ++it) {
        for (auto byClass = lines[it.key()].cbegin(); byClass != lines[it.key()].cend(); ++byClass) {
            for (auto bySession = byClass->cbegin(); bySession != byClass->cend(); ++bySession) {
                QList<ImportedLine> race = *bySession;
                // Classified places first in their order, then the riders not classified.
                std::stable_sort(race.begin(), race.end(), [](const ImportedLine &a, const ImportedLine &b) {
                    // INT_MAX moves place 0 behind all classified places.
                    const int pa = a.place > 0 ? a.place : INT_MAX, pb = b.place > 0 ? b.place : INT_MAX;
                    return pa != pb ? pa < pb : a.order < b.order;
                });
                QList<RaceEntry> &entries = it->races[byClass.key()][bySession.key()];
                for (const ImportedLine &line : race)
                    entries.append(line.entry);
            }
        }
        weekends->append(*it);
    }
    // Sorts the whole list, including what the caller had in it before, because the lap records
    // are built up season by season.
    std::stable_sort(weekends->begin(), weekends->end(), [](const ResultWeekend &a, const ResultWeekend &b) {
        return a.season != b.season ? a.season < b.season : a.raceDay < b.raceDay;
    });
    return true;
}

// ---- the tables ----

namespace {

} // namespace

// What the deriver keeps between weekends. The two circuit caches point into its own copies of the
// calendars, so those lists must not change once a circuit has been looked up.
struct RowDeriver::State {
    QList<SeasonWeekend> fileSeason;
    ServedSeasons served;
    TableRows rows;
    QHash<QString, QStringList> records; // circuit -> [time, rider, year] of the best race lap so far
    QHash<QString, const SeasonWeekend *> fileWeekends, servedWeekends; // by circuit

    static const SeasonWeekend *cached(QHash<QString, const SeasonWeekend *> &cache,
                                       const QList<SeasonWeekend> &season, const QString &circuit)
    {
        auto it = cache.find(circuit);
        // A circuit without a weekend is stored as a null pointer, so it too is searched only
        // once.
        if (it == cache.end())
            it = cache.insert(circuit, weekendFor(season, circuit));
        return *it;
    }

    QString shownFrom(int servedSeason, const QString &circuit)
    {
        // Only rows of the current season carry a time; other seasons, and circuits not on the
        // served calendar, get an empty text.
        if (servedSeason != served.currentSeason)
            return {};
        const SeasonWeekend *weekend = cached(servedWeekends, served.weekends, circuit);
        // Results are out about two hours after the start of the race.
        return weekend ? weekend->raceStartUtc.addSecs(2 * 3600).toString(Qt::ISODate) : QString();
    }

    // Callers give the columns in schema order up to generated; that flag and the time shown are
    // added here as the last two values.
    void add(const QString &table, QStringList row, bool generated, const QString &shown)
    {
        row.append(generated ? QStringLiteral("true") : QStringLiteral("false"));
        row.append(shown);
        rows[table].append(row);
    }

    void weekend(const ResultWeekend &w)
    {
        // The moved season is for the text of the rows and the served calendar. The draws use
        // w.season, so another yearOffset does not reshuffle the results.
        const int season = w.season + served.yearOffset;
        const QString seasonText = QString::number(season);
        const QString shown = shownFrom(season, w.circuit);
        const SeasonWeekend *gp = cached(fileWeekends, fileSeason, w.circuit);
        const int laps = gp && gp->laps > 0 ? gp->laps : 25;
        double lap = gp ? baseLap(*gp) : 110;
        const QList<RaceEntry> premierRace = w.races.value(QStringLiteral("MGP")).value(QStringLiteral("RAC"));
        if (!premierRace.isEmpty()) {
            // The first entry is the winner with the total time: 2375 seconds over 25 laps make a
            // lap of 95. If it cannot be read, the lap from the calendar stays.
            if (const auto total = lapSeconds(premierRace.first().timegap))
                lap = *total / laps;
        }
        for (auto byClass = w.races.cbegin(); byClass != w.races.cend(); ++byClass) {
            const QString table = byClass.key() + QStringLiteral("_sessionResults");
            for (auto race = byClass->cbegin(); race != byClass->cend(); ++race) {
                int place = 0;
                for (const RaceEntry &entry : *race) {
                    // Places are counted anew from the order of the list, so riders who did not
                    // finish are numbered on after the finishers.
                    add(table, {seasonText, w.circuit, race.key(), QString::number(++place), w.gpname, entry.rider, entry.bike,
                                entry.timegap, entry.dnf ? QStringLiteral("true") : QStringLiteral("false"), entry.points},
                        w.generated, shown);
                }
            }
            // Without a race, the first session in map order stands in. The fallback is evaluated
            // even when there is a race, so a class must hold at least one session.
            const QList<RaceEntry> race = byClass->value(QStringLiteral("RAC"), byClass->cbegin().value());
            practiceAndQualifying(table, w, seasonText, shown, race, lap * classShape(byClass.key()).paceFactor);
        }
        const SeasonWeekend *servedGp = cached(servedWeekends, served.weekends, w.circuit);
        const SeasonWeekend *placeGp = servedGp ? servedGp : gp;
        const QDate raceDay = servedRaceDay(w, servedGp, season);
        // An imported weekend keeps the weather of its file; a generated one has it worked out for
        // the place and the served race day.
        weather(w, w.generated && placeGp ? raceDayWeather(placeGp->place, raceDay, placeGp->raceTime) : w.weather,
                seasonText, shown);
        lapTables(w, seasonText, shown, premierRace, laps, lap, raceDay);
    }

    // The race day as served: a generated weekend on the served calendar's day moved to its
    // season, an imported one on its own day moved with the seasons; a Sunday stays a Sunday.
    QDate servedRaceDay(const ResultWeekend &w, const SeasonWeekend *servedGp, int season) const
    {
        if (w.generated && servedGp)
            return sameWeekdayYearsLater(servedGp->raceDay, season - served.currentSeason);
        return sameWeekdayYearsLater(w.raceDay, served.yearOffset);
    }

    // Practice and qualifying orders: the race order stirred by a deterministic draw.
    QList<RaceEntry> sessionOrder(const QList<RaceEntry> &race, const ResultWeekend &w, const QString &session) const
    {
        QList<QPair<double, RaceEntry>> ranked;
        // Adds up to 8 places to the race position: index 0 drawing 0.9 gets 7.2 and falls behind
        // index 5 drawing 0.1 with 5.8. Nobody passes a rider eight or more places ahead.
        for (qsizetype i = 0; i < race.size(); ++i)
            ranked.append({double(i) + 8 * unitOf(session, w.season, w.circuit, race.at(i).rider), race.at(i)});
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<RaceEntry> order;
        for (const auto &entry : ranked)
            order.append(entry.second);
        return order;
    }

    void timed(const QString &table, const ResultWeekend &w, const QString &seasonText, const QString &shown,
               const QString &session, const QList<RaceEntry> &order, double bestLap)
    {
        double gap = 0;
        for (qsizetype i = 0; i < order.size(); ++i) {
            // The first rider shows the lap time and the others a gap that grows by 0.02 to 0.32
            // seconds each. Rows made here are marked as generated, also for an imported race.
            if (i > 0)
                gap += 0.02 + 0.3 * unitOf("lapgap", session, w.season, w.circuit, order.at(i).rider);
            add(table, {seasonText, w.circuit, session, QString::number(i + 1), w.gpname, order.at(i).rider,
                        order.at(i).bike, i == 0 ? lapText(bestLap) : gapText(gap), QStringLiteral("false"),
                        QStringLiteral("0")},
                true, shown);
        }
    }

    void practiceAndQualifying(const QString &table, const ResultWeekend &w, const QString &seasonText,
                               const QString &shown, const QList<RaceEntry> &race, double lap)
    {
        static const QList<QPair<QString, double>> practice{{QStringLiteral("FP1"), 1.022}, {QStringLiteral("FP2"), 1.015},
                                                            {QStringLiteral("FP3"), 1.012}, {QStringLiteral("FP4"), 1.010}};
        // With a lap of 100 seconds the best is 100.67 in FP1 and 99.49 in FP4, against 97.8 for
        // the pole.
        for (const auto &[session, factor] : practice)
            timed(table, w, seasonText, shown, session, sessionOrder(race, w, session), lap * factor * 0.985);
        const QList<RaceEntry> grid = sessionOrder(race, w, QStringLiteral("Q"));
        const double pole = lap * 0.978;
        // The original season decides the format here, not the served one; weather() makes the
        // same choice and must stay in step.
        if (w.season < 2013) {
            timed(table, w, seasonText, shown, QStringLiteral("QP"), grid, pole);
            return;
        }
        // From 2013 the two best of Q1 go on to Q2 with the ten fastest of practice.
        timed(table, w, seasonText, shown, QStringLiteral("Q2"), grid.mid(0, 12), pole);
        // Riders 11 and 12 of the grid appear in both lists: a grid of 20 gives twelve in Q2 and
        // ten in Q1.
        if (grid.size() > 10)
            timed(table, w, seasonText, shown, QStringLiteral("Q1"), grid.mid(10), pole * 1.004);
    }

    void weather(const ResultWeekend &w, const RaceWeather &race, const QString &seasonText, const QString &shown)
    {
        const QString table = QStringLiteral("MGP_weatherHistory");
        // The race row alone takes over the weekend's own flag; the session rows below are marked
        // as generated.
        add(table, {w.circuit, seasonText, QStringLiteral("RAC"), race.conditions, race.humidity, race.airTemp,
                    race.groundTemp},
            w.generated, shown);
        QStringList sessions{QStringLiteral("FP1"), QStringLiteral("FP2"), QStringLiteral("FP3"), QStringLiteral("FP4")};
        sessions += w.season < 2013 ? QStringList{QStringLiteral("QP")} : QStringList{QStringLiteral("Q1"), QStringLiteral("Q2")};
        for (const QString &session : sessions) {
            const bool morning = session == QLatin1String("FP1") || session == QLatin1String("FP3");
            const auto shifted = [&](const QString &value, double morningShift, const char *salt, double most) {
                bool ok = false;
                const double v = value.toDouble(&ok);
                if (!ok)
                    return value;
                // Moves the value by up to 2 either way. A humidity of 60 in a morning session
                // becomes about 70 to 74, and most caps the result. A value that is no number was
                // returned unchanged.
                const double jitter = 4 * unitOf(salt, session, w.season, w.circuit) - 2;
                return QString::number(qRound(std::min(most, v + (morning ? morningShift : 0) + jitter)));
            };
            // One session in ten is Wet, one in twenty Wet-Dry and a quarter Dry; the remaining 60
            // percent take the condition of the race.
            const double change = unitOf("sky", session, w.season, w.circuit);
            const QString conditions = change < 0.1 ? QStringLiteral("Wet") : change < 0.15 ? QStringLiteral("Wet-Dry")
                                       : change < 0.4 ? QStringLiteral("Dry") : race.conditions;
            add(table, {w.circuit, seasonText, session, conditions, shifted(race.humidity, 12, "hum", 100),
                        shifted(race.airTemp, -4, "air", 60), shifted(race.groundTemp, -9, "gnd", 80)},
                true, shown);
        }
    }

    void lapTables(const ResultWeekend &w, const QString &seasonText, const QString &shown,
                   const QList<RaceEntry> &race, int laps, double lap, QDate raceDay)
    {
        // The picks below need at least one rider.
        if (race.isEmpty())
            return;
        // One of the first five riders, or fewer in a shorter field, so the index stays inside the
        // list.
        const int fastIndex = int(unitOf("fastest", w.season, w.circuit) * std::min<qsizetype>(5, race.size()));
        const double fastest = lap * (0.992 + 0.006 * unitOf("fastlap", w.season, w.circuit));
        // Falls on lap 2 to 24 in a race of 25; the minimum of 1 gives lap 2 for very short races.
        const int onLap = 2 + int(unitOf("onlap", w.season, w.circuit) * std::max(1, laps - 2));
        add(QStringLiteral("MGP_fastestLap"), {w.circuit, seasonText, lapText(fastest), race.at(fastIndex).rider,
                                               QString::number(onLap)},
            true, shown);
        // The same key as in practiceAndQualifying gives the same order, so this rider is the one
        // on pole there. The factor 0.978 below has to match as well.
        const QList<RaceEntry> grid = sessionOrder(race, w, QStringLiteral("Q"));
        // The best lap of the weekend is the pole lap, set on qualifying day.
        const QString qualifyingDay = raceDay.addDays(-1).toString(Qt::ISODate);
        add(QStringLiteral("MGP_bestLaps"), {w.circuit, seasonText, lapText(lap * 0.978), grid.first().rider, qualifyingDay},
            true, shown);
        record(w, seasonText, shown, fastest, race.at(fastIndex).rider);
    }

    // The race lap record as it stood after this season: the season file's record from its
    // year on, else the best fastest lap of the seasons so far.
    void record(const ResultWeekend &w, const QString &seasonText, const QString &shown, double fastest,
                const QString &rider)
    {
        // A reference into the records kept between weekends, so a better lap here also counts for
        // the seasons that follow.
        QStringList &best = records[w.circuit]; // time, rider, season, whether generated
        if (best.isEmpty() || fastest < lapSeconds(best.at(0)).value_or(1e9))
            best = {lapText(fastest), rider, seasonText, QStringLiteral("true")};
        const SeasonWeekend *gp = cached(fileWeekends, fileSeason, w.circuit);
        const auto fileRecord = gp ? lapSeconds(gp->recordTime) : std::nullopt;
        const int fileYear = gp ? gp->recordYear.toInt() : 0;
        // Both years are the original ones, and the offset is added only to the text. On equal
        // times the file's record wins, and it is marked as not generated.
        if (fileRecord && fileYear > 0 && fileYear <= w.season && *fileRecord <= lapSeconds(best.at(0)).value_or(1e9))
            best = {gp->recordTime, gp->recordRider, QString::number(fileYear + served.yearOffset), QStringLiteral("false")};
        add(QStringLiteral("MGP_circuitRecord"), {w.circuit, seasonText, best.at(0), best.at(1), best.at(2)},
            best.at(3) == QLatin1String("true"), shown);
    }
};

RowDeriver::RowDeriver(const QList<SeasonWeekend> &fileSeason, const ServedSeasons &served)
    : d(new State{fileSeason, served, {}, {}, {}, {}})
{
}

RowDeriver::~RowDeriver() = default;

TableRows RowDeriver::rowsOf(const ResultWeekend &weekend)
{
    // The rows were moved out by the last call, so the table is put back into a known empty state.
    // Records and caches stay on purpose: the result depends on the weekends given before.
    d->rows.clear();
    d->weekend(weekend);
    return std::move(d->rows);
}

TableRows deriveRows(const QList<ResultWeekend> &weekends, const QList<SeasonWeekend> &fileSeason,
                     const ServedSeasons &served)
{
    // One deriver for the whole list, so that lap records carry over from weekend to weekend.
    RowDeriver deriver(fileSeason, served);
    TableRows rows;
    for (const ResultWeekend &weekend : weekends) {
        const TableRows more = deriver.rowsOf(weekend);
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            rows[it.key()] += it.value();
    }
    return rows;
}

} // namespace dataserver
