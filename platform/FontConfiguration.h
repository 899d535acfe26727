#pragma once

#include <fontconfig/fontconfig.h>

namespace brisquel {

/// Makes an app-owned fontconfig configuration current for this process, before the first font
/// is looked up. The system's configuration is some thirty files of rules that fontconfig parses
/// at start and then runs again for every font engine Qt sets up, while the app draws nearly all
/// of its text in its own embedded Roboto faces. The app's configuration keeps the system's font
/// folders and caches (the colour emoji font and the scripts Roboto lacks still fall back) and
/// gives the rendering Debian's defaults give Roboto: grey antialiasing, slight hinting, the
/// default LCD filter, scaled colour bitmaps. Programs the app starts keep the system's
/// configuration (nothing goes through the environment), and a user who points FONTCONFIG_FILE
/// at a configuration of their own gets that one. Returns whether the app's configuration is in
/// use.
bool useAppFontConfiguration();

/// The app's configuration with its fonts, owned by the caller (FcConfigDestroy), or null when
/// fontconfig cannot build it.
FcConfig *createAppFontConfiguration();

} // namespace brisquel
