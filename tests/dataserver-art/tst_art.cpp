/*
 * Checks the drawn flags, weather icons and track outlines by decoding the PNG bytes and sampling
 * pixels, without stored reference pictures. Names that can't be served must give empty bytes,
 * which is the only failure signal these functions have. The expected icon names come from the
 * data-format document and the tracks from the data folder, both found through the
 * BRISQUEL_SOURCE_DIR environment variable, so it must be set for the run.
 */
#include "dataserver/art/Art.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// Bytes that are no PNG give a null image, and converting that keeps it null, so callers see it by
// isNull() or a size of 0 x 0. The format is fixed so that colours come back without alpha
// multiplied in.
QImage decodePng(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// Whether any pixel of the rectangle (all of the image when null) passes the test.
bool anyPixel(const QImage &image, const std::function<bool(QColor)> &test, QRect area = {})
{
    // Clipping to the image keeps pixelColor within range when a caller's area reaches past the
    // edge.
    const QRect rect = area.isNull() ? image.rect() : area.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool visible(QColor c) { return c.alpha() > 0; }
// White and grey have equal channels, so a blue well above the red tells rain from cloud. Mostly
// transparent edge pixels are left out by the alpha limit.
bool rainBlue(QColor c) { return c.alpha() > 128 && c.blue() - c.red() > 80; }
// The low blue excludes white and the high red excludes rain. Sun and lightning both pass, so
// callers tell them apart by where they look.
bool sunYellow(QColor c) { return c.alpha() > 128 && c.red() > 200 && c.green() > 120 && c.blue() < 100; }

QString sourceDir() { return qEnvironmentVariable("BRISQUEL_SOURCE_DIR"); }
QString dataDir() { return sourceDir() + QStringLiteral("/dataserver/data"); }

// The forecast symbol names as the data-format document lists them, blanks removed.
QStringList vocabularyIconNames()
{
    // If the file can't be opened the list is empty, which the size check in
    // iconsOfTheVocabulary_data turns into a failure.
    QFile file(sourceDir() + QStringLiteral("/docs/data-formats.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // Matches the line that starts the list and ends in a colon, then takes each following line up
    // to the first empty one. The document must keep that shape.
    const QRegularExpression block(QStringLiteral("Symbol names[^\\n]*:\\n((?:.+\\n)+)"));
    // simplified() turns line breaks into single blanks, so a list wrapped after a comma still
    // splits at ", ".
    const QString list = block.match(text).captured(1).simplified();
    QStringList names;
    for (QString name : list.split(QStringLiteral(", "))) {
        // Takes off the full stop at the list's end and joins the words, so "Clear sky." becomes
        // "Clearsky", the form the icon function accepts.
        name.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
        names << name;
    }
    return names;
}

// These are the requested picture names. The drawing itself comes from a point list with the same
// base name and the extension txt, as malformedPointLists shows.
const QStringList seasonTrackNames = {
    "losail.png", "circuit-of-the-americas.png", "termas-de-rio-hondo.png", "jerez.png", "le-mans.png",
    "mugello.png", "catalunya.png", "assen.png", "sachsenring.png", "indianapolis.png", "brno.png",
    "silverstone.png", "misano.png", "aragon.png", "motegi.png", "phillip-island.png", "sepang.png", "valencia.png"};

} // namespace

class ArtTest : public QObject
{
    Q_OBJECT

private slots:
    void flagsOfTheSeason_data();
    void flagsOfTheSeason();
    void flagColours_data();
    void flagColours();
    void iconsOfTheVocabulary_data();
    void iconsOfTheVocabulary();
    void iconListMatchesVocabulary();
    void tracksOfTheSeason_data();
    void tracksOfTheSeason();
    void malformedPointLists_data();
    void malformedPointLists();
    void unknownNamesGiveEmpty_data();
    void unknownNamesGiveEmpty();
};

void ArtTest::flagsOfTheSeason_data()
{
    QTest::addColumn<QString>("code");
    // The codes are upper case because the lookup is case-sensitive; "us" is among the unknown
    // names below.
    for (const char *code : {"QA", "US", "AR", "ES", "FR", "IT", "NL", "DE", "CZ", "GB", "SM", "JP", "AU", "MY"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

void ArtTest::flagsOfTheSeason()
{
    QFETCH(QString, code);
    const QImage flag = decodePng(dataserver::flagPng(code));
    // A code without a flag decodes to a null image of size 0 x 0, so this line catches it before
    // any pixel is read.
    QCOMPARE(flag.size(), QSize(60, 40));
    QVERIFY(dataserver::knownFlagCodes().contains(code));
    // A flag is a full rectangle.
    for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)})
        QCOMPARE(flag.pixelColor(corner).alpha(), 255);
}

void ArtTest::flagColours_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<QColor>("expected");
    const QColor white(Qt::white);
    // The sample points keep clear of borders between colours, where smoothing would mix them.
    QTest::newRow("JP centre red") << "JP" << QPoint(30, 20) << QColor(0xBC, 0x00, 0x2D);
    QTest::newRow("JP corner white") << "JP" << QPoint(2, 2) << white;
    QTest::newRow("FR hoist blue") << "FR" << QPoint(5, 20) << QColor(0x00, 0x55, 0xA4);
    QTest::newRow("FR fly red") << "FR" << QPoint(55, 20) << QColor(0xEF, 0x41, 0x35);
    QTest::newRow("IT hoist green") << "IT" << QPoint(5, 20) << QColor(0x00, 0x92, 0x46);
    QTest::newRow("NL top red") << "NL" << QPoint(30, 5) << QColor(0xAE, 0x1C, 0x28);
    QTest::newRow("NL bottom blue") << "NL" << QPoint(30, 35) << QColor(0x21, 0x46, 0x8B);
    QTest::newRow("DE top black") << "DE" << QPoint(30, 5) << QColor(Qt::black);
    QTest::newRow("DE bottom gold") << "DE" << QPoint(30, 35) << QColor(0xFF, 0xCE, 0x00);
    // The triangle is widest at half height, so (4, 20) lies well inside it.
    QTest::newRow("CZ hoist triangle blue") << "CZ" << QPoint(4, 20) << QColor(0x11, 0x45, 0x7E);
    QTest::newRow("CZ fly bottom red") << "CZ" << QPoint(55, 35) << QColor(0xD7, 0x14, 0x1A);
    QTest::newRow("QA hoist white") << "QA" << QPoint(4, 20) << white;
    QTest::newRow("QA fly maroon") << "QA" << QPoint(50, 20) << QColor(0x8A, 0x15, 0x38);
    // Thirteen stripes on 40 px are about 3.1 px each. The last begins near 36.9, so row 38 lies
    // fully within it.
    QTest::newRow("US bottom stripe red") << "US" << QPoint(55, 38) << QColor(0xB2, 0x22, 0x34);
    QTest::newRow("ES middle yellow") << "ES" << QPoint(50, 20) << QColor(0xF1, 0xBF, 0x00);
    QTest::newRow("GB centre red") << "GB" << QPoint(30, 20) << QColor(0xC8, 0x10, 0x2E);
    QTest::newRow("AU fly blue") << "AU" << QPoint(50, 12) << QColor(0x01, 0x21, 0x69);
    QTest::newRow("MY canton blue") << "MY" << QPoint(2, 2) << QColor(0x01, 0x00, 0x66);
    QTest::newRow("SM bottom blue") << "SM" << QPoint(5, 35) << QColor(0x5E, 0xB6, 0xE4);
    QTest::newRow("AR middle white") << "AR" << QPoint(5, 20) << white;
}

void ArtTest::flagColours()
{
    QFETCH(QString, code);
    QFETCH(QPoint, where);
    QFETCH(QColor, expected);
    const QColor actual = decodePng(dataserver::flagPng(code)).pixelColor(where);
    // A few steps per channel are allowed, so slight rounding in the drawing doesn't fail the test
    // while a wrong colour still does.
    const int tolerance = 8;
    QVERIFY2(qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
                 && qAbs(actual.blue() - expected.blue()) <= tolerance,
             qPrintable(actual.name()));
}

void ArtTest::iconsOfTheVocabulary_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names = vocabularyIconNames();
    // Guards against a document that was not found or no longer matches the pattern. An unmatched
    // list splits into one empty name, which would otherwise become a row of its own.
    QVERIFY(names.size() > 30);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// What an icon must show follows from the words of its name.
void ArtTest::iconsOfTheVocabulary()
{
    QFETCH(QString, name);
    const QImage icon = decodePng(dataserver::weatherIconPng(name));
    QCOMPARE(icon.size(), QSize(100, 100));
    QVERIFY(anyPixel(icon, visible));

    // Words are searched in lower case because they may start the name or stand inside it; whole
    // names are compared in their original spelling.
    const QString lower = name.toLower();
    const bool drops = lower.contains("rain") || lower.contains("sleet");
    const bool falls = drops || lower.contains("snow");
    // Showers leave part of the sky open, so their icons show the sun beside the cloud. A name
    // with both "rain" and "showers" must therefore have blue drops and yellow at the top.
    const bool sun = name == "Clearsky" || name == "Fair" || name == "Partlycloudy" || lower.contains("showers");
    // Comparing for equality tests both directions: drops must be there when the name says so and
    // absent when it doesn't.
    QCOMPARE(anyPixel(icon, rainBlue), drops);
    // Only the upper half is searched, since a bolt further down has the same yellow.
    QCOMPARE(anyPixel(icon, sunYellow, QRect(0, 0, 100, 50)), sun);
    // The lowest 20 rows are below any sun, so yellow there can only be lightning. Names without
    // rain, sleet or snow are not checked for it.
    if (falls) // the bolt strikes below the cloud
        QCOMPARE(anyPixel(icon, sunYellow, QRect(0, 80, 100, 20)), lower.contains("thunder"));
}

void ArtTest::iconListMatchesVocabulary()
{
    // Both lists are copies and are sorted before comparing, so order doesn't matter, but a
    // missing, extra or repeated name does. A new icon needs its entry in the document as well.
    QStringList known = dataserver::knownWeatherIcons(), vocabulary = vocabularyIconNames();
    known.sort();
    vocabulary.sort();
    QCOMPARE(known, vocabulary);
}

void ArtTest::tracksOfTheSeason_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : seasonTrackNames)
        QTest::newRow(qPrintable(name)) << name;
}

