// Character-reference decoding of news texts: the two passes, the whole named table and the
// forms that are dropped or kept as written.
#include "news/corvaneMain.h"

#include <QTest>

using namespace brisquel;

// Pins down htmlDecode by exact input and output: numeric references are decoded first, then named
// ones over that result. One table covers syntax and odd forms, another samples names with their
// code points and checks the size of the whole name table, and a last test passes a null string.
class HtmlDecodeTest : public QObject {
    Q_OBJECT
private slots:
    void decoding_data();
    void decoding();
    void namedTable_data();
    void namedTable();
    void nullText();
};

void HtmlDecodeTest::decoding_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("named") << "Caf&eacute; &amp; bar" << u"Café & bar"_qs;
    QTest::newRow("numeric, semicolon optional") << "&#65;&#66" << "AB";
    // The semicolon ends the number: 51 is the character 3, and the 0 after it stays text, giving
    // 30.
    QTest::newRow("numeric beside digits") << "&#51;0 laps" << "30 laps";
    QTest::newRow("curly quote") << "Rossi&#8217;s pole" << u"Rossi\u2019s pole"_qs;
    QTest::newRow("apostrophe numeric") << "Marquez&#39; crash" << "Marquez' crash";
    // The numeric pass takes decimal digits only, so this is left to the named pass, where #x41 is
    // an unknown name and is dropped.
    QTest::newRow("no hexadecimal") << "&#x41;" << "";
    QTest::newRow("no apos") << "&apos;" << "";
    QTest::newRow("case matters") << "&Rho;&rho;" << u"\u03A1\u03C1"_qs;
    QTest::newRow("unknown case form") << "&EACUTE;x" << "x";
    // Everything from the ampersand to the next semicolon counts as the name, here " chips". It is
    // unknown and vanishes, leaving the spaces on both sides of it.
    QTest::newRow("unknown swallows to semicolon") << "Fish & chips; tasty" << "Fish  tasty";
    QTest::newRow("no semicolon after: kept") << "R&D" << "R&D";
    // The name runs to the first semicolon, across the second ampersand: "amp &lt" is unknown, so
    // the whole input is dropped.
    QTest::newRow("name needs its semicolon") << "&amp &lt;" << "";
    QTest::newRow("lone ampersand at end") << "Q&" << "Q&";
    QTest::newRow("empty name") << "a&;b" << "ab";
    // The named pass turns &amp; into an ampersand and moves on, so the lt; behind it remains
    // text.
    QTest::newRow("second pass not rescanned") << "&amp;lt;" << "&lt;";
    // The numeric pass makes &amp; of this, and the named pass then makes a single ampersand.
    QTest::newRow("numeric ampersand decoded twice") << "&#38;amp;" << "&";
    QTest::newRow("numeric output starts a name") << "&#38;eacute;" << u"é"_qs;
    QTest::newRow("hash without digits") << "&#;" << "";
    // 127949 is U+1F3CD, which needs two UTF-16 units in a QString.
    QTest::newRow("above the basic plane") << "&#127949;" << QString::fromUcs4(U"\U0001F3CD");
    // The number is too big for 32 bits, so it must not wrap round to some valid character; the x
    // ends the digits and is kept.
    QTest::newRow("beyond unicode") << "&#99999999999;x" << u"\uFFFDx"_qs;
    QTest::newRow("zero") << "a&#0;b" << u"a\uFFFDb"_qs;
    // 55296 is 0xD800, half of a surrogate pair and no character by itself.
    QTest::newRow("surrogate code") << "&#55296;" << u"\uFFFD"_qs;
    QTest::newRow("plain text unchanged") << "Pole in the wet" << "Pole in the wet";
}

void HtmlDecodeTest::decoding()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(htmlDecode(input), expected);
}

// Names from each of the three HTML 4.01 sets, at their ends and where they are easy to get wrong.
void HtmlDecodeTest::namedTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("code");
    QTest::newRow("quot") << "quot" << 0x22u;
    QTest::newRow("lt") << "lt" << 0x3Cu;
    QTest::newRow("gt") << "gt" << 0x3Eu;
    QTest::newRow("nbsp, first of Latin-1") << "nbsp" << 0xA0u;
    QTest::newRow("shy") << "shy" << 0xADu;
    QTest::newRow("yuml, last of Latin-1") << "yuml" << 0xFFu;
    QTest::newRow("OElig") << "OElig" << 0x152u;
    QTest::newRow("Yuml") << "Yuml" << 0x178u;
    QTest::newRow("fnof") << "fnof" << 0x192u;
    QTest::newRow("circ") << "circ" << 0x2C6u;
    QTest::newRow("Alpha") << "Alpha" << 0x391u;
    QTest::newRow("alpha") << "alpha" << 0x3B1u;
    QTest::newRow("sigmaf") << "sigmaf" << 0x3C2u;
    QTest::newRow("thetasym") << "thetasym" << 0x3D1u;
    QTest::newRow("piv") << "piv" << 0x3D6u;
    QTest::newRow("ensp") << "ensp" << 0x2002u;
    QTest::newRow("zwnj") << "zwnj" << 0x200Cu;
    QTest::newRow("rlm") << "rlm" << 0x200Fu;
    QTest::newRow("ndash") << "ndash" << 0x2013u;
    QTest::newRow("rsquo") << "rsquo" << 0x2019u;
    QTest::newRow("bdquo") << "bdquo" << 0x201Eu;
    QTest::newRow("hellip") << "hellip" << 0x2026u;
    QTest::newRow("permil") << "permil" << 0x2030u;
    QTest::newRow("euro") << "euro" << 0x20ACu;
    QTest::newRow("trade") << "trade" << 0x2122u;
    QTest::newRow("alefsym") << "alefsym" << 0x2135u;
    QTest::newRow("crarr") << "crarr" << 0x21B5u;
    QTest::newRow("forall") << "forall" << 0x2200u;
    QTest::newRow("lowast") << "lowast" << 0x2217u;
    QTest::newRow("sdot") << "sdot" << 0x22C5u;
    QTest::newRow("lceil") << "lceil" << 0x2308u;
    // HTML 4.01 puts lang and rang at these code points; HTML5 maps the same names elsewhere.
    QTest::newRow("lang") << "lang" << 0x2329u;
    QTest::newRow("rang") << "rang" << 0x232Au;
    QTest::newRow("loz") << "loz" << 0x25CAu;
    QTest::newRow("diams") << "diams" << 0x2666u;
}

void HtmlDecodeTest::namedTable()
{
    QFETCH(QString, name);
    QFETCH(uint, code);
    // One UTF-16 unit is enough, as every code in the table is below 0x10000.
    QCOMPARE(htmlDecode(u'&' + name + u';'), QString(QChar(char16_t(code))));
    // Catches a name added to or lost from the table even when no row samples it.
    QCOMPARE(namedReferenceCount(), 252);
}

void HtmlDecodeTest::nullText()
{
    QCOMPARE(htmlDecode(QString()), QString(""));
}

QTEST_APPLESS_MAIN(HtmlDecodeTest)
#include "tst_htmldecode.moc"
