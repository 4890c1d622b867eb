# The Windows program, cross-built with MinGW-w64 by scripts/windows.sh: one executable, linked
# statically so that it needs only the system's own DLLs, started as a windowed program (no
# console), carrying the game's icon, its manifest and its version information as resources.
enable_language(RC)

set(WIN_GEN ${CMAKE_BINARY_DIR}/windows)
set(PANACELLA_ICO ${WIN_GEN}/panacella.ico)
add_custom_command(OUTPUT ${PANACELLA_ICO}
  COMMAND icon --ico ${PANACELLA_ICO}
  DEPENDS icon
  COMMENT "Windows icon")
set(PANACELLA_MANIFEST ${WIN_GEN}/panacella.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/panacella.manifest.in ${PANACELLA_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/panacella.rc.in ${WIN_GEN}/panacella.rc @ONLY)
set_source_files_properties(${WIN_GEN}/panacella.rc PROPERTIES OBJECT_DEPENDS
  "${PANACELLA_ICO};${PANACELLA_MANIFEST}")

target_sources(panacella PRIVATE ${WIN_GEN}/panacella.rc)
set_target_properties(panacella PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(panacella PRIVATE -static -static-libgcc -static-libstdc++)
