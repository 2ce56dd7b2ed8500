# The core of the program: the data module and every operation unit
# (*_ops) of the window folders, with the few plain helpers they share. It
# links Qt Core and Qt Sql only, so an operation cannot show a window or a
# message box: a widget include there fails to compile, and the check below
# stops the configuration when someone puts a GUI library on its link line.
set(calderis_core_folders frontdesk billing cards masterdata reports)
set(calderis_core_helpers masterdata/trimmed.h reports/statementmodel.h)

file(GLOB calderis_core_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/data/*.cpp ${PROJECT_SOURCE_DIR}/data/*.h)
foreach(folder ${calderis_core_folders})
  file(GLOB ops CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*_ops.cpp ${PROJECT_SOURCE_DIR}/${folder}/*_ops.h)
  list(APPEND calderis_core_sources ${ops})
endforeach()
foreach(helper ${calderis_core_helpers})
  list(APPEND calderis_core_sources ${PROJECT_SOURCE_DIR}/${helper})
endforeach()

add_library(calderis_core STATIC ${calderis_core_sources})
target_link_libraries(calderis_core PUBLIC calderis_common Qt6::Core Qt6::Sql SQLite::SQLite3 PostgreSQL::PostgreSQL)

# The window libraries take every file of their folder except the core's.
set(CALDERIS_CORE_EXCLUDE "(_ops\\.(cpp|h)|/trimmed\\.h|/statementmodel\\.h)$")

include(${CMAKE_CURRENT_LIST_DIR}/ForbidGui.cmake)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL calderis_forbid_gui calderis_core)
