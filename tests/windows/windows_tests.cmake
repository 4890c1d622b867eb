# The Windows build's end-to-end tests, built and run by tests/windows/run.sh only (./test's
# Windows stage): the harness of the Linux build's tests starting the program under Wine, some
# of those tests as they are, and the Windows build's own, which compare it with the binary built
# here.
set(WINDOWS_E2E_SRCS ${E2E_HARNESS})
list(FILTER WINDOWS_E2E_SRCS EXCLUDE REGEX "/native_game\\.cpp$")
file(GLOB WINDOWS_OWN CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
# The shared tests are listed, with the filter run.sh gives them, in shared_tests.txt.
set(WINDOWS_SHARED ${CMAKE_SOURCE_DIR}/tests/windows/shared_tests.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WINDOWS_SHARED})
file(STRINGS ${WINDOWS_SHARED} shared REGEX "^[a-z]")
foreach(line IN LISTS shared)
  string(REGEX REPLACE " .*" "" t "${line}")
  list(APPEND WINDOWS_E2E_SRCS ${CMAKE_SOURCE_DIR}/tests/e2e/${t}_e2e_test.cpp)
endforeach()
list(REMOVE_DUPLICATES WINDOWS_E2E_SRCS)
add_executable(e2e_windows_tests EXCLUDE_FROM_ALL ${WINDOWS_E2E_SRCS} ${WINDOWS_OWN})
target_include_directories(e2e_windows_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e)
target_link_libraries(e2e_windows_tests PRIVATE warnings)
target_compile_definitions(e2e_windows_tests PRIVATE PANACELLA_BIN="$<TARGET_FILE:panacella>"
  PANACELLA_WINE_RUN="${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh"
  PANACELLA_SMALL_FONT="${CMAKE_SOURCE_DIR}/assets/fonts/00-small.font")
target_link_libraries(e2e_windows_tests PRIVATE X11::X11 X11::Xtst ZLIB::ZLIB GTest::gtest
  GTest::gtest_main)
add_dependencies(e2e_windows_tests panacella)
