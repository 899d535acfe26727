/*
 * Puts the same font patterns to two fontconfig configurations, the system's current one and the
 * app's own, and requires equal answers. Both kinds of query start from prepared(); one then
 * describes the single best match as a line of text, the other lists the files of the fallback
 * order. Expected values are worked out from the system configuration at run time, so they follow
 * the fonts installed on the machine. initTestCase() has to load both configurations first, and Qt
 * Test runs it before the other tests.
 */
#include "platform/FontConfiguration.h"

#include <QByteArray>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace brisquel;

namespace {

struct ConfigDeleter {
    void operator()(FcConfig *config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

// What a font engine takes from fontconfig's answer: the face and how it is rendered.
constexpr char kRendering[] = "%{file} %{index} %{pixelsize} aa=%{antialias} hinting=%{hinting} "
                              "style=%{hintstyle} auto=%{autohint} rgba=%{rgba} lcd=%{lcdfilter} "
                              "bitmap=%{embeddedbitmap} bold=%{embolden} matrix=%{matrix}";

// Applies the configuration's rules first and fills in defaults for what is still unset;
// fontconfig expects both, in this order, before matching. The caller owns the returned pattern.
FcPattern *prepared(FcConfig *config, const QByteArray &name)
{
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(name.constData()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Turns the match into text, so that one string comparison covers the face and all its rendering
// settings, and a mismatch prints both in full.
QByteArray rendering(FcConfig *config, const QByteArray &name)
{
    FcPattern *pattern = prepared(config, name);
    FcResult result;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return "no match";
    FcChar8 *text = FcPatternFormat(match, reinterpret_cast<const FcChar8 *>(kRendering));
    // The byte array takes its own copy, which is why fontconfig's string can be freed right
    // after.
    const QByteArray answer(reinterpret_cast<const char *>(text));
    FcStrFree(text);
    FcPatternDestroy(match);
    return answer;
}

// The faces a text falls back on, best first, for a character its family lacks.
QStringList fallbacks(FcConfig *config, const QByteArray &name)
{
    FcPattern *pattern = prepared(config, name);
    FcResult result;
    // FcTrue trims the list, leaving out faces that add no characters to those before them.
    FcFontSet *sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    QStringList files;
    // Six files at most are compared; a null result gives an empty list.
    for (int i = 0; sorted && i < sorted->nfont && files.size() < 6; ++i) {
        FcChar8 *file = nullptr;
        // The string still belongs to the pattern: it is copied here and must not be freed, and it
        // is gone once the set is destroyed.
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files << QString::fromUtf8(reinterpret_cast<const char *>(file));
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return files;
}

} // namespace

/// The app's own font configuration stands in for the system's: every font the app asks for
/// must come out as the same face rendered the same way.
class FontConfigurationTest : public QObject {
    Q_OBJECT

    FcConfig *m_system = nullptr; // fontconfig's own current one, as any program loads it
    // Owned and destroyed with the test object, unlike m_system, which is only borrowed:
    // FcConfigGetCurrent() hands out no reference to release.
    Config m_app;

private slots:
    void initTestCase()
    {
        m_system = FcConfigGetCurrent();
        m_app.reset(createAppFontConfiguration());
        QVERIFY(m_system);
        QVERIFY(m_app);
    }

    // The rows cover weights, slants, a scaled colour font, generic names and a family that may
    // not be installed, where the answer rests on the substitution rules.
    void facesRenderAsUnderTheSystemConfiguration_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::newRow("Roboto") << QByteArray("Roboto:pixelsize=16");
        QTest::newRow("Roboto thin, large") << QByteArray("Roboto:weight=thin:pixelsize=52");
        QTest::newRow("Roboto light italic") << QByteArray("Roboto:weight=light:slant=italic:pixelsize=13");
        QTest::newRow("Roboto black italic") << QByteArray("Roboto:weight=black:slant=italic:pixelsize=22");
        QTest::newRow("Roboto bold (synthetic)") << QByteArray("Roboto:weight=bold:pixelsize=15");
        QTest::newRow("colour emoji, scaled") << QByteArray("Noto Color Emoji:pixelsize=16");
        QTest::newRow("Qt's default family") << QByteArray("Sans Serif:pixelsize=12");
        QTest::newRow("sans-serif") << QByteArray("sans-serif:pixelsize=12");
        QTest::newRow("monospace") << QByteArray("monospace:pixelsize=12");
        QTest::newRow("unknown family") << QByteArray("Helvetica Neue:pixelsize=14");
        QTest::newRow("DejaVu italic (synthetic slant absent)") << QByteArray("DejaVu Sans:slant=italic:pixelsize=9");
    }

    void facesRenderAsUnderTheSystemConfiguration()
    {
        QFETCH(QByteArray, pattern);
        const QByteArray expected = rendering(m_system, pattern);
        // Guards against an empty success: if neither configuration found a font, both would
        // answer "no match" and compare equal.
        QVERIFY2(expected.contains(".ttf"), expected.constData());
        QCOMPARE(rendering(m_app.get(), pattern), expected);
    }

    void charactersRobotoLacksFallBackAsBefore()
    {
        const QStringList expected = fallbacks(m_system, "Roboto:pixelsize=16");
        // With a single face there would be no fallback order to compare.
        QVERIFY(expected.size() > 1);
        QCOMPARE(fallbacks(m_app.get(), "Roboto:pixelsize=16"), expected);
    }

    void aUsersOwnConfigurationIsLeftAlone()
    {
        // With this variable set, useAppFontConfiguration() must return false and leave the
        // current configuration in place. Comparing pointers shows that it is still the same
        // object, not merely an equal one.
        qputenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf");
        QVERIFY(!useAppFontConfiguration());
        QCOMPARE(FcConfigGetCurrent(), m_system);
        qunsetenv("FONTCONFIG_FILE");
    }
};

QTEST_GUILESS_MAIN(FontConfigurationTest)
#include "FontConfigurationTest.moc"
