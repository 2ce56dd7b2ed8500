# Compiler settings shared by every target of the program: each library and
# executable links calderis_common instead of repeating flags.
add_library(calderis_common INTERFACE)
target_compile_features(calderis_common INTERFACE cxx_std_20)
target_compile_options(calderis_common INTERFACE
  -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(calderis_common INTERFACE
  QT_DISABLE_DEPRECATED_BEFORE=0x060000)
target_include_directories(calderis_common INTERFACE ${PROJECT_SOURCE_DIR})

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
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8")
endfunction()
