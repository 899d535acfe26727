# brisquel_add_test(NAME SOURCES <files> LIBS <libs> [ENV <VAR=value>...])
# One Qt Test executable registered with CTest. Every test runs offscreen with
# a pinned time zone and language unless it sets its own; in a sanitizer build it also
# carries the sanitizers' options.
function(brisquel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(env QT_QPA_PLATFORM=offscreen TZ=Europe/Amsterdam LANG=en_GB.UTF-8 LC_ALL=C.UTF-8
    BRISQUEL_SOURCE_DIR=${PROJECT_SOURCE_DIR} BRISQUEL_BINARY_DIR=${PROJECT_BINARY_DIR}
    ${BRISQUEL_SANITIZER_ENV} ${T_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()

# brisquel_library(NAME <deps>...)
# A subsystem library of every .cpp/.h in the calling folder; a folder without sources yet
# defines nothing.
function(brisquel_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# Adds every child folder of the calling folder that has a CMakeLists.txt.
function(brisquel_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