void ArtTest::tracksOfTheSeason()
{
    QFETCH(QString, name);
    // The last argument asks for the large picture.
    const QImage normal = decodePng(dataserver::trackPng(dataDir(), name, false));
    const QImage large = decodePng(dataserver::trackPng(dataDir(), name, true));
    QVERIFY(!normal.isNull());
    // Fills the 300 x 220 box in one direction without leaving it in the other.
    QVERIFY(normal.width() <= 300 && normal.height() <= 220);
    // Scaling keeps the proportions, so just one side has to reach the box. One pixel less is
    // accepted for rounding.
    QVERIFY(normal.width() >= 299 || normal.height() >= 219);
    // Exactly double, so the large size must be derived from the rounded normal size and not
    // rounded anew.
    QCOMPARE(large.size(), normal.size() * 2);
    // Equality of QColor includes alpha, so this needs at least one fully opaque white pixel, not
    // just a soft edge.
    QVERIFY(anyPixel(normal, [](QColor c) { return c == QColor(Qt::white); }));
    // Only the outline is drawn: the margin stays transparent.
    QVERIFY(normal.pixelColor(0, 0).alpha() == 0);
}

void ArtTest::malformedPointLists_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("drawn");
    // Comment and empty lines don't count as points; three remain, the least that gives an
    // outline.
    QTest::newRow("triangle with comments") << QByteArray("# a\n\n0 0\n10 0\n5 8\n") << true;
    QTest::newRow("blank-separated with tabs and CRLF") << QByteArray("0\t0\r\n10  0\r\n5 8\r\n") << true;
    QTest::newRow("two points") << QByteArray("0 0\n10 0\n") << false;
    QTest::newRow("comments only") << QByteArray("# nothing\n") << false;
    // Without the bad line just two points are left, fewer than a drawing needs. The same goes for
    // the two rows that follow.
    QTest::newRow("three numbers on a line") << QByteArray("0 0\n10 0 3\n5 8\n") << false;
    QTest::newRow("text") << QByteArray("0 0\nten 0\n5 8\n") << false;
    // Number parsing may accept "inf", and an infinite extent would spoil the scaling for all the
    // points.
    QTest::newRow("not finite") << QByteArray("0 0\ninf 0\n5 8\n") << false;
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << false;
    // The first lines are a valid triangle and the rest is 71680 bytes of empty lines, so the size
    // alone is the reason for refusal.
    QTest::newRow("too large") << QByteArray("0 0\n10 0\n5 8\n") + QByteArray(70 * 1024, '\n') << false;
    // The points have no extent, so fitting them to the box must avoid dividing by zero. The
    // result is still a picture.
    QTest::newRow("all points equal") << QByteArray("1 1\n1 1\n1 1\n") << true;
}

