# Compiler settings shared by every target of the program: each library and
# executable links calderis_common instead of repeating flags.
add_library(calderis_common INTERFACE)
target_compile_features(calderis_common INTERFACE cxx_std_20)
target_compile_options(calderis_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(calderis_common INTERFACE QT_DISABLE_DEPRECATED_BEFORE=0x060000)
target_include_directories(calderis_common INTERFACE ${PROJECT_SOURCE_DIR})

# CALDERIS_SANITIZE=ON compiles and links every library, executable and test
# with AddressSanitizer and UndefinedBehaviorSanitizer; undefined behaviour
# stops the program instead of being reported and passed over. The tests get
# more time, as the instrumented code runs slower.
option(CALDERIS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(CALDERIS_TEST_TIMEOUT_FACTOR 1)
set(CALDERIS_SANITIZER_ENV "")
if(CALDERIS_SANITIZE)
  set(calderis_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(calderis_common INTERFACE ${calderis_sanitize_flags})
  target_link_options(calderis_common INTERFACE ${calderis_sanitize_flags})
  set(CALDERIS_TEST_TIMEOUT_FACTOR 3)
  # Any report fails the test: the program aborts at the first one, and the
  # executables a test starts inherit the same settings.
  set(CALDERIS_ASAN_OPTIONS "halt_on_error=1:abort_on_error=1:detect_leaks=1")
  set(CALDERIS_SANITIZER_ENV
    "ASAN_OPTIONS=${CALDERIS_ASAN_OPTIONS}"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1")
endif()

# calderis_folder_library(NAME [EXCLUDE regex] LIBS ...): a static library of
# every source file of the current folder (new files join without editing).
function(calderis_folder_library name)
  cmake_parse_arguments(L "" "EXCLUDE;INCLUDE" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(L_INCLUDE)
    list(FILTER sources INCLUDE REGEX "${L_INCLUDE}")
  endif()
  if(NOT sources)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC calderis_common ${L_LIBS})
endfunction()

# calderis_add_test(NAME SOURCES... LIBS ...): one Qt Test executable run by
# CTest offscreen, with a time limit so that a stuck dialog cannot hang a run.
function(calderis_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE calderis_common Qt6::Test ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${CALDERIS_TEST_TIMEOUT_FACTOR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8")
  if(CALDERIS_SANITIZER_ENV)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${CALDERIS_SANITIZER_ENV})
  endif()
endfunction()
