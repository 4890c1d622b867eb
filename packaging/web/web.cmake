# The game for a browser page, built with emscripten by scripts/web.sh: panacella.js and
# panacella.wasm, one function (Panacella) that a page calls to start the game on its canvas.
# The interface is written at the top of platform.js.

set(WEB_DIR ${CMAKE_CURRENT_LIST_DIR})

# The game's loop waits in rest(1); there the page must have its turn, so the wait unwinds the
# program's stack (ASYNCIFY) and winds it back. Only the routines between main and the wait are
# made able to: every other one stays as fast and small as it was. A wait reached through any
# other routine stops the program with an error, so a new caller of rest() comes here. The
# optimiser inlines some of them into main before the list is applied: those are named all the
# same (it warns that it found no such routine), so the list holds whatever it keeps.
set(WEB_WAITERS
  main __main_void __main_argc_argv
  _Z12startTheGamev
  rest rest_callback
  timer_rest sys_yield_timeslice)
list(JOIN WEB_WAITERS "','" WEB_WAITERS_JOINED)

target_link_options(panacella PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=Panacella -sENVIRONMENT=web
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY=1 "-sASYNCIFY_ONLY=['${WEB_WAITERS_JOINED}']"
  --js-library=${WEB_DIR}/platform.js --pre-js=${WEB_DIR}/pre.js)
set_property(TARGET panacella APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/platform.js
  ${WEB_DIR}/pre.js)

# The test stage's build (scripts/web.sh --probes) adds what its checks and benchmark read of the
# running game: players' builds carry none of it.
option(PANACELLA_WEB_PROBES "Add the web checks' probes (tests/web/probes.*)" OFF)
if(PANACELLA_WEB_PROBES)
  target_sources(panacella PRIVATE ${CMAKE_SOURCE_DIR}/tests/web/probes.cpp)
  target_link_options(panacella PRIVATE --js-library=${CMAKE_SOURCE_DIR}/tests/web/probes.js)
  set_property(TARGET panacella APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tests/web/probes.js)
endif()
