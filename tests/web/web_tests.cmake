# The web build's tests' native helper, built and run by tests/web/run.sh only (./test's web
# stage): the Linux build's title menu to compare with, and the harness's screens told apart for
# the browser's driver.
add_executable(web_shots EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/web/shots.cpp ${E2E_HARNESS})
target_include_directories(web_shots PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e)
target_compile_options(web_shots PRIVATE ${WARN})
target_compile_definitions(web_shots PRIVATE PANACELLA_BIN="$<TARGET_FILE:panacella>")
target_link_libraries(web_shots PRIVATE X11::X11 ZLIB::ZLIB GTest::gtest)
add_dependencies(web_shots panacella)
