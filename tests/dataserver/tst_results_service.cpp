// The results data service: the condition grammar against the forms the app sends and against
// hostile text, the answer form, the bounds, and the tables it builds from the season file.
#include "ResultsCondition.h"
#include "ResultsData.h"
#include "ResultsService.h"
#include "Season.h"
#include "WeatherRules.h"
#include "../SourceTree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace dataserver;

namespace {

// Later than the moments at which the fixture's rows become visible, so tests that are not about
// that rule see all rows.
const QDateTime afterEverything = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);

// One rider's session row, in stored order.
QStringList sessionRow(const QString &season, const QString &circuit, const QString &session, const QString &pos,
                       const QString &rider, const QString &dnf = QStringLiteral("false"), const QString &shown = {})
{
    // The last value is the hidden _shown column: the moment from which the row may be seen, or
    // empty for a row that is visible at any time.
    return {season, circuit, session, pos, QStringLiteral("GP"), rider, QStringLiteral("Bike"),
            QStringLiteral("+1.0"), dnf, QStringLiteral("0"), QStringLiteral("false"), shown};
}

// A small world: Le Mans 2015 race in a scrambled stored order with one rider not classified
// ("crash", as older data has it), its qualifying, a circuit with a quote, and Catalunya, whose
// first letters are hexadecimal digits.
TableRows fixture()
{
    // The stored order matters: answers without an order by are expected in it, so moving rows
    // here changes the expected lists of several tests.
    TableRows rows;
    rows[QStringLiteral("MGP_sessionResults")] = {
        sessionRow("2015", "Le Mans", "RAC", "10", "Ten TENTH"),
        sessionRow("2015", "Le Mans", "RAC", "2", "Two SECOND"),
        sessionRow("2015", "Le Mans", "RAC", "crash", "Out FALLEN", "true"),
        sessionRow("2015", "Le Mans", "RAC", "1", "One FIRST"),
        sessionRow("2015", "Le Mans", "RAC", "3", "Three THIRD"),
        sessionRow("2015", "Le Mans", "Q2", "1", "Pole SITTER"),
        sessionRow("2015", "Le Mans", "Q2", "2", "Front ROW"),
        sessionRow("2014", "Le Mans", "QP", "1", "Old POLE"),
        sessionRow("2014", "Le Mans", "RAC", "1", "Old WINNER"),
        sessionRow("2015", "Circuit d'Ouest", "RAC", "1", "Quote WINNER"),
        sessionRow("2015", "Catalunya", "RAC", "1", "Cat WINNER"),
        sessionRow("2016", "Catalunya", "RAC", "1", "Future WINNER", "false", "2016-06-05T14:00:00Z"),
    };
    // In this table and the weather table the circuit stands before the season, the other way
    // round than in the session results.
    rows[QStringLiteral("MGP_fastestLap")] = {{"Le Mans", "2015", "1:33.617", "Lap SETTER", "12", "false", ""},
                                              {"Le Mans", "2014", "1:33.900", "Old SETTER", "2014", "false", ""}};
    rows[QStringLiteral("MGP_weatherHistory")] = {{"Le Mans", "2015", "RAC", "Dry", "45", "21", "36", "false", ""},
                                                  {"Le Mans", "2015", "FP1", "Wet", "80", "14", "18", "true", ""},
                                                  {"Le Mans", "2014", "QP", "Dry", "50", "19", "30", "false", ""}};
    return rows;
}

// Without a condition the c parameter is left out, which is different from sending it empty. Each
// value is percent-encoded, so an ampersand or equals sign inside a condition does not start a new
// parameter.
QByteArray query(const QString &r, const QString &tb, const std::optional<QString> &c)
{
    QByteArray out = "id=test&t=scrapers&r=" + QUrl::toPercentEncoding(r) + "&tb=" + QUrl::toPercentEncoding(tb);
    if (c)
        out += "&c=" + QUrl::toPercentEncoding(*c);
    return out;
}

// The values of one member over the rows, in answer order.
QStringList column(const Response &response, const QString &member)
{
    // Values that are not JSON strings come out as empty text, so the comparisons also require the
    // service to answer in strings. An error answer is an object and gives an empty list.
    QStringList values;
    for (const QJsonValue &row : QJsonDocument::fromJson(response.body).array())
        values.append(row.toObject().value(member).toString());
    return values;
}

