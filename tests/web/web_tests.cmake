# The web build's tests' native helper, built and run by tests/web/run.sh only (./test's web
# stage): the Linux build's title menu to compare with, and the harness's screens told apart for
# the browser's driver.
add_executable(web_shots EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/shots.cpp ${NATIVE_GAME})
target_link_libraries(web_shots PRIVATE e2e_harness)
