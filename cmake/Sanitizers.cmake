# -DBRISQUEL_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
# Every finding is fatal, leaks included; the suppression files in tests/sanitizers/ hold the
# few findings that are not ours. With clang the code is also instrumented for libFuzzer, so
# the fuzz harnesses of tests/fuzz/ link against the same libraries as the tests.
option(BRISQUEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(BRISQUEL_LIBFUZZER OFF)
set(BRISQUEL_SANITIZER_ENV "")
set(BRISQUEL_FUZZ_ENV "")
if(BRISQUEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(BRISQUEL_SANITIZE) # for the few tests whose figures the sanitizers change
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(BRISQUEL_LIBFUZZER ON)
  endif()
  set(supp ${PROJECT_SOURCE_DIR}/tests/sanitizers)
  # Qt's libraries have no frame pointers: only the slow unwinder gives leak stacks deep
  # enough for the suppressions to match. Qt Test's own crash dump would run gdb on every
  # finding, which the sanitizer report makes redundant.
  set(BRISQUEL_SANITIZER_ENV
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1"
    "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=${supp}/ubsan.supp"
    "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0"
    "QTEST_DISABLE_STACK_DUMP=1")
  # The fuzzers keep the fast unwinder: the slow one would cost most of their executions.
  set(BRISQUEL_FUZZ_ENV
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1"
    "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=${supp}/ubsan.supp"
    "LSAN_OPTIONS=suppressions=${supp}/lsan.supp")
endif()
