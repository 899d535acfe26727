# brisquel_add_test(NAME SOURCES <files> LIBS <libs> [ENV <VAR=value>...])
# One Qt Test executable registered with CTest. Every test runs offscreen with
# a pinned time zone and language unless it sets its own.
function(brisquel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Amsterdam;LANG=en_GB.UTF-8;LC_ALL=C.UTF-8;BRISQUEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};BRISQUEL_BINARY_DIR=${PROJECT_BINARY_DIR};${T_ENV}"
    TIMEOUT 120)
endfunction()
