# The Windows build's end-to-end tests, built and run by tests/windows/run.sh only (./test's
# Windows stage): the harness of the Linux build's tests starting the program under Wine, some
# of those tests as they are, the Windows build's own, which compare it with the binary built
# here, and the measurement of the clock under Wine (bench/windows_clock.cpp), run apart.
set(WINDOWS_E2E_SRCS)
file(GLOB WINDOWS_OWN CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
# The shared tests are listed, with the filter run.sh gives them, in shared_tests.txt.
set(WINDOWS_SHARED ${CMAKE_SOURCE_DIR}/tests/windows/shared_tests.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WINDOWS_SHARED})
file(STRINGS ${WINDOWS_SHARED} shared REGEX "^[a-z]")
foreach(line IN LISTS shared)
  string(REGEX REPLACE " .*" "" t "${line}")
  list(APPEND WINDOWS_E2E_SRCS ${CMAKE_SOURCE_DIR}/tests/e2e/${t}_e2e_test.cpp)
endforeach()
list(APPEND WINDOWS_E2E_SRCS ${CMAKE_SOURCE_DIR}/bench/windows_clock.cpp)
list(REMOVE_DUPLICATES WINDOWS_E2E_SRCS)
add_executable(e2e_windows_tests EXCLUDE_FROM_ALL ${WINDOWS_E2E_SRCS} ${WINDOWS_OWN})
target_link_libraries(e2e_windows_tests PRIVATE e2e_harness GTest::gtest_main)
target_compile_definitions(e2e_windows_tests PRIVATE
  PANACELLA_WINE_RUN="${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh"
  PANACELLA_SMALL_FONT="${CMAKE_SOURCE_DIR}/assets/fonts/00-small.font")
