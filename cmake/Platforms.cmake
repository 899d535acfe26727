# Only the Debian desktop build is made and tested. An Android configuration would get half
# way (no platform/android/ code, no manifest, no Qt for Android kit) before failing somewhere
# obscure, so it stops here with a pointer to what a port needs. Read before project(), while
# the NDK's toolchain file has not failed on a machine without the NDK.
function(brisquel_refuse_untried_platform)
  set(android FALSE)
  if(CMAKE_SYSTEM_NAME STREQUAL "Android" OR ANDROID OR DEFINED ANDROID_ABI OR DEFINED ANDROID_NDK
     OR DEFINED CMAKE_ANDROID_NDK OR CMAKE_TOOLCHAIN_FILE MATCHES "[Aa]ndroid")
    set(android TRUE)
  endif()
  if(android)
    message(FATAL_ERROR
      "Brisquel is built and tested for the Debian desktop only; an Android build is not made "
      "here. See \"Porting to Android\" in docs/ARCHITECTURE.md for what a port adds "
      "(platform/android/, the Qt for Android kit and toolchain, the manifest, FCM).")
  endif()
endfunction()
brisquel_refuse_untried_platform()