void ArtTest::malformedPointLists()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, drawn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Track lists are looked up in a folder named tracks below the data directory, so the test has
    // to build the same layout.
    QVERIFY(QDir(dir.path()).mkdir("tracks"));
    QFile file(dir.filePath("tracks/test.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes the buffered bytes to disk, so that trackPng, which opens the file by itself,
    // finds the full content.
    file.close();
    const QByteArray png = dataserver::trackPng(dir.path(), "test.png", false);
    QCOMPARE(!png.isEmpty(), drawn);
    if (drawn)
        QVERIFY(!decodePng(png).isNull());
}

void ArtTest::unknownNamesGiveEmpty_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("flag of no season country") << "flag" << "XX";
    QTest::newRow("flag in lower case") << "flag" << "us";
    QTest::newRow("flag empty") << "flag" << "";
    // The name is not tidied up on the way in; the caller has to remove the blanks first.
    QTest::newRow("icon with blanks") << "icon" << "Clear sky";
    QTest::newRow("icon unknown") << "icon" << "Sunny";
    QTest::newRow("icon empty") << "icon" << "";
    QTest::newRow("track unknown") << "track" << "nowhere.png";
    QTest::newRow("track without extension") << "track" << "losail";
    // The point lists are txt files, but only names ending in png are served.
    QTest::newRow("track of another format") << "track" << "losail.txt";
    // Simply joined to the folder, this path would lead back to an existing track. The empty
    // result therefore shows that the name itself is refused, not that a file was missing.
    QTest::newRow("track leaving its folder") << "track" << "../tracks/losail.png";
    QTest::newRow("track absolute") << "track" << "/etc/passwd.png";
    QTest::newRow("track empty") << "track" << "";
}

void ArtTest::unknownNamesGiveEmpty()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    // Any kind other than "flag" and "icon" is treated as a track.
    const QByteArray png = kind == "flag" ? dataserver::flagPng(name)
        : kind == "icon"                  ? dataserver::weatherIconPng(name)
                                          : dataserver::trackPng(dataDir(), name, false);
    QVERIFY(png.isEmpty());
}

// Painting on a QImage needs no window system as long as no text is drawn, so a core application
// is enough.
QTEST_GUILESS_MAIN(ArtTest)
#include "tst_art.moc"