QByteArray sourceFile(const QString &relative)
{
    // A file that cannot be opened gives an empty array; the tests notice it by the missing
    // weekends or names.
    QFile file(brisquel::testing::sourceTree() + QLatin1Char('/') + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parentheses inside each other, each level an or of a term and an and: the nesting that
// opens the most in the SQL written for it.
QString nestedCondition(int levels)
{
    // Two levels give (rider = 'x' or season = '2015' and (rider = 'x' or season = '2015' and
    // rider = 'One FIRST')). Since and binds tighter than or, and no rider is called x, only One
    // FIRST matches at any depth.
    QString c;
    for (int i = 0; i < levels; ++i)
        c += QStringLiteral("(rider = 'x' or season = '2015' and ");
    return c + QStringLiteral("rider = 'One FIRST'") + QString(levels, QLatin1Char(')'));
}

// Lies outside the source tree and may be absent, so the test that uses it checks for the
// directory first.
QString sharedResults()
{
    return brisquel::testing::sourceTree() + QStringLiteral("/../shared/data/results");
}

} // namespace

class ResultsServiceTest : public QObject
{
    Q_OBJECT

private:
    // Filled once and then only queried by the tests. Tests that need other tables open a service
    // of their own.
    ResultsService m_service;

    // The clock is passed with each request, so a test can ask the same tables at different
    // moments.
    Response ask(const QString &r, const QString &tb, const std::optional<QString> &c,
                 const QDateTime &now = afterEverything)
    {
        return m_service.answer(query(r, tb, c), now);
    }

private slots:
    // Qt Test runs this once before the tests. The service has to be open before rows can be
    // stored in it.
    void initTestCase()
    {
        BRISQUEL_REQUIRE_FIXTURE("dataserver/data/MotoGP/raceData_2015.xml");
        BRISQUEL_REQUIRE_FIXTURE("dataserver/data/results/circuits.txt");
        QString error;
        QVERIFY2(m_service.open(&error), qPrintable(error));
        QVERIFY2(m_service.storeRows(fixture(), &error), qPrintable(error));
    }

    // Every dataset form the panels send, with the fixture's answer.
    void datasetForms_data()
    {
        QTest::addColumn<QString>("r");
        QTest::addColumn<QString>("c");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("values");
        // A marker in place of no condition, because the column holds plain strings; datasetForms
        // turns it back into a missing parameter.
        const QString noCondition = QStringLiteral("<none>");
        // Distinct values come in the order in which they first appear among the stored rows, not
        // sorted by name.
        QTest::newRow("circuits") << "distinct circuit" << noCondition << "circuit"
                                  << QStringList{"Le Mans", "Circuit d'Ouest", "Catalunya"};
        // In a like pattern the underscore stands for any one character, so Le_Mans also finds Le
        // Mans with its blank.
        QTest::newRow("seasons, key with underscore") << "distinct season" << "circuit like '%Le_Mans%'" << "season"
                                                      << QStringList{"2015", "2014"};
        QTest::newRow("sessions of a weekend") << "distinct session" << "circuit like '%Le_Mans%' and season = '2015'"
                                               << "session" << QStringList{"RAC", "Q2"};
        // The places are stored as text. Cast to numbers they order as 0, 1, 2, 3, 10, with crash
        // counting as 0 and so coming first; as plain text 10 would stand before 2.
        QTest::newRow("race, by place as a number")
            << "gpname,rider,pos,bike,timegap,dnf"
            << "season = '2015' and circuit like '%Le_Mans%' and session = 'RAC' order by cast(pos as unsigned)"
            << "rider" << QStringList{"Out FALLEN", "One FIRST", "Two SECOND", "Three THIRD", "Ten TENTH"};
        // The app asks for both names of the qualifying session at once, and the season decides
        // which rows exist: 2015 has Q2, 2014 has QP.
        QTest::newRow("qualifying form")
            << "gpname,rider,pos,bike,timegap,dnf"
            << "season = '2015' and circuit like '%Le_Mans%' and session in ('QP', 'Q2') order by cast(pos as unsigned)"
            << "rider" << QStringList{"Pole SITTER", "Front ROW"};
        // The season is a bare number here while the column holds text, so the comparison has to
        // work across the two types.
        QTest::newRow("track info qualifying, season unquoted")
            << "`timeGap`, `rider`"
            << "season = 2014 and circuit like '%Le_Mans%' and pos in (1,2,3) and session in ('QP', 'Q2') order by pos asc"
            << "rider" << QStringList{"Old POLE"};
        // Padding with zeros to ten characters makes text order follow number order: 0000000002
        // comes before 0000000010. The word crash becomes 00000crash and sorts after the digits,
        // so the first three rows are the podium.
        QTest::newRow("track info race, LPAD order and limit")
            << "`timeGap`, `rider`"
            << "season = 2015 and circuit like '%Le_Mans%' and session = 'RAC' order by LPAD(pos,10,'0') limit 3"
            << "rider" << QStringList{"One FIRST", "Two SECOND", "Three THIRD"};
        QTest::newRow("lap table, season quoted") << "`time`, `rider`, `lap`" << "circuit like '%Le_Mans%' and season = '2015'"
                                                  << "lap" << QStringList{"12"};
        // The fixture has no Q or Q1 row for Le Mans, so only the QP row of 2014 answers, with its
        // 19 degrees.
        QTest::newRow("weather of a session kind") << "*" << "circuit like '%Le_Mans%' and session in ('Q','Q1', 'QP')"
                                                   << "airTemp" << QStringList{"19"};
        // Two quotes inside a literal stand for one, so this pattern looks for d'Ouest and does
        // not end after the d.
        QTest::newRow("key with a doubled quote") << "rider" << "circuit like '%d''Ouest%'" << "rider"
                                                  << QStringList{"Quote WINNER"};
        QTest::newRow("like ignores case") << "rider" << "circuit like '%CATALUNYA%'" << "rider"
                                           << QStringList{"Cat WINNER", "Future WINNER"};
        // MySQL reads text without leading digits as 0. The condition relies on that to find the
        // rider who was not classified.
        QTest::newRow("crash casts to 0") << "rider" << "cast(pos as unsigned) = 0" << "rider" << QStringList{"Out FALLEN"};
        // Against a number the text column is compared by its numeric value, so pos < 2 finds the
        // stored 1.
        QTest::newRow("text against a number reads the number") << "rider" << "season = 2014 and pos < 2" << "rider"
                                                                << QStringList{"Old POLE", "Old WINNER"};
        // The fill text is used from its start until the length is reached: the place 2 padded to
        // three characters with ab gives ab2. Two riders hold a second place.
        QTest::newRow("LPAD pads as MySQL") << "rider" << "LPAD(pos, 3, 'ab') = 'ab2'" << "rider"
                                            << QStringList{"Two SECOND", "Front ROW"};
        // Text longer than the requested length is cut from the right, so Ten TENTH becomes Ten.
        QTest::newRow("LPAD cuts as MySQL") << "rider" << "LPAD(rider, 3, '0') = 'Ten'" << "rider" << QStringList{"Ten TENTH"};
        // The not covers the whole parenthesis, which leaves the sessions that are neither race
        // nor Q2: at Le Mans that is the QP row of 2014.
        QTest::newRow("not, or, parentheses")
            << "rider" << "not (session = 'RAC' or session = 'Q2') and circuit like 'Le%'" << "rider"
            << QStringList{"Old POLE"};
        // Le Mans and Circuit d'Ouest both contain an e, so only Catalunya is left, and not in
        // takes its 2016 row away.
        QTest::newRow("not like, not in, <>")
            << "rider" << "circuit not like '%e%' and season not in ('2016') and rider <> 'x'" << "rider"
            << QStringList{"Cat WINNER"};
        // A condition may consist of an order and a limit without any comparison before them.
        QTest::newRow("order by alone, descending") << "rider" << "order by rider desc limit 2" << "rider"
                                                    << QStringList{"Two SECOND", "Three THIRD"};
    }

    void datasetForms()
    {
        QFETCH(QString, r);
        QFETCH(QString, c);
        QFETCH(QString, member);
        QFETCH(QStringList, values);
        // The table is not a column of the data: it follows from r, since the lap form and the
        // star are used with one table each and the other rows ask for session results.
        const QString table = r == QLatin1String("`time`, `rider`, `lap`") ? QStringLiteral("`MGP_fastestLap`")
                              : r == QLatin1String("*")                   ? QStringLiteral("`MGP_weatherHistory`")
                                                                          : QStringLiteral("`MGP_sessionResults`");
        const Response response = ask(r, table, c == QLatin1String("<none>") ? std::nullopt : std::optional(c));
        QCOMPARE(response.status, 200);
        QVERIFY(response.contentType.startsWith("application/json"));
        QCOMPARE(column(response, member), values);
    }

    // Within the bounds, size and nesting do not stop a condition from running.
    void largeConditionsRun_data()
    {
        QTest::addColumn<QString>("c");
        // Joined, the 120 terms are under 3 KB, so the length bound is not what this row tests.
        // Repeating one true term keeps the answer at a single rider, whether joined by or or by
        // and.
        QStringList terms(120, QStringLiteral("rider = 'One FIRST'"));
        QTest::newRow("120 terms joined by or") << terms.join(" or ");
        QTest::newRow("120 terms joined by and") << terms.join(" and ");
        // Eight levels is the deepest nesting that is accepted; the refused requests further down
        // include the same text with nine.
        QTest::newRow("nested as deep as allowed") << nestedCondition(8);
        // An even number of nots cancels out, so the answer is the same as for the bare
        // comparison.
        QTest::newRow("nots as deep as allowed") << QString("not ").repeated(8) + "rider = 'One FIRST'";
    }
    void largeConditionsRun()
    {
        QFETCH(QString, c);
        const Response response = ask("rider", "MGP_sessionResults", c);
        QCOMPARE(response.status, 200);
        QCOMPARE(column(response, "rider"), QStringList{"One FIRST"});
    }

    void membersAreNamedAsRequested()
    {
        // The member takes its spelling from the request, timeGap here, although other forms write
        // the same column as timegap.
        const Response timeGap = ask("`timeGap`, `rider`", "`MGP_sessionResults`", "rider = 'One FIRST'");
        QCOMPARE(QJsonDocument::fromJson(timeGap.body).array().first().toObject().keys(),
                 (QStringList{"rider", "timeGap"}));
        // A star returns eight members and leaves out _shown, the column the service uses itself
        // to hide rows. QJsonObject lists its keys in alphabetical order.
        const Response all = ask("*", "MGP_weatherHistory", "session = 'RAC'");
        QCOMPARE(QJsonDocument::fromJson(all.body).array().first().toObject().keys(),
                 (QStringList{"airTemp", "circuit", "conditions", "generated", "groundTemp", "humidity", "season", "session"}));
        // No match is an ordinary answer with an empty array, unlike a refusal, which is an
        // object.
        QCOMPARE(ask("rider", "`MGP_sessionResults`", "rider = 'nobody'").body, QByteArray("[]"));
    }

    void currentSeasonShowsOnceRaced()
    {
        // One minute before the moment from which the fixture's 2016 row may be seen.
        const QDateTime before(QDate(2016, 6, 5), QTime(13, 59), Qt::UTC);
        QCOMPARE(column(ask("rider", "MGP_sessionResults", "season = 2016", before), "rider"), QStringList());
        // The season itself has to stay out of the list too, or the app would offer a season in
        // which it then finds no rows.
        QCOMPARE(column(ask("distinct season", "MGP_sessionResults", "circuit like '%Cat%'", before), "season"),
                 QStringList{"2015"});
        // Sixty seconds later it is exactly 14:00, so a row is visible from its moment on and not
        // only after it.
        QCOMPARE(column(ask("rider", "MGP_sessionResults", "season = 2016", before.addSecs(60)), "rider"),
                 QStringList{"Future WINNER"});
    }

    // Whatever the text, it is refused with a JSON object, and the tables stay as they were.
    void hostileRequestsAreRefused_data()
    {
        // The rows are refused for what they contain and not for what they would do, so statements
        // that could never run are listed beside ones that could.
        QTest::addColumn<QString>("r");
        QTest::addColumn<QString>("tb");
        QTest::addColumn<QString>("c");
        const QString tb = QStringLiteral("`MGP_sessionResults`");
        // Table and column are valid in the rows made with this helper, which leaves the condition
        // as the only reason for a refusal.
        const auto row = [&](const char *name, const QString &c) { QTest::newRow(name) << "rider" << tb << c; };
        row("stacked statement", "season = '2015'; DROP TABLE MGP_sessionResults");
        row("stacked after a quote", "rider = 'x'; DELETE FROM MGP_sessionResults; --'");
        row("union select", "season = '2015' union select name from sqlite_master");
        row("union in a subquery", "season in (select season from MGP_sessionResults)");
        row("line comment", "season = '2015' -- and 1");
        row("block comment", "season = '2015' /* hidden */");
        row("hash comment", "season = '2015' # rest");
        row("unknown function", "sleep(5) = 0");
        row("unknown function in order", "season = '2015' order by random()");
        // Column names are checked against those of the table, so an unknown name is refused here
        // and does not reach the database.
        row("unknown column", "password = 'x'");
        // This column does exist in the table, but it is not among the names a request may use.
        row("hidden column", "_shown = ''");
        row("rowid", "rowid = 1");
        row("unbalanced quote", "rider = 'One");
        // The service receives One\' here. As in MySQL the backslash takes the quote into the
        // literal, so the literal has no end.
        row("quote closed by backslash", "rider = 'One\\'");
        row("unbalanced backtick", "`rider = 'x'");
        row("double-quoted text", "rider = \"One FIRST\"");
        row("parenthesis left open", "(season = '2015'");
        row("parenthesis too many", "season = '2015')");
        row("operator alone", "season =");
        // A number alone is no comparison, although SQL itself would accept it as a condition that
        // is always true.
        row("bare value", "1");
        row("or with a bare value", "season = '2015' or 1");
        row("like on a column", "circuit like circuit");
        row("in without literals", "season in (season)");
        // SQL would take the 1 as the first selected column; here an order needs a named column or
        // one of the known functions.
        row("order by a position", "order by 1");
        row("two orders", "order by rider order by pos");
        row("negative limit", "limit -1");
        row("limit with offset", "limit 1, 2");
        row("cast to another type", "cast(pos as char) = '1'");
        row("LPAD too long", "LPAD(pos, 100000, '0') = '1'");
        // Forty levels are far past the limit of eight, even though the parentheses hold only one
        // simple comparison.
        row("nested too deeply", QString(40, QLatin1Char('(')) + "season = '2015'" + QString(40, QLatin1Char(')')));
        // One level more than the nesting that largeConditionsRun expects to work, so the two rows
        // together fix the limit. The same goes for the nine nots below.
        row("and and or nested past the limit", nestedCondition(9));
        row("nots past the limit", QString("not ").repeated(9) + "rider = 'One FIRST'");
        row("LPAD without commas", "LPAD(pos 3 '0') = '001'");
        // The text around the 4100 letters adds ten more characters, which makes 4110 bytes, over
        // the bound of 4 KB.
        row("longer than 4 KB", "rider = '" + QString(4100, QLatin1Char('a')) + "'");
        // Two blanks, because the test function takes a completely empty text to mean that no
        // condition is sent.
        row("empty condition", "  ");
        row("exotic character", "season = '2015' && 1");
        // From here on the table or the columns are wrong and no condition is sent, so that the
        // refusal cannot come from the condition.
        QTest::newRow("unknown table") << "rider" << "`sqlite_master`" << "";
        QTest::newRow("table with a statement") << "rider" << "`MGP_sessionResults`; DROP TABLE x" << "";
        QTest::newRow("subquery in r") << "rider, (select 1)" << tb << "";
        QTest::newRow("unknown column in r") << "rider, password" << tb << "";
        QTest::newRow("distinct of two") << "distinct rider, pos" << tb << "";
        QTest::newRow("function in r") << "count(*)" << tb << "";
        QTest::newRow("empty r") << "" << tb << "";
    }

    void hostileRequestsAreRefused()
    {
        QFETCH(QString, r);
        QFETCH(QString, tb);
        QFETCH(QString, c);
        // Counted anew for each row of the data, just before the request.
        const QHash<QString, qint64> before = m_service.rowCounts();
        const Response response = ask(r, tb, c.isEmpty() ? std::nullopt : std::optional(c));
        QCOMPARE(response.status, 400);
        QVERIFY(response.contentType.startsWith("application/json"));
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        // A refusal is an object with an error text, while a successful answer is an array, so a
        // client can tell them apart by form as well as by status.
        QVERIFY(document.isObject());
        QVERIFY(!document.object().value("error").toString().isEmpty());
        QCOMPARE(m_service.rowCounts(), before);
        // The count before the request is compared with the fixture too, so a change made by an
        // earlier row of this data would also show.
        QCOMPARE(before.value("MGP_sessionResults"), qint64(fixture().value("MGP_sessionResults").size()));
    }

    void refusalQuotesTheTokenAsWritten()
    {
        // A token that looks like a placeholder must not take the position into the message.
        const Response response = ask("rider", "MGP_sessionResults", QStringLiteral("season = '2015' '%2'"));
        QCOMPARE(response.status, 400);
        // The error text quotes the second literal, whose content looks like a place for
        // QString::arg(). If the message were filled in several passes, that place would be
        // replaced by the position, and the %2 would be gone.
        const QString error = QJsonDocument::fromJson(response.body).object().value("error").toString();
        QVERIFY2(error.contains(QStringLiteral("%2")), qPrintable(error));
    }

    void otherQueryMistakesAreRefused()
    {
        QCOMPARE(m_service.answer("id=x&r=rider&tb=MGP_sessionResults", afterEverything).status, 400); // no t
        // The condition is given twice. The service refuses this instead of picking one of the
        // two.
        QCOMPARE(m_service.answer("t=scrapers&r=rider&tb=MGP_sessionResults&c=1%3D1&c=2", afterEverything).status, 400);
    }

    void literalsStayLiterals()
    {
        // What would break out of a pasted condition is matched as plain text.
        QCOMPARE(column(ask("rider", "MGP_sessionResults", "rider = 'x'' or ''1''=''1'"), "rider"), QStringList());
        // After the C++ escapes the service receives '%\\%' with two backslashes. No rider's name
        // in the fixture matches it, and the answer is an empty list and not an error.
        QCOMPARE(column(ask("rider", "MGP_sessionResults", "rider like '%\\\\%'"), "rider"), QStringList());
        // An underscore after a backslash stands only for itself. The stored name has a blank
        // there, so nothing matches, while the plain underscore of the next line matches the
        // blank.
        QCOMPARE(column(ask("rider", "MGP_sessionResults", "rider like 'One\\_FIRST'"), "rider"), QStringList());
        QCOMPARE(column(ask("rider", "MGP_sessionResults", "rider like 'One_FIRST'"), "rider"), QStringList{"One FIRST"});
    }

    void conditionLengthBound()
    {
        // The comparison is 19 characters long, so the blanks bring the text to exactly the bound
        // without changing its meaning.
        const QString padded = "rider = 'One FIRST'" + QString(maxConditionBytes - 19, QLatin1Char(' '));
        QCOMPARE(padded.toUtf8().size(), maxConditionBytes);
        QCOMPARE(ask("rider", "MGP_sessionResults", padded).status, 200);
        // The bound itself is allowed and one byte more is not. Blanks at the end count, so the
        // length is that of the text as sent.
        QCOMPARE(ask("rider", "MGP_sessionResults", padded + ' ').status, 400);
    }

    void answersStopAt2000Rows()
    {
        TableRows many;
        // Fifty rows more than an answer may hold, so that a missing bound would show in the
        // count.
        for (int i = 0; i < maxAnswerRows + 50; ++i)
            many["MGP_sessionResults"].append(sessionRow("2015", "Big", "RAC", QString::number(i), "R"));
        ResultsService big;
        QString error;
        QVERIFY(big.open(&error) && big.storeRows(many, &error));
        QCOMPARE(QJsonDocument::fromJson(big.answer(query("pos", "MGP_sessionResults", std::nullopt), afterEverything).body)
                     .array().size(),
                 maxAnswerRows);
        // A limit in the condition can lower the number of rows but not raise it above the
        // service's own maximum.
        QCOMPARE(QJsonDocument::fromJson(big.answer(query("pos", "MGP_sessionResults", "limit 5000"), afterEverything).body)
                     .array().size(),
                 maxAnswerRows);
    }

    // A condition within the grammar that asks for seconds of work is stopped at the budget.
    void costlyStatementsStopAtTheBudget()
    {
        // All 3000 rows have the same rider, so no sort term ever decides between two rows and the
        // sort has to go through the whole list of terms.
        TableRows many;
        for (int i = 0; i < 3000; ++i)
            many["Moto3_sessionResults"].append(sessionRow("2015", "Big", "RAC", QString::number(i), "R"));
        ResultsService big;
        QString error;
        QVERIFY(big.open(&error) && big.storeRows(many, &error));
        // Each term is 20 characters, so 175 of them with their separators make 3857, just within
        // the length bound. For each row they ask for 175 texts of 1000 characters, about 525 MB
        // over the table.
        const QString order = "order by " + QStringList(175, "lpad(rider,1000,'x')").join(", ");
        QVERIFY(order.size() < maxConditionBytes);
        QElapsedTimer clock;
        clock.start();
        const Response response = big.answer(query("rider", "Moto3_sessionResults", order), afterEverything);
        const qint64 tookMs = clock.elapsed();
        qInfo("a costly condition answered after %lld ms", tookMs);
        // The condition is valid, so the answer is 503 and not the 400 of a malformed one.
        QCOMPARE(response.status, 503);
        QVERIFY(QJsonDocument::fromJson(response.body).object().value("error").toString().contains("longer than"));
        // Stopping takes a moment after the budget has run out, and a busy machine adds to it, so
        // up to three times the budget passes.
        QVERIFY2(tookMs < 3 * statementBudgetMs, qPrintable(QString::number(tookMs)));
        // The next request runs as ever.
        QCOMPARE(big.answer(query("rider", "Moto3_sessionResults", "limit 3"), afterEverything).status, 200);
    }

    // The generated set over the bundled season: every weekend is found by its shortname and by
    // its underscore form, with the sessions of its era, the same on every start.
    void generatedSetCoversTheSeason()
    {
        const QByteArray xml = sourceFile("dataserver/data/MotoGP/raceData_2015.xml");
        const QList<SeasonWeekend> season = seasonWeekends(xml);
        // A file that could not be read would fail here, before the loops below run over nothing.
        QCOMPARE(season.size(), 18);
        const QList<CircuitName> names = readCircuitNames(sourceFile("dataserver/data/results/circuits.txt"));
        // The season is served in its own year: a shift of 0 years, with 2015 as the current
        // season.
        const ServedSeasons served{0, 2015, season};
        const QList<ResultWeekend> weekends = generatedWeekends(season, names, firstGeneratedSeason, 2015);
        const TableRows rows = deriveRows(weekends, season, served);
        // The same on every start (checked on two seasons, the rules are the same for all).
        QCOMPARE(deriveRows(generatedWeekends(season, names, 2014, 2015), season, served),
                 deriveRows(generatedWeekends(season, names, 2014, 2015), season, served));
        ResultsService service;
        QString error;
        QVERIFY(service.open(&error) && service.storeRows(rows, &error));
        // Takes the place of the member function of the same name within this test, so that the
        // requests go to the local service and not to the fixture's.
        const auto ask = [&](const QString &r, const QString &tb, const QString &c) {
            return service.answer(query(r, tb, c), afterEverything);
        };
        for (const SeasonWeekend &gp : season) {
            // The app may send a circuit's name with blanks or with underscores; both have to lead
            // to the same rows.
            for (const QString &key : {gp.shortname, QString(gp.shortname).replace(' ', '_')}) {
                const QString like = "circuit like '%" + key + "%'";
                // Exactly one circuit has to match. A name contained in another circuit's name
                // would give two and mix their results.
                QCOMPARE(column(ask("distinct circuit", "MGP_sessionResults", like), "circuit").size(), 1);
                // Eleven is the number of seasons from the first generated one to 2015, both
                // included.
                QCOMPARE(column(ask("distinct season", "Moto3_sessionResults", like), "season").size(), 11);
                // In 2012 qualifying was a single session, QP. The Moto2 check for 2013 below
                // expects Q2 and Q1 in its place. The race comes first because the rows are stored
                // in that order.
                QCOMPARE(column(ask("distinct session", "MGP_sessionResults", like + " and season = '2012'"), "session"),
                         (QStringList{"RAC", "FP1", "FP2", "FP3", "FP4", "QP"}));
                QCOMPARE(column(ask("distinct session", "Moto2_sessionResults", like + " and season = '2013'"), "session"),
                         (QStringList{"RAC", "FP1", "FP2", "FP3", "FP4", "Q2", "Q1"}));
                // A season has one fastest lap, one best lap and one record for each circuit, so
                // the app can read the first row without choosing.
                for (const char *table : {"MGP_fastestLap", "MGP_bestLaps", "MGP_circuitRecord"})
                    QCOMPARE(column(ask("rider", table, like + " and season = '2015'"), "rider").size(), 1);
            }
        }
        // Race weather and the generated sessions' weather are plain numbers.
        const Response weather = ask("*", "MGP_weatherHistory", "season = '2010'");
        // Eighteen weekends with six sessions each: the race, four practices and one qualifying.
        QCOMPARE(QJsonDocument::fromJson(weather.body).array().size(), 18 * 6);
        for (const QString member : {"airTemp", "groundTemp", "humidity"}) {
            for (const QString &value : column(weather, member)) {
                bool ok = false;
                QVERIFY2(value.toDouble(&ok) >= -30 && ok && value.toDouble() <= 100, qPrintable(member + value));
            }
        }
        // Riders not classified come after the classified ones.
        const QStringList dnf = column(ask("dnf", "MGP_sessionResults",
                                           "session = 'RAC' and season = '2011' and circuit like '%Jerez%' order by cast(pos as unsigned)"),
                                       "dnf");
        // Both kinds have to occur, since indexOf() gives -1 for a missing one and the comparison
        // below would then say nothing.
        QVERIFY(dnf.contains("true") && dnf.contains("false"));
        // The first rider not classified comes after the last classified one, so the two groups do
        // not overlap.
        QVERIFY(dnf.indexOf("true") > dnf.lastIndexOf("false"));
        // The season file's lap record stands where the file has one.
        const QStringList record = column(ask("time", "MGP_circuitRecord", "circuit like '%Losail%' and season = '2015'"), "time");
        // Losail is the first weekend of the season, and its record has to be the text from the
        // file, not a generated time.
        QCOMPARE(record, QStringList{season.first().recordTime});
    }

    // Seasons move with the season file; the current one shows each race once it is run.
    void seasonsFollowTheShift()
    {
        const QByteArray xml = sourceFile("dataserver/data/MotoGP/raceData_2015.xml");
        // 364 days are 52 whole weeks, so races keep their weekday. Eleven times that is 4004 days
        // and moves the first race from 29 March 2015 to 15 March 2026.
        const int days = 11 * 364;
        const QByteArray shifted = shiftSeasonDates(xml, days);
        const QList<SeasonWeekend> season = seasonWeekends(xml), moved = seasonWeekends(shifted);
        // The year is read from the moved dates and not worked out from the number of days, since
        // 11 times 364 days is about two weeks short of 11 years.
        const int current = moved.first().raceDay.year();
        const ServedSeasons served{current - 2015, current, moved};
        // The weekends are generated for 2014 and 2015, the years of the file as it is. Deriving
        // the rows then moves them by the difference, so they are served as the year before the
        // current one and the current one.
        const TableRows rows = deriveRows(generatedWeekends(season, {}, 2014, 2015), season, served);
        ResultsService service;
        QString error;
        QVERIFY(service.open(&error) && service.storeRows(rows, &error));
        const QDateTime firstRace = moved.first().raceStartUtc;
        const QString seasons = QStringLiteral("distinct season");
        // At the very start of the race its results must not show yet, so only the season before
        // is listed.
        QCOMPARE(column(service.answer(query(seasons, "MGP_sessionResults", "circuit like '%Losail%'"), firstRace), "season"),
                 QStringList{QString::number(current - 1)});
        // Three hours after the start the race counts as run, and the current season appears for
        // this circuit.
        QCOMPARE(column(service.answer(query(seasons, "MGP_sessionResults", "circuit like '%Losail%'"), firstRace.addSecs(3 * 3600)),
                        "season"),
                 (QStringList{QString::number(current - 1), QString::number(current)}));
        // Valencia has not been raced at this moment, so its weather of the current season stays
        // hidden. Each race is released on its own, not the season as a whole.
        QCOMPARE(column(service.answer(query(seasons, "MGP_weatherHistory", "circuit like '%Valencia%'"), firstRace.addSecs(3 * 3600)),
                        "season"),
                 QStringList{QString::number(current - 1)});
    }

    // The championship: points of the races run, the scale where a line has none, ties broken
    // by the better finishes, everyone entered before the first race.
    void championshipTable()
    {
        // Empty points mean that the scale for the place applies. The last flag is for a rider not
        // classified and is false for most lines.
        const auto line = [](const char *rider, int place, const char *points, bool raced, bool dnf = false) {
            return ChampionshipLine{QString::fromLatin1(rider), place, dnf, QString::fromLatin1(points), raced};
        };
        // A has 25 + 20 + 0 = 45 and B has 20 + 25 = 45. C has 16 from the scale and 12.5 as
        // given, 28.5 in all. D was fourth but not classified, and his win is in a race not yet
        // run, so he stays at 0.
        const QList<ChampionshipLine> lines{
            line("A", 1, "", true),   line("B", 2, "", true),  line("C", 3, "", true), line("D", 4, "", true, true),
            line("B", 1, "", true),   line("A", 2, "", true),  line("C", 1, "12.5", true),
            line("D", 1, "", false),  line("A", 20, "0", true),
        };
        // The lines come in no order of riders; the table gathers them by name and has one line
        // for each of the four.
        const QList<StandingsLine> table = championship(lines);
        QCOMPARE(table.size(), 4);
        // A and B both have 45 points, a win and a second place: A's further finish decides.
        QCOMPARE(table[0].driver, QStringLiteral("A"));
        QCOMPARE(table[0].points, QStringLiteral("45"));
        QCOMPARE(table[1].driver, QStringLiteral("B"));
        QCOMPARE(table[2].driver, QStringLiteral("C"));
        // Half points have to survive the sum, while a whole number such as 45 is written without
        // a decimal.
        QCOMPARE(table[2].points, QStringLiteral("28.5"));
        QCOMPARE(table[3].driver, QStringLiteral("D"));
        QCOMPARE(table[3].points, QStringLiteral("0")); // not classified, and the race not run
        // A rider without points still has a line and a position.
        QCOMPARE(table[3].pos, 4);

        // Count-back: equal points, more wins first.
        const QList<StandingsLine> countBack =
            championship({line("X", 2, "20", true), line("X", 2, "20", true), line("Y", 1, "25", true),
                          line("Y", 4, "15", true)});
        // X has 20 + 20 and Y has 25 + 15, so both have 40. Y has a win and X only second places,
        // which puts Y in front although X is entered first.
        QCOMPARE(countBack[0].driver, QStringLiteral("Y"));
        QCOMPARE(countBack[1].points, QStringLiteral("40"));

        const QList<StandingsLine> before = championship({line("P", 1, "", false), line("Q", 2, "", false)});
        QCOMPARE(before.size(), 2);
        // The race is entered but not run, so even the first place brings nothing, and yet both
        // riders are listed.
        QCOMPARE(before[0].points, QStringLiteral("0"));
        QCOMPARE(before[1].driver, QStringLiteral("Q"));
    }

    // The race classifications of the shared sample data, when it is there.
    void importReadsTheClassifications()
    {
        // A skipped test is reported as such and does not count as a failure, so the suite also
        // runs where only the repository is present.
        if (!QDir(sharedResults()).exists())
            QSKIP("no race classification sample data beside the repository (../shared/data/results)");
        const QList<CircuitName> names = readCircuitNames(sourceFile("dataserver/data/results/circuits.txt"));
        QList<ResultWeekend> weekends;
        QString error;
        QVERIFY2(importWeekends(sharedResults(), names, 2015, &weekends, &error), qPrintable(error));
        QVERIFY(!weekends.isEmpty());
        // The list ends with the latest season that was asked for.
        QCOMPARE(weekends.last().season, 2015);
        const QList<SeasonWeekend> season = seasonWeekends(sourceFile("dataserver/data/MotoGP/raceData_2015.xml"));
        int weekends2015 = 0;
        for (const ResultWeekend &weekend : weekends) {
            QVERIFY2(weekend.raceDay.isValid(), qPrintable(weekend.circuit));
            QVERIFY(weekend.races.contains("MGP"));
            QVERIFY(weekend.season >= 2010 || !weekend.races.contains("Moto2")); // 250cc is skipped
            QVERIFY(weekend.season >= 2012 || !weekend.races.contains("Moto3")); // so is 125cc
            for (const QString &value : {weekend.weather.airTemp, weekend.weather.groundTemp, weekend.weather.humidity}) {
                // The first value of ok is overwritten by the conversion. An empty value is
                // allowed, because not every classification gives the weather, but anything else
                // has to be a plain number without its unit.
                bool ok = value.isEmpty();
                value.toDouble(&ok);
                QVERIFY2(ok || value.isEmpty(), qPrintable(value));
            }
            // A missing session gives an empty list here, which the next check turns into a
            // failure.
            const QList<RaceEntry> race = weekend.races.value("MGP").value("RAC");
            QVERIFY(!race.isEmpty());
            bool fallen = false;
            for (const RaceEntry &entry : race) {
                // Once a rider not classified has been seen, no classified one may follow. The
                // flag is updated after the check, so the first of them passes.
                QVERIFY2(!fallen || entry.dnf, "a classified rider after one not classified");
                fallen = fallen || entry.dnf;
            }
            if (weekend.season == 2015) {
                ++weekends2015;
                QVERIFY(weekend.races.contains("Moto2") && weekend.races.contains("Moto3"));
                // Each circuit of 2015 has to match a weekend of the season file, or the app's key
                // for that weekend would not find the imported results.
                QVERIFY2(std::any_of(season.cbegin(), season.cend(),
                                     [&](const SeasonWeekend &gp) { return circuitKeyMatches(weekend.circuit, gp.shortname); }),
                         qPrintable(weekend.circuit));
            }
        }
        // Counts the weekends of the current season that were really checked, so that a gap in the
        // import does not go unnoticed.
        QCOMPARE(weekends2015, 18);
    }

    // Race-day weather follows the circuit's climate for the month, in any season.
    void raceDayWeatherFitsTheClimate_data()
    {
        // The limits are degrees of air temperature. Valencia and Phillip Island each appear with
        // two months, because the warm one is July for the first and January for the second.
        QTest::addColumn<QString>("circuit");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("coolest");
        QTest::addColumn<int>("warmest");
        QTest::newRow("Valencia, November") << "Valencia" << 11 << 11 << 25;
        QTest::newRow("Valencia, July") << "Valencia" << 7 << 22 << 36;
        QTest::newRow("Phillip Island, October") << "Phillip Island" << 10 << 11 << 25;
        QTest::newRow("Phillip Island, January") << "Phillip Island" << 1 << 18 << 33;
        // The race there starts in the evening, so the range is that of the hour of the race and
        // not of the middle of the day.
        QTest::newRow("Losail at night, March") << "Losail" << 3 << 13 << 28;
        QTest::newRow("Sepang, October") << "Sepang" << 10 << 25 << 36;
        QTest::newRow("Assen, June") << "Assen" << 6 << 12 << 28;
        QTest::newRow("Americas, April") << "Americas" << 4 << 16 << 32;
    }

    void raceDayWeatherFitsTheClimate()
    {
        QFETCH(QString, circuit);
        QFETCH(int, month);
        QFETCH(int, coolest);
        QFETCH(int, warmest);
        const QList<SeasonWeekend> season = seasonWeekends(sourceFile("dataserver/data/MotoGP/raceData_2015.xml"));
        const auto gp = std::find_if(season.cbegin(), season.cend(), [&](const SeasonWeekend &w) { return w.shortname == circuit; });
        // The iterator is used below, so a circuit name that is not in the file has to stop the
        // test here.
        QVERIFY(gp != season.cend());
        // Fifty-one years are tried, so a single mild or extreme day does not decide whether the
        // rule holds.
        for (int year = 1990; year <= 2040; ++year) {
            const QDate mid(year, month, 15);
            // Gives the Sunday on or after the 15th: a Monday has day number 1 and moves by 6, a
            // Sunday has 7 and stays. The result is between the 15th and the 21st, so the month
            // does not change.
            const QDate sunday = mid.addDays(7 - mid.dayOfWeek());
            const RaceWeather weather = raceDayWeather(gp->place, sunday, gp->raceTime);
            const QString where = circuit + QLatin1Char(' ') + sunday.toString(Qt::ISODate) + QLatin1Char(' ')
                                  + weather.airTemp + QLatin1Char('/') + weather.groundTemp;
            // Text that is no number converts to 0, which is below every lower limit in the data
            // and so fails as well.
            const int air = weather.airTemp.toInt(), ground = weather.groundTemp.toInt();
            QVERIFY2(air >= coolest && air <= warmest, qPrintable(where));
            // The track is warmer than the air in every race, including the one at night, but by
            // no more than 16 degrees.
            QVERIFY2(ground > air && ground <= air + 16, qPrintable(where));
            QVERIFY(QStringList({"Dry", "Wet", "Wet-Dry"}).contains(weather.conditions));
            QVERIFY(weather.humidity.toInt() > 0 && weather.humidity.toInt() < 100);
        }
    }

    // Wet races come where the climate has rain, seldom where it has little.
    void wetRacesFollowTheRain()
    {
        const QList<SeasonWeekend> season = seasonWeekends(sourceFile("dataserver/data/MotoGP/raceData_2015.xml"));
        QHash<QString, int> wet;
        for (const SeasonWeekend &gp : season) {
            // The count runs over 51 seasons, so the limits below are low: at least 3 wet races at
            // Assen and 5 at Sepang.
            for (int year = 1990; year <= 2040; ++year) {
                // The number of years is negative for the seasons before 2015. Keeping the weekday
                // puts the race on the same day of the week in each of them.
                const QDate day = sameWeekdayYearsLater(gp.raceDay, year - gp.raceDay.year());
                // The comparison adds 1 or 0, and a circuit seen for the first time starts from 0.
                // A race that began wet and dried counts as wet too.
                wet[gp.shortname] += raceDayWeather(gp.place, day, gp.raceTime).conditions != QLatin1String("Dry");
            }
        }
        QVERIFY2(wet.value("Assen") >= 3, qPrintable(QString::number(wet.value("Assen"))));
        QVERIFY2(wet.value("Sepang") >= 5, qPrintable(QString::number(wet.value("Sepang"))));
        // Compared with Assen and not with a fixed number, since the rule is about the difference
        // between the climates.
        QVERIFY2(wet.value("Losail") < wet.value("Assen"), qPrintable(QString::number(wet.value("Losail"))));
    }

    // With a season file moved to another year: the weather of this season's races is the
    // weather the forecasts give for that hour, and every best lap is dated within its weekend.
    void servedWeekendsDateTheirLaps()
    {
        const QByteArray xml = sourceFile("dataserver/data/MotoGP/raceData_2015.xml");
        // 580 whole weeks, so the weekdays stay. The first race moves from 29 March 2015 to 10 May
        // 2026, which is a different time of year and so another climate than in the file.
        const QByteArray shifted = shiftSeasonDates(xml, 7 * 580);
        const QList<SeasonWeekend> season = seasonWeekends(xml), moved = seasonWeekends(shifted);
        const int current = moved.first().raceDay.year();
        const ServedSeasons served{current - 2015, current, moved};
        // Four seasons are generated, 2012 to 2015, and served as the current one and the three
        // before it.
        const TableRows rows = deriveRows(generatedWeekends(season, {}, 2012, 2015), season, served);
        const auto servedWeekend = [&](const QString &circuit) {
            // The rows name the circuit and the season file has a shortname, so the two are
            // matched by the same rule that is used for the app's keys.
            return std::find_if(moved.cbegin(), moved.cend(),
                                [&](const SeasonWeekend &w) { return circuitKeyMatches(circuit, w.shortname); });
        };
        int checked = 0;
        for (const QStringList &row : rows.value("MGP_bestLaps")) {
            const int rowSeason = row.at(1).toInt();
            const QDate date = QDate::fromString(row.at(4), Qt::ISODate);
            const auto gp = servedWeekend(row.at(0));
            // The iterator is used in the checks that follow, so a circuit without a weekend has
            // to fail first.
            QVERIFY(gp != moved.cend());
            QCOMPARE(date.year(), rowSeason);
            // Weekdays are compared because the weekend is that of the current season, while the
            // row can be from an earlier one. The lap falls between its first and last day of the
            // week.
            QVERIFY2(date.dayOfWeek() >= gp->firstDay.dayOfWeek() && date.dayOfWeek() <= gp->lastDay.dayOfWeek(),
                     qPrintable(row.join(' ')));
            // Keeping the weekday moves the date by some days from year to year, and the lap can
            // be set on a day before the race. Eight days cover both.
            QVERIFY2(std::abs(date.dayOfYear() - gp->raceDay.dayOfYear()) <= 8, qPrintable(row.join(' ')));
            if (rowSeason == current)
                QVERIFY2(date >= gp->firstDay && date <= gp->lastDay, qPrintable(row.join(' ')));
            ++checked;
        }
        // Four seasons of 18 weekends. Without this count the loop would also pass with an empty
        // table.
        QCOMPARE(checked, 4 * 18);
        for (const QStringList &row : rows.value("MGP_weatherHistory")) {
            // Only this season's races have a forecast to compare with, so earlier seasons and
            // other sessions are left out.
            if (row.at(1).toInt() != current || row.at(2) != QLatin1String("RAC"))
                continue;
            const auto gp = servedWeekend(row.at(0));
            const Site site{forecastSeed(gp->place.yrnourl, 0), gp->place.latitudeDeg, gp->place.longitudeDeg,
                            gp->place.offsetMinutes};
            // Column 5 is the air temperature. It has to be the forecast's value for the hour in
            // which the race starts, rounded to a whole degree.
            QCOMPARE(row.at(5), QString::number(qRound(hourWeather(site, gp->raceDay, gp->raceTime.hour()).temperatureC)));
        }
    }

    // Before the first race of a season the table says nothing of the races to come: everyone
    // at 0, tied, in the order of the season before and then by name.
    void standingsBeforeTheFirstRace()
    {
        const QList<SeasonWeekend> season = seasonWeekends(sourceFile("dataserver/data/MotoGP/raceData_2015.xml"));
        const ServedSeasons served{0, 2015, season};
        ResultsService service;
        QString error;
        QVERIFY(service.open(&error)
                && service.storeRows(deriveRows(generatedWeekends(season, {}, 2014, 2015), season, served), &error));
        // An hour before the first race: the season before is complete and the new one has no
        // results that may be seen.
        const QDateTime beforeFirst = season.first().raceStartUtc.addSecs(-3600);
        const auto table = [&](int year, const QDateTime &now) {
            return QJsonDocument::fromJson(service.standings("Moto2", year, now).body).array();
        };
        QStringList previous;
        // The order of this list is the final order of the season before, which the new table is
        // expected to take over.
        for (const QJsonValue &line : table(2014, beforeFirst))
            previous.append(line.toObject().value("driver").toString());
        const QJsonArray before = table(2015, beforeFirst);
        QCOMPARE(before.size(), 26);
        // The new table is split into riders who were in the season before and those who were not,
        // each in the order in which they appear.
        QStringList order, known, newcomers;
        for (const QJsonValue &value : before) {
            const QJsonObject line = value.toObject();
            QCOMPARE(line.value("points").toString(), QStringLiteral("0"));
            // With nobody ahead of anyone, all share the first position instead of being numbered
            // 1 to 26.
            QCOMPARE(line.value("pos").toString(), QStringLiteral("1"));
            order.append(line.value("driver").toString());
            (previous.contains(order.last()) ? known : newcomers).append(order.last());
        }
        QVERIFY(!known.isEmpty() && !newcomers.isEmpty());
        // Putting the two parts together gives the whole order again only if no newcomer stands
        // before a rider of the season before.
        QCOMPARE(order, known + newcomers);
        for (qsizetype i = 1; i < known.size(); ++i)
            QVERIFY(previous.indexOf(known.at(i - 1)) < previous.indexOf(known.at(i)));
        // The newcomers have no earlier position to go by, so their order has to be that of their
        // names.
        QStringList sorted = newcomers;
        sorted.sort();
        QCOMPARE(newcomers, sorted);
        // Once the first race is run the table is that race's.
        const QJsonArray after = table(2015, season.first().raceStartUtc.addSecs(3 * 3600));
        // One race has been run, so the leader has exactly the points of a win.
        QCOMPARE(after.first().toObject().value("points").toString(), QStringLiteral("25"));
        // The shared first position ends as soon as there are points to tell the riders apart.
        QCOMPARE(after.at(1).toObject().value("pos").toString(), QStringLiteral("2"));
    }

    // Imported races beside the rows made up around them: each row says which it is.
    void generatedRowsAreMarked()
    {
        QTemporaryDir dir;
        QFile csv(dir.filePath("races.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The smallest file that makes a race: two riders on one date. The date is in quotes
        // because it contains commas, and the weather values carry their units.
        csv.write(",Year,TRK,Track,Category,Session,Date,Track_Condition,Track_Temp,Air_Temp,Humidity,Position,Points,"
                  "Rider_Number,Rider_Name,Nationality,Team_Name,Bike,Avg_Speed,Time\n"
                  "0,2014,NED,DUTCH TT - Assen,MotoGP,RAC,\"June,28,2014\",Wet,19º,17º,80%,1,25.0,93,Ann EERST,NED,T,Bike,160,40'01.100\n"
                  "1,2014,NED,DUTCH TT - Assen,MotoGP,RAC,\"June,28,2014\",Wet,19º,17º,80%,2,20.0,4,Bea TWEEDE,NED,T,Bike,160,+1.200\n");
        // Closing writes the buffered text to disk, so that the import can read it.
        csv.close();
        const QList<CircuitName> names = readCircuitNames(sourceFile("dataserver/data/results/circuits.txt"));
        // The import drops the units, as the weather row checked further down shows: 80% becomes
        // 80, 17º becomes 17 and 19º becomes 19.
        QList<ResultWeekend> imported;
        QString error;
        QVERIFY2(importWeekends(dir.path(), names, 2015, &imported, &error), qPrintable(error));
        // Two lines of the same race make one weekend with two entries, not two weekends.
        QCOMPARE(imported.size(), 1);
        const QList<SeasonWeekend> season = seasonWeekends(sourceFile("dataserver/data/MotoGP/raceData_2015.xml"));
        const ServedSeasons served{0, 2015, season};
        // The file has only the race. The practice and qualifying rows are made up around it,
        // which gives both kinds of rows side by side.
        const TableRows rows = deriveRows(imported, season, served);
        // Collects the different marks found in a table, for one session or, with an empty
        // session, for all rows. A set with one value means that the rows agree and that there is
        // at least one.
        const auto marks = [&](const QString &table, const QString &session) {
            const TableSchema *schema = findSchema(table);
            // The positions are looked up by column name, because the tables have their columns in
            // different orders.
            const qsizetype sessionAt = schema->columns.indexOf("session"), markAt = schema->columns.indexOf("generated");
            QSet<QString> seen;
            for (const QStringList &row : rows.value(table)) {
                if (session.isEmpty() || row.at(sessionAt) == session)
                    seen.insert(row.at(markAt));
            }
            return seen;
        };
        QCOMPARE(marks("MGP_sessionResults", "RAC"), QSet<QString>{"false"});
        QCOMPARE(marks("MGP_sessionResults", "Q2"), QSet<QString>{"true"});
        QCOMPARE(marks("MGP_weatherHistory", "RAC"), QSet<QString>{"false"});
        QCOMPARE(marks("MGP_weatherHistory", "FP1"), QSet<QString>{"true"});
        // The file gives no lap times of this kind, so these tables are made up even for an
        // imported weekend.
        for (const char *table : {"MGP_fastestLap", "MGP_bestLaps"})
            QCOMPARE(marks(table, {}), QSet<QString>{"true"});
        // The imported race weather stands as imported; the best lap is on its weekend.
        QCOMPARE(rows.value("MGP_weatherHistory").first().mid(3, 4), (QStringList{"Wet", "80", "17", "19"}));
        // The race was on Saturday 28 June, so the lap is dated to the Friday before it and not to
        // a Sunday weekend's Saturday.
        QCOMPARE(QDate::fromString(rows.value("MGP_bestLaps").first().at(4), Qt::ISODate), QDate(2014, 6, 27));
        // A generated set is generated throughout, but for the lap records the season file gives.
        const TableRows made = deriveRows(generatedWeekends(season, names, 2015, 2015), season, served);
        for (auto it = made.cbegin(); it != made.cend(); ++it) {
            // Each table has its own position for the mark, so it is looked up once per table.
            const qsizetype markAt = findSchema(it.key())->columns.indexOf("generated");
            for (const QStringList &row : it.value()) {
                // A record counts as taken from the file only if both time and rider are those of
                // one weekend, so a generated record that shares only one of them is still marked
                // as generated.
                const bool fromFile = it.key() == QLatin1String("MGP_circuitRecord")
                                      && std::any_of(season.cbegin(), season.cend(), [&](const SeasonWeekend &gp) {
                                             return gp.recordTime == row.at(2) && gp.recordRider == row.at(3);
                                         });
                QCOMPARE(row.at(markAt), fromFile ? QStringLiteral("false") : QStringLiteral("true"));
            }
        }
    }
};

// Provides an application object without needing a display.
QTEST_GUILESS_MAIN(ResultsServiceTest)
#include "tst_results_service.moc"
