/*
 * Holds fontconfig rules as XML text inside the program, builds a configuration from them and
 * makes it the one this process uses. Rules for the pattern edit a request before a font is
 * chosen; rules for the font edit the chosen face. A colour bitmap of 128 pixels asked for at 32,
 * for instance, gets the factor 32/128 = 0.25, which then scales its matrix. Building and making
 * current are separate steps, so a configuration can also be built without touching the
 * process-wide one.
 */
#include "platform/FontConfiguration.h"

#include <QtGlobal>

namespace brisquel {

namespace {

// The system's folders and caches, and of its rules those that change how the app's text looks.
constexpr char kConfiguration[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <selectfont>
    <rejectfont>
      <glob>*.dpkg-tmp</glob>
      <glob>*.dpkg-new</glob>
      <pattern><patelt name="scalable"><bool>false</bool></patelt></pattern>
    </rejectfont>
  </selectfont>

  <match target="pattern">
    <edit name="antialias" mode="append"><bool>true</bool></edit>
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
    <edit name="lcdfilter" mode="append"><const>lcddefault</const></edit>
  </match>

  <!-- Qt's default family and the generic names, as the system resolves them. -->
  <match target="pattern">
    <test qual="any" name="family"><string>sans serif</string></test>
    <edit name="family" mode="assign" binding="same"><string>sans-serif</string></edit>
  </match>
  <match target="pattern">
    <test qual="any" name="family"><string>sans</string></test>
    <edit name="family" mode="assign" binding="same"><string>sans-serif</string></edit>
  </match>
  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>

  <!-- Colour bitmap fonts (the emoji) are scaled to the size asked for. -->
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <edit name="pixelsizefixupfactor" mode="assign">
      <divide><name target="pattern">pixelsize</name><name target="font">pixelsize</name></divide>
    </edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <test name="pixelsizefixupfactor" compare="not_eq"><double>1.0</double></test>
    <edit name="matrix" mode="assign">
      <times>
        <name>matrix</name>
        <matrix><name>pixelsizefixupfactor</name><double>0</double>
                <double>0</double><name>pixelsizefixupfactor</name></matrix>
      </times>
    </edit>
    <edit name="size" mode="assign"><divide><name>size</name><name>pixelsizefixupfactor</name></divide></edit>
  </match>

  <!-- A face asked for in a slant or weight it lacks is drawn slanted or emboldened. -->
  <match target="font">
    <test name="slant"><const>roman</const></test>
    <test target="pattern" name="slant" compare="not_eq"><const>roman</const></test>
    <edit name="matrix" mode="assign">
      <times><name>matrix</name><matrix><double>1</double><double>0.2</double><double>0</double><double>1</double></matrix></times>
    </edit>
    <edit name="slant" mode="assign"><const>oblique</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
</fontconfig>
)";

} // namespace

// Works on a fresh configuration object and leaves the current one alone. The caller gets the
// single reference made here and has to give it back, even after handing the configuration to
// fontconfig.
FcConfig *createAppFontConfiguration()
{
    FcConfig *config = FcConfigCreate();
    // The order matters: the font folders to scan are known only once the text is parsed, and the
    // scan fills the font set that matching searches. A failing step skips those after it. FcTrue
    // makes fontconfig report errors in the text.
    if (config
        && FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(kConfiguration), FcTrue)
        && FcConfigBuildFonts(config))
        return config;
    // A half-built configuration is released here, so callers get either a complete one or null.
    if (config)
        FcConfigDestroy(config);
    return nullptr;
}

// On false nothing has been replaced, and fontconfig loads its usual configuration at the first
// font lookup.
bool useAppFontConfiguration()
{
    // Being set is enough, even to an empty value. Checked first, so that no folders are scanned
    // for a configuration that would not be used.
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE"))
        return false;
    FcConfig *config = createAppFontConfiguration();
    if (!config)
        return false;
    // The result is kept because the reference must be dropped whether or not this succeeds.
    const bool current = FcConfigSetCurrent(config);
    FcConfigDestroy(config); // the current configuration holds its own reference
    return current;
}

} // namespace brisquel
