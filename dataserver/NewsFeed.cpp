/*
 * Builds a made-up racing news service without storing any story: an RSS feed, the pages its links
 * open and the addresses of its thumbnails. A feed request is parsed into a query, a full day of
 * stories is generated for its language, and these are sorted, trimmed and written as XML. Each
 * story is drawn from a random generator seeded with day, language and index, and its key holds
 * the same three values, so a page can be rebuilt from its link alone. The weekends and the base
 * address are the shared state, and the methods only read them. Draws are taken in sequence, so
 * adding, removing or reordering one changes the stories.
 */
#include "NewsFeed.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>

namespace dataserver {

namespace {

// Both the feed query and the article path are checked against this list, in lower case. A
// language added here also needs rows in storyTexts and pageTexts, otherwise its stories and pages
// fall back to English text.
const QStringList languages{"de", "en", "es", "fr", "it", "nl"};

// Plain pointers to string literals, so the table can be constexpr. story() tells riders apart by
// their address in the table, not by name.
struct Rider {
    const char *name;
    const char *team;
    const char *raceClass;
};

// Fictional riders and their teams.
constexpr std::array<Rider, 10> riders{{
    {"Luca Ferrante", "Team Azzurra Racing", "MotoGP"},
    {"Max Brandt", "Nordkapp Factory Team", "MotoGP"},
    {"Alex Renner", "Solano Corse", "MotoGP"},
    {"Pierre Lambert", "Solano Corse", "MotoGP"},
    {"Sam Whitfield", "Nordkapp Factory Team", "MotoGP"},
    {"Tomas Veyra", "Kestrel Moto2", "Moto2"},
    {"Daniel Okafor", "Orbita Racing", "Moto2"},
    {"Joao Silva", "Vela Junior Team", "Moto3"},
    {"Kaito Mori", "Vela Junior Team", "Moto3"},
    {"Nico Baptiste", "Orbita Racing", "Moto3"},
}};

// Fictional outlets; the feed writes a blog's name with " (blog)".
constexpr std::array<const char *, 8> outlets{{
    "Racing Daily", "Paddock Post", "Track Notes (blog)", "MotoWire", "Grid Gazette",
    "Two Wheels Weekly (blog)", "Corner Speed", "Slipstream News",
}};

// One story's wording for a language and kind. The two texts are treated differently: the headline
// is escaped when it is put into HTML, while the extract goes in as it stands, so a bare ampersand
// or angle bracket must not be written in an extract.
struct StoryText {
    const char *language;
    StoryKind kind;
    const char *headline; // plain text; %R rider, %S rival, %T team, %C class, %G grand prix, %K track
    const char *extract;  // HTML with character references, same placeholders
};

// Each of the six languages has a row for each of the seven kinds that story() can pick. The
// contract texts use neither %G nor %K, and story() relies on this when it turns a session story
// into a contract story without a weekend. The first row also serves as the fallback of
// storyText().
constexpr StoryText storyTexts[] = {
    // en
    {"en", StoryKind::Preview,
     "%G preview: can %R strike back at %K?",
     "%R arrives at %K chasing a first podium of the year. &quot;It&#39;s a track I love &amp; the bike feels right,&quot; the %T rider said on Thursday."},
    {"en", StoryKind::Practice,
     "%R fastest in practice at %K",
     "%R set the pace in Friday&#39;s practice at %K, ahead of %S. Track temperatures climbed through the afternoon &amp; most riders switched to the harder rear tyre."},
    {"en", StoryKind::Qualifying,
     "%R takes pole position at %K",
     "A last-lap effort gave %R pole for the %G. The %T rider edged %S by less than a tenth &#8211; his first pole of the season."},
    {"en", StoryKind::Race,
     "%R wins the %G",
     "%R won Sunday&#8217;s %G at %K after a duel with %S. &quot;We never gave up,&quot; said the %T team manager."},
    {"en", StoryKind::Contract,
     "%R signs two more years with %T",
     "%T confirmed on Tuesday that %R will stay with the team for two more seasons. The deal covers the %C class &amp; a test programme."},
    {"en", StoryKind::Team,
     "%T brings new fairing to %K",
     "%T will try a new aerodynamic fairing at %K. Engineers say the update helps &#8216;turn-in&#8217; stability in fast corners."},
    {"en", StoryKind::Fitness,
     "%R declared fit after crash",
     "%R has been declared fit to ride after Sunday&#39;s crash. Doctors cleared the %T rider following checks on his left wrist."},
    // de
    {"de", StoryKind::Preview,
     "Vorschau %G: Schlägt %R in %K zurück?",
     "%R reist mit gro&szlig;en Zielen nach %K. &quot;Die Strecke liegt mir &amp; das Motorrad passt,&quot; sagte der %T-Fahrer am Donnerstag."},
    {"de", StoryKind::Practice,
     "%R Schnellster im Training in %K",
     "%R gab im freien Training in %K das Tempo vor, vor %S. Die Streckentemperatur stieg am Nachmittag &amp; viele Fahrer wechselten auf den h&auml;rteren Hinterreifen."},
    {"de", StoryKind::Qualifying,
     "%R holt die Pole in %K",
     "Eine starke letzte Runde brachte %R die Pole f&uuml;r den %G. Der %T-Fahrer lag knapp vor %S &#8211; seine erste Pole der Saison."},
    {"de", StoryKind::Race,
     "%R gewinnt den %G",
     "%R gewann am Sonntag den %G in %K nach einem Duell mit %S. &quot;Wir haben nie aufgegeben,&quot; sagte der Teamchef von %T."},
    {"de", StoryKind::Contract,
     "%R verlängert bei %T um zwei Jahre",
     "%T best&auml;tigte am Dienstag, dass %R zwei weitere Saisons im Team bleibt. Der Vertrag umfasst die Klasse %C &amp; ein Testprogramm."},
    {"de", StoryKind::Team,
     "%T bringt neue Verkleidung nach %K",
     "%T testet in %K eine neue aerodynamische Verkleidung. Die Ingenieure versprechen mehr Stabilit&auml;t in schnellen Kurven."},
    {"de", StoryKind::Fitness,
     "%R nach Sturz fit gemeldet",
     "%R darf nach seinem Sturz am Sonntag wieder fahren. Die &Auml;rzte gaben dem %T-Fahrer nach Untersuchungen am linken Handgelenk gr&uuml;nes Licht."},
    // es
    {"es", StoryKind::Preview,
     "Previa del %G: ¿puede %R reaccionar en %K?",
     "%R llega a %K en busca de su primer podio del a&ntilde;o. &quot;Es un circuito que me encanta &amp; la moto va bien,&quot; dijo el piloto de %T el jueves."},
    {"es", StoryKind::Practice,
     "%R, el más rápido en los libres de %K",
     "%R marc&oacute; el ritmo en los entrenamientos libres de %K, por delante de %S. La pista se calent&oacute; por la tarde &amp; muchos pilotos eligieron el neum&aacute;tico duro."},
    {"es", StoryKind::Qualifying,
     "%R logra la pole en %K",
     "Una &uacute;ltima vuelta perfecta dio la pole del %G a %R. El piloto de %T super&oacute; a %S por menos de una d&eacute;cima &#8211; su primera pole del a&ntilde;o."},
    {"es", StoryKind::Race,
     "%R gana el %G",
     "%R gan&oacute; el %G en %K tras un duelo con %S. &quot;Nunca nos rendimos,&quot; dijo el jefe de equipo de %T."},
    {"es", StoryKind::Contract,
     "%R renueva dos años con %T",
     "%T confirm&oacute; el martes que %R seguir&aacute; en el equipo dos temporadas m&aacute;s. El acuerdo incluye la categor&iacute;a %C &amp; un programa de pruebas."},
    {"es", StoryKind::Team,
     "%T estrena carenado en %K",
     "%T probar&aacute; un nuevo carenado aerodin&aacute;mico en %K. Los ingenieros prometen m&aacute;s estabilidad en las curvas r&aacute;pidas."},
    {"es", StoryKind::Fitness,
     "%R, apto tras su caída",
     "%R ha sido declarado apto tras la ca&iacute;da del domingo. Los m&eacute;dicos dieron el visto bueno al piloto de %T tras revisar su mu&ntilde;eca izquierda."},
    // fr
    {"fr", StoryKind::Preview,
     "Avant-première du %G : %R peut-il réagir à %K ?",
     "%R arrive &agrave; %K en qu&ecirc;te d&#39;un premier podium. &laquo; J&#39;adore ce circuit &amp; la moto fonctionne bien &raquo;, a confi&eacute; le pilote %T jeudi."},
    {"fr", StoryKind::Practice,
     "%R le plus rapide aux essais à %K",
     "%R a domin&eacute; les essais libres &agrave; %K, devant %S. La piste s&#39;est r&eacute;chauff&eacute;e l&#39;apr&egrave;s-midi &amp; beaucoup de pilotes ont choisi le pneu dur."},
    {"fr", StoryKind::Qualifying,
     "%R s'empare de la pole à %K",
     "Un dernier tour parfait offre la pole du %G &agrave; %R. Le pilote %T devance %S de moins d&#39;un dixi&egrave;me &#8211; sa premi&egrave;re pole de la saison."},
    {"fr", StoryKind::Race,
     "%R remporte le %G",
     "%R a remport&eacute; le %G &agrave; %K apr&egrave;s un duel avec %S. &laquo; Nous n&#39;avons jamais l&acirc;ch&eacute; &raquo;, a d&eacute;clar&eacute; le chef d&#39;&eacute;quipe de %T."},
    {"fr", StoryKind::Contract,
     "%R prolonge de deux ans avec %T",
     "%T a confirm&eacute; mardi que %R restera deux saisons de plus. Le contrat couvre la cat&eacute;gorie %C &amp; un programme d&#39;essais."},
    {"fr", StoryKind::Team,
     "%T apporte un nouveau carénage à %K",
     "%T essaiera un nouveau car&eacute;nage a&eacute;rodynamique &agrave; %K. Les ing&eacute;nieurs promettent plus de stabilit&eacute; dans les courbes rapides."},
    {"fr", StoryKind::Fitness,
     "%R déclaré apte après sa chute",
     "%R a &eacute;t&eacute; d&eacute;clar&eacute; apte apr&egrave;s sa chute de dimanche. Les m&eacute;decins ont rassur&eacute; le pilote %T apr&egrave;s des examens au poignet gauche."},
    // it
    {"it", StoryKind::Preview,
     "Anteprima %G: %R può rifarsi a %K?",
     "%R arriva a %K a caccia del primo podio dell&#39;anno. &quot;&Egrave; una pista che amo &amp; la moto va bene,&quot; ha detto il pilota %T gioved&igrave;."},
    {"it", StoryKind::Practice,
     "%R il più veloce nelle libere a %K",
     "%R ha dettato il passo nelle prove libere di %K, davanti a %S. L&#39;asfalto si &egrave; scaldato nel pomeriggio &amp; molti piloti hanno scelto la gomma dura."},
    {"it", StoryKind::Qualifying,
     "%R conquista la pole a %K",
     "Un ultimo giro perfetto regala a %R la pole del %G. Il pilota %T precede %S di meno di un decimo &#8211; la sua prima pole della stagione."},
    {"it", StoryKind::Race,
     "%R vince il %G",
     "%R ha vinto il %G a %K dopo un duello con %S. &quot;Non abbiamo mai mollato,&quot; ha detto il team manager di %T."},
    {"it", StoryKind::Contract,
     "%R rinnova per due anni con %T",
     "%T ha confermato marted&igrave; che %R rester&agrave; in squadra per altre due stagioni. L&#39;accordo comprende la classe %C &amp; un programma di test."},
    {"it", StoryKind::Team,
     "%T porta una nuova carena a %K",
     "%T prover&agrave; una nuova carena aerodinamica a %K. Gli ingegneri promettono pi&ugrave; stabilit&agrave; nelle curve veloci."},
    {"it", StoryKind::Fitness,
     "%R dichiarato idoneo dopo la caduta",
     "%R &egrave; stato dichiarato idoneo dopo la caduta di domenica. I medici hanno dato il via libera al pilota %T dopo i controlli al polso sinistro."},
    // nl
    {"nl", StoryKind::Preview,
     "Voorbeschouwing %G: slaat %R terug op %K?",
     "%R komt naar %K op jacht naar een eerste podium. &quot;Het is een circuit waar ik van hou &amp; de motor voelt goed,&quot; zei de %T-coureur donderdag."},
    {"nl", StoryKind::Practice,
     "%R snelste in de training op %K",
     "%R was de snelste in de vrije training op %K, voor %S. De baan werd &#39;s middags warmer &amp; veel coureurs kozen de hardere achterband."},
    {"nl", StoryKind::Qualifying,
     "%R pakt pole position op %K",
     "Een laatste snelle ronde leverde %R de pole op voor de %G. De %T-coureur was %S minder dan een tiende voor &#8211; zijn eerste pole van het seizoen."},
    {"nl", StoryKind::Race,
     "%R wint de %G",
     "%R won zondag de %G op %K na een duel met %S. &quot;We hebben nooit opgegeven,&quot; zei de teammanager van %T."},
    {"nl", StoryKind::Contract,
     "%R tekent voor twee jaar bij %T",
     "%T bevestigde dinsdag dat %R nog twee seizoenen bij het team blijft. Het contract omvat de %C-klasse &amp; een testprogramma."},
    {"nl", StoryKind::Team,
     "%T brengt nieuwe kuip naar %K",
     "%T probeert op %K een nieuwe aerodynamische kuip. Volgens de technici geeft de update meer stabiliteit in snelle bochten."},
    {"nl", StoryKind::Fitness,
     "%R fit verklaard na val",
     "%R is na zijn val van zondag fit verklaard. De artsen gaven de %T-coureur groen licht na onderzoek aan zijn linkerpols."},
};

// Texts of the story pages. They are inserted without escaping, so they have to be HTML with
// character references already.
struct PageText {
    const char *language;
    const char *readMore;
    const char *back;
    const char *followUp; // the second page's text
};

// The position of the English row matters: pageText() returns index 1 when it finds no match.
constexpr std::array<PageText, 6> pageTexts{{
    {"de", "Weiterlesen", "Zur&uuml;ck zum Artikel", "Mehr aus dem Fahrerlager folgt nach der n&auml;chsten Sitzung."},
    {"en", "Read more", "Back to the story", "More from the paddock follows after the next session."},
    {"es", "Leer m&aacute;s", "Volver al art&iacute;culo", "M&aacute;s noticias del paddock tras la pr&oacute;xima sesi&oacute;n."},
    {"fr", "Lire la suite", "Retour &agrave; l&#39;article", "La suite depuis le paddock apr&egrave;s la prochaine s&eacute;ance."},
    {"it", "Continua a leggere", "Torna all&#39;articolo", "Altre notizie dal paddock dopo la prossima sessione."},
    {"nl", "Lees verder", "Terug naar het artikel", "Meer uit de paddock volgt na de volgende sessie."},
}};

// Returns a reference into the static table, so it stays valid for the whole run.
const PageText &pageText(const QString &language)
{
    for (const PageText &t : pageTexts) {
        if (language == QLatin1String(t.language))
            return t;
    }
    return pageTexts[1];
}

// A linear search for the row that matches both language and kind. When there is none, the
// fallback ignores the kind too and gives the English preview.
const StoryText &storyText(const QString &language, StoryKind kind)
{
    for (const StoryText &t : storyTexts) {
        if (t.kind == kind && language == QLatin1String(t.language))
            return t;
    }
    return storyTexts[0];
}

// Text as HTML writes it, with the references a feed uses.
QString escapedHtml(const QString &text)
{
    // Works in a single pass over the input, so the ampersand of a reference just written is not
    // escaped again. Calling it on text that is already HTML would escape the references a second
    // time, which is why extracts do not pass through here.
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

// What fills the placeholders of one story. The pointers are borrowed from the riders table and
// from the feed's weekend list; weekend may be null, rider and rival may not.
struct Cast {
    const Rider *rider;
    const Rider *rival;
    const StreamWeekend *weekend;
};

// Replaces the placeholders of a headline or an extract. With html set, only the inserted values
// are escaped, because the pattern is HTML already; without it the result is plain text that the
// caller escapes later.
QString filled(const char *pattern, const Cast &cast, bool html)
{
    const auto put = [html](const QString &value) { return html ? escapedHtml(value) : value; };
    QString text = QString::fromUtf8(pattern);
    text.replace(QLatin1String("%R"), put(QString::fromUtf8(cast.rider->name)));
    text.replace(QLatin1String("%S"), put(QString::fromUtf8(cast.rival->name)));
    text.replace(QLatin1String("%T"), put(QString::fromUtf8(cast.rider->team)));
    text.replace(QLatin1String("%C"), put(QString::fromUtf8(cast.rider->raceClass)));
    // Without a weekend, fixed names stand in, so a feed built from an empty season still gives
    // readable text.
    text.replace(QLatin1String("%G"), put(cast.weekend ? cast.weekend->gpname : QStringLiteral("Grand Prix")));
    text.replace(QLatin1String("%K"), put(cast.weekend ? cast.weekend->shortname : QStringLiteral("Valencia")));
    return text;
}

// The first part of an extract, cut at a blank (references hold none).
QString cutExtract(const QString &extract)
{
    // The search runs backwards from three fifths of the length, so the result is never longer
    // than that: for 150 characters it starts at index 90 and takes the nearest blank at or before
    // it. With no blank there, or only one at the very start, the extract is returned whole.
    const qsizetype blank = extract.lastIndexOf(QLatin1Char(' '), extract.size() * 3 / 5);
    return blank > 0 ? extract.left(blank) : extract;
}

// Turns the identity of a story into its generator seed. The language is hashed character by
// character in wrapping 32-bit arithmetic, then mixed with a number made of day and index. Within
// one day and language, different indexes give different seeds. Changing anything here changes the
// content behind links already given out.
quint32 seedOf(QDate day, const QString &language, int index)
{
    quint32 h = 2166136261u;
    for (const QChar c : language)
        h = (h ^ c.unicode()) * 16777619u;
    return h ^ quint32(day.toJulianDay() * 7919 + index * 104729);
}

// Picks a time of day in UTC. The upper bounds are exclusive, so the result lies between 07:00 and
// 21:59.
QDateTime at(QDate day, QRandomGenerator &rng)
{
    return QDateTime(day, QTime(int(rng.bounded(7, 22)), int(rng.bounded(60))), Qt::UTC);
}

} // namespace

// Reads the feed's parameters and keeps the defaults of NewsQuery for whatever is missing or not
// understood, so a bad query still gets a feed.
NewsQuery newsQueryOf(const QByteArray &rawQuery)
{
    const QUrlQuery query(QString::fromUtf8(rawQuery));
    NewsQuery result;
    const QString hl = query.queryItemValue(QStringLiteral("hl")).toLower();
    // The whole value must match after lower-casing: "DE" selects German, while "de-AT" leaves the
    // default language.
    if (languages.contains(hl))
        result.language = hl;
    result.byDate = query.queryItemValue(QStringLiteral("scoring")) == QLatin1String("n");
    bool ok = false;
    const int num = query.queryItemValue(QStringLiteral("num")).toInt(&ok);
    // A number out of range is pulled to the nearest limit, so num=0 gives one story. Text that is
    // no number leaves the default count.
    if (ok)
        result.count = std::clamp(num, 1, NewsFeed::storiesPerDay);
    return result;
}

// Splits a thumbnail path into story key and size. For "news/tbn/2457000-en-3/1.jpg" the key is
// "2457000-en-3" and large is true. The key's own form is not checked here, and on false neither
// output is written.
bool newsThumbnailOf(const QString &relativePath, QString *key, bool *large)
{
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    if (parts.size() != 4 || parts[0] != QLatin1String("news") || parts[1] != QLatin1String("tbn")
        || (parts[3] != QLatin1String("0.jpg") && parts[3] != QLatin1String("1.jpg")) || parts[2].isEmpty())
        return false;
    *key = parts[2];
    *large = parts[3] == QLatin1String("1.jpg");
    return true;
}

NewsFeed::NewsFeed(const QList<StreamWeekend> &weekends, const QByteArray &base)
    : m_weekends(weekends), m_base(QString::fromUtf8(base))
{
}

// Gives the latest weekend whose first day lies strictly before the day, or null. The last match
// in the list wins, so m_weekends must be in date order. The pointer refers into that list, and
// story() steps backwards from it.
const StreamWeekend *NewsFeed::lastStarted(QDate day) const
{
    const StreamWeekend *found = nullptr;
    for (const StreamWeekend &w : m_weekends) {
        if (w.firstDay < day)
            found = &w;
    }
    return found;
}

// The counterpart of lastStarted(): a weekend that begins on the day itself counts as next, so no
// weekend is found by both. The first match wins, which again needs date order.
const StreamWeekend *NewsFeed::nextAfter(QDate day) const
{
    for (const StreamWeekend &w : m_weekends) {
        if (w.firstDay >= day)
            return &w;
    }
    return nullptr;
}

// Generates one story from its day, language and index. The parameter now affects only the
// publication time, at the end; kind, riders, texts and relevance depend on the other arguments
// and the weekend list. That lets a link be opened on a later day and still show the same story.
NewsStory NewsFeed::story(QDate day, const QString &language, int index, const QDateTime &now) const
{
    QRandomGenerator rng(seedOf(day, language, index));
    NewsStory story;
    // article() parses this form back into its three parts, so the pattern there has to change
    // together with it.
    story.key = QStringLiteral("%1-%2-%3").arg(day.toJulianDay()).arg(language).arg(index);
    const Rider &rider = riders[rng.bounded(int(riders.size()))];
    const Rider *rival = &riders[rng.bounded(int(riders.size()))];
    // When both draws hit the same rider, the next one in the table becomes the rival, and the
    // modulo wraps index 9 to 0. No extra draw is needed, so the sequence stays the same for the
    // values after it.
    if (rival == &rider)
        rival = &riders[(rival - riders.data() + 1) % riders.size()];
    Cast cast{&rider, rival, nullptr};

    // Session stories tell of the last weekend whose session day lies before today, previews of
    // the next one; the others are dated over the last ten days.
    const quint32 pick = rng.bounded(100);
    const StreamWeekend *recent = lastStarted(day);
    const StreamWeekend *next = nextAfter(day);
    // The limits are cumulative, so each kind's share is the difference to the limit before: 15 of
    // 100 for previews, 15 for practice, 13 for qualifying, 15 for races, 14 for contracts, 15 for
    // team news and the remaining 13 for fitness. A pick of 42 is qualifying, 43 a race.
    story.kind = pick < 15 ? StoryKind::Preview : pick < 30 ? StoryKind::Practice
               : pick < 43 ? StoryKind::Qualifying : pick < 58 ? StoryKind::Race
               : pick < 72 ? StoryKind::Contract : pick < 87 ? StoryKind::Team : StoryKind::Fitness;
    // Zero to nine days back. This date is drawn for every kind, and stays in force where the
    // switch below finds no better one.
    QDate published = day.addDays(-qint64(rng.bounded(10)));
    switch (story.kind) {
    case StoryKind::Preview:
        cast.weekend = next ? next : recent;
        // One to four days before the weekend begins, but not after today. With a first day of 20
        // June and a draw of 3 the date is 17 June; if today is 10 June, the minimum makes it 10
        // June.
        if (next)
            published = std::min(day, next->firstDay.addDays(-qint64(rng.bounded(1, 5))));
        break;
    case StoryKind::Practice:
    case StoryKind::Qualifying:
    case StoryKind::Race: {
        // Practice is placed one day after the weekend's first day and qualifying two days after;
        // races use raceDay instead.
        const int offset = story.kind == StoryKind::Practice ? 1 : 2;
        const auto sessionDay = [&](const StreamWeekend &w) {
            return story.kind == StoryKind::Race ? w.raceDay : w.firstDay.addDays(offset);
        };
        const StreamWeekend *w = recent;
        // lastStarted() only ensures that the weekend has begun, not that this session is over.
        // For a first day of 10 June, practice is on the 11th, so on the 11th the loop steps back
        // to the weekend before, and from the 12th it accepts this one. The check against the
        // first element stops the pointer from leaving the list.
        while (w && sessionDay(*w) >= day)
            w = w == m_weekends.constData() ? nullptr : w - 1;
        if (w) {
            cast.weekend = w;
            published = sessionDay(*w);
        } else {
            story.kind = StoryKind::Contract; // before the season's first session
        }
        break;
    }
    default:
        // Contract, team and fitness news prefer the weekend already begun. Before the first one
        // they name the coming weekend, and with no weekends at all the pointer stays null.
        cast.weekend = recent ? recent : next;
        break;
    }
    // Fresh stories weigh more, but chance has the larger say; the same all day.
    story.relevance = int(rng.bounded(1000)) - 40 * int(published.daysTo(day));
    story.source = QString::fromUtf8(outlets[rng.bounded(int(outlets.size()))]);
    story.hasPicture = rng.bounded(8) != 0;
    story.cutShort = rng.bounded(3) == 0;
    story.published = at(published, rng); // last: what follows draws only for some stories
    // Replaces a time still to come by one from ten minutes to just under four hours ago. At 09:00
    // a story drawn for 15:30 is thus dated between about 05:00 and 08:50, and this date moves
    // along with each request until 15:30 has passed.
    if (story.published > now.toUTC()) // today's stories came out during the hours before now
        story.published = now.toUTC().addSecs(-qint64(rng.bounded(600, 4 * 3600)));
    const StoryText &text = storyText(language, story.kind);
    story.headline = filled(text.headline, cast, false);
    story.extractHtml = filled(text.extract, cast, true);
    return story;
}

// Generates the complete set for the current UTC date, newest first. At midnight UTC the whole set
// is replaced, as the day is part of each seed. Stories with equal times keep their index order
// because the sort is stable.
QList<NewsStory> NewsFeed::stories(const QString &language, const QDateTime &now) const
{
    const QDate day = now.toUTC().date();
    QList<NewsStory> result;
    for (int i = 0; i < storiesPerDay; ++i)
        result.append(story(day, language, i, now));
    std::stable_sort(result.begin(), result.end(),
                     [](const NewsStory &a, const NewsStory &b) { return a.published > b.published; });
    return result;
}

// Appends directly to the base address, which therefore has to end with a slash.
QString NewsFeed::linkOf(const NewsStory &story) const
{
    return m_base + QStringLiteral("news/story/") + story.key + QStringLiteral(".html");
}

QString NewsFeed::thumbnailOf(const NewsStory &story) const
{
    // Without its scheme, as the search feed writes its pictures' addresses.
    return m_base.mid(m_base.indexOf(QLatin1String("//"))) + QStringLiteral("news/tbn/") + story.key + QStringLiteral("/0.jpg");
}

// Writes the HTML table that the feed carries as an item's description. The list passed as day
// must not be empty, since its size is used as a divisor, and should be the full day rather than
// the trimmed items, so that the related stories do not depend on the requested count.
QString NewsFeed::descriptionOf(const NewsStory &story, const QList<NewsStory> &day) const
{
    const QString link = escapedHtml(linkOf(story));
    const QString source = escapedHtml(story.source);
    QString html = QStringLiteral("<table border=\"0\" cellpadding=\"2\" cellspacing=\"7\" style=\"vertical-align:top;\">"
                                  "<tr><td width=\"80\" align=\"center\" valign=\"top\">"
                                  "<font style=\"font-size:85%;font-family:arial,sans-serif\"><a href=\"")
            + link + QStringLiteral("\">");
    // A story without a picture names its source once, under the headline, and keeps its parts
    // apart by blanks: a reader that drops the markup, and cannot tell the source without the
    // picture cell, still shows words rather than "Racing DailyPierre Lambert".
    const QString gap = story.hasPicture ? QString() : QStringLiteral(" ");
    // The picture and the small source line belong together in the first cell. The link around
    // them is opened before and closed after this step in either case, so the markup stays
    // balanced when there is no picture.
    if (story.hasPicture)
        html += QStringLiteral("<img src=\"") + thumbnailOf(story)
                + QStringLiteral("\" alt=\"\" border=\"1\" width=\"80\" height=\"80\" /><br /><font size=\"-2\">")
                + source + QStringLiteral("</font>");
    html += QStringLiteral("</a></font></td><td valign=\"top\" class=\"j\">"
                           "<font style=\"font-size:85%;font-family:arial,sans-serif\"><br />"
                           "<div style=\"padding-top:0.8em;\"><img alt=\"\" height=\"1\" width=\"1\" /></div>"
                           "<div class=\"lh\"><a href=\"")
            + link + QStringLiteral("\"><b>") + escapedHtml(story.headline)
            + QStringLiteral("</b></a>") + gap + QStringLiteral("<br /><font size=\"-1\"><b><font color=\"#6f6f6f\">") + source
            + QStringLiteral("</font></b></font>") + (story.hasPicture ? QString() : QStringLiteral(":")) + gap
            + QStringLiteral("<br /><font size=\"-1\">")
            + (story.cutShort ? cutExtract(story.extractHtml) + QStringLiteral(" <b>...</b>") : story.extractHtml)
            + QStringLiteral("</font><br />");
    // Related stories of other outlets, as the search feed lists them under the extract.
    const auto self = std::find_if(day.cbegin(), day.cend(), [&](const NewsStory &s) { return s.key == story.key; });
    // A story that is not in the list is treated as if it stood at position 0.
    const qsizetype at = self == day.cend() ? 0 : self - day.cbegin();
    // Related stories are taken at fixed distances, wrapping at the end: in a list of 100,
    // position 80 leads to positions 17 and 51. No draw is involved, so the same list gives the
    // same neighbours.
    for (const qsizetype step : {37, 71}) {
        const NewsStory &other = day[(at + step) % day.size()];
        html += QStringLiteral("<font size=\"-1\"><a href=\"") + escapedHtml(linkOf(other)) + QStringLiteral("\">")
                + escapedHtml(other.headline) + QStringLiteral("</a><font size=\"-1\" color=\"#6f6f6f\"><nobr>")
                + escapedHtml(other.source) + QStringLiteral("</nobr></font></font><br />");
    }
    // The number shown lies between 12 and 311 and comes from the relevance, so it holds for the
    // day: 460 gives 172. The absolute value is needed because a negative relevance would give a
    // negative remainder. The arg call applies to the last literal only and leaves the link
    // untouched.
    html += QStringLiteral("<font class=\"p\" size=\"-1\"><a class=\"p\" href=\"") + link
            + QStringLiteral("\"><nobr><b>all %1 news articles&nbsp;&raquo;</b></nobr></a></font></div></font></td></tr></table>")
                      .arg(12 + qAbs(story.relevance) % 300);
    return html;
}

// Answers a feed request. Two lists are kept: day stays complete and in date order for the related
// stories, while items is sorted as asked and then trimmed.
Response NewsFeed::feed(const QByteArray &rawQuery, const QDateTime &now) const
{
    const NewsQuery query = newsQueryOf(rawQuery);
    const QList<NewsStory> day = stories(query.language, now);
    QList<NewsStory> items = day;
    if (!query.byDate) {
        std::stable_sort(items.begin(), items.end(),
                         [](const NewsStory &a, const NewsStory &b) {
                             // The key settles equal relevance. Without it such stories would keep
                             // their date order, which can change during the day as times still to
                             // come are redrawn.
                             return a.relevance != b.relevance ? a.relevance > b.relevance : a.key < b.key;
                         });
    }
    // Trimming comes after sorting, so a small count gives the top stories of the chosen order and
    // not merely the first ones generated.
    items = items.mid(0, query.count);

    // The C locale keeps day and month names English, as RSS dates require, whatever the system's
    // or the feed's language. GMT is quoted as literal text, so the time has to be converted to
    // UTC first.
    const QString date = QLocale::c().toString(now.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    Response response;
    response.contentType = "application/rss+xml; charset=utf-8";
    QXmlStreamWriter xml(&response.body);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    xml.writeTextElement(QStringLiteral("generator"), QStringLiteral("Brisquel stand-in"));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("motogp - News"));
    xml.writeTextElement(QStringLiteral("link"), m_base + QStringLiteral("news/rss?") + QString::fromUtf8(rawQuery));
    xml.writeTextElement(QStringLiteral("language"), query.language);
    xml.writeTextElement(QStringLiteral("pubDate"), date);
    xml.writeTextElement(QStringLiteral("lastBuildDate"), date);
    for (const NewsStory &story : items) {
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeTextElement(QStringLiteral("title"), story.headline + QStringLiteral(" - ") + story.source);
        xml.writeTextElement(QStringLiteral("link"), linkOf(story));
        xml.writeStartElement(QStringLiteral("guid"));
        xml.writeAttribute(QStringLiteral("isPermaLink"), QStringLiteral("false"));
        // The identifier is no address, hence isPermaLink is false. It is built from the key, so a
        // reader recognises a story even when its date or position changes between two requests.
        xml.writeCharacters(QStringLiteral("tag:news,2015:story=") + story.key);
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("pubDate"),
                             QLocale::c().toString(story.published, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")));
        // The writer escapes the HTML once more as XML text. A reader that decodes the XML gets
        // the HTML back with its own references intact.
        xml.writeTextElement(QStringLiteral("description"), descriptionOf(story, day));
        xml.writeEndElement();
    }
    // Also closes the channel and rss elements, which are still open at this point.
    xml.writeEndDocument();
    return response;
}

// Serves a story's first page, or its second when the name ends in "-2". The story is generated
// again from the path, so it need not be in today's feed.
Response NewsFeed::article(const QString &relativePath, const QDateTime &now) const
{
    static const QRegularExpression form(QStringLiteral("^news/story/(\\d+)-([a-z]{2})-(\\d{1,2})(-2)?\\.html$"));
    const QRegularExpressionMatch match = form.match(relativePath);
    const QDate day = match.hasMatch() ? QDate::fromJulianDay(match.captured(1).toLongLong()) : QDate();
    const QString language = match.captured(2);
    const int index = match.captured(3).toInt();
    // A path that does not match leaves the date invalid and ends here as well. The pattern admits
    // two-digit indexes and two-letter codes in general, so both are checked against what the feed
    // can really produce.
    if (!day.isValid() || !languages.contains(language) || index >= storiesPerDay)
        return textResponse(404, "not found");
    const NewsStory story = this->story(day, language, index, now);
    const PageText &texts = pageText(language);
    // Uses the key of the generated story instead of the requested path: a path with index 07
    // leads to links with index 7. These links start at the server's root and need no base
    // address.
    const QString stem = QStringLiteral("/news/story/") + story.key;
    QString body;
    if (match.captured(4).isEmpty()) {
        // The extract is already HTML and goes in unescaped, while headline and source are plain
        // text and are escaped. The page shows the full extract and the large picture even when
        // the feed cut the text or left the picture out.
        body = QStringLiteral("<h1>") + escapedHtml(story.headline) + QStringLiteral("</h1><p class=\"meta\">")
                + escapedHtml(story.source) + QStringLiteral(" &middot; ")
                + story.published.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC</p>")
                + QStringLiteral("<img src=\"/news/tbn/") + story.key + QStringLiteral("/1.jpg\" alt=\"\">")
                + QStringLiteral("<p>") + story.extractHtml + QStringLiteral("</p><p><a id=\"more\" href=\"") + stem
                + QStringLiteral("-2.html\">") + QString::fromUtf8(texts.readMore) + QStringLiteral(" &raquo;</a></p>");
    } else {
        body = QStringLiteral("<h1>") + escapedHtml(story.headline) + QStringLiteral(" (2)</h1><p>")
                + QString::fromUtf8(texts.followUp) + QStringLiteral("</p><p><a id=\"back\" href=\"") + stem
                + QStringLiteral(".html\">&laquo; ") + QString::fromUtf8(texts.back) + QStringLiteral("</a></p>");
    }
    Response response;
    response.contentType = "text/html; charset=utf-8";
    response.body = (QStringLiteral("<!DOCTYPE html><html lang=\"") + language
                     + QStringLiteral("\"><head><meta charset=\"utf-8\">"
                                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>")
                     + escapedHtml(story.headline) + QStringLiteral(" - ") + escapedHtml(story.source)
                     + QStringLiteral("</title><style>body{font-family:sans-serif;margin:0;background:#f4f4f4;color:#222}"
                                      "header{background:#1e1e1e;color:#fff;padding:14px 16px;font-weight:bold}"
                                      "main{padding:0 16px 16px}img{width:100%;height:auto}"
                                      ".meta{color:#777;font-size:14px}a{color:#0099cc}</style></head><body><header>")
                     + escapedHtml(story.source) + QStringLiteral("</header><main>") + body
                     + QStringLiteral("</main></body></html>"))
                            .toUtf8();
    return response;
}

} // namespace dataserver
