# Installation and the Debian package: the files made for them at build time, where each file
# goes under the prefix, the package's own check, and CPack's settings.
include(GNUInstallDirs)

# Debian's games policy puts game programs in <prefix>/games; an install into ~/.local may want
# the launcher in bin instead, which is on the PATH there.
set(PANACELLA_GAMESDIR games CACHE STRING "Folder under the prefix for the panacella launcher")
# Software centres link to the home page and fetch the screenshots from where the source tree's
# docs/ folder is served. The game has no web home yet: the default is a reserved name that
# claims no one's domain, and the software-centre ID is that name reversed.
set(PANACELLA_MEDIA_URL "https://example.invalid/panacella/" CACHE STRING
  "Web address of the source tree, ending in /, for the home page and software-centre screenshots")
set(PANACELLA_DEVELOPER_ID invalid.example)
set(PANACELLA_APPSTREAM_ID ${PANACELLA_DEVELOPER_ID}.panacella)

set(PANACELLA_SUMMARY "Satirical arcade game about the cures that cure nothing")
set(CPACK_PACKAGE_CONTACT "Panacella maintainers <maintainers@example.invalid>")
set(PKG_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(PKG ${CMAKE_BINARY_DIR}/packaging)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${PKG_SRC}/description.txt)

# The launcher finds the game by this path relative to its own folder, whatever the prefix.
file(RELATIVE_PATH GAME_FROM_LAUNCHER ${CMAKE_INSTALL_PREFIX}/${PANACELLA_GAMESDIR}
  ${CMAKE_INSTALL_FULL_LIBEXECDIR}/panacella/panacella)
configure_file(${PKG_SRC}/panacella-launch.in ${PKG}/panacella-launch @ONLY)

# The copyright file carries the licence's own text from LICENSE, in the copyright format's
# layout: every line indented by one space, an empty line written as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" at)
string(SUBSTRING "${licence}" ${at} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " LICENSE_BODY " ${licence}")
# It names the Debian package, and so the doc folder, of each library the game links to as this
# machine has it: the releases name some differently (Debian 13 renamed them with a t64 suffix).
# The compiler finds the library as the linker would; dpkg says which package owns its file.
function(package_of_library file fallback outvar)
  set(pkg ${fallback})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(IS_ABSOLUTE "${path}")
    # The development link names the versioned file its runtime package ships; dpkg knows that
    # file by its folder's last part and its name (the folder itself may be /lib or /usr/lib).
    get_filename_component(real ${path} REALPATH)
    get_filename_component(dir ${real} DIRECTORY)
    get_filename_component(dir ${dir} NAME)
    get_filename_component(name ${real} NAME)
    execute_process(COMMAND dpkg-query -S "*/${dir}/${name}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE st ERROR_QUIET)
    if(st EQUAL 0 AND owner MATCHES "^([^:, ]+)")
      set(pkg ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${outvar} ${pkg} PARENT_SCOPE)
endfunction()
package_of_library(liballeg.so liballegro4.4 PKG_ALLEGRO)
package_of_library(libdumb.so libdumb1 PKG_DUMB)
package_of_library(libaldmb.so libaldmb1 PKG_ALDMB)
package_of_library(libc.so.6 libc6 PKG_LIBC)
package_of_library(libX11.so libx11-6 PKG_X11)
package_of_library(libXrandr.so libxrandr2 PKG_XRANDR)
package_of_library(libXinerama.so libxinerama1 PKG_XINERAMA)
configure_file(${PKG_SRC}/copyright.in ${PKG}/copyright @ONLY)

# The package's long description, one paragraph per blank-line-separated block, is also the
# software-centre description.
file(READ ${PKG_SRC}/description.txt desc)
string(STRIP "${desc}" desc)
string(REPLACE "&" "&amp;" desc "${desc}")
string(REPLACE "<" "&lt;" desc "${desc}")
string(REGEX REPLACE "\n[ \t]*\n[ \t\n]*" "@PARA@" desc "${desc}")
string(REPLACE "\n" " " desc "${desc}")
string(REPLACE "@PARA@" "</p>\n    <p>" desc "${desc}")
set(PANACELLA_DESCRIPTION_XML "    <p>${desc}</p>")
configure_file(${PKG_SRC}/panacella.metainfo.xml.in ${PKG}/${PANACELLA_APPSTREAM_ID}.metainfo.xml
  @ONLY)

# Manual page and changelog, compressed as Debian wants them: at the highest level, with no
# name or time stamp inside, so that the same sources make the same package.
configure_file(${PKG_SRC}/panacella.6.in ${PKG}/panacella.6 @ONLY)
configure_file(${PKG_SRC}/changelog ${PKG}/changelog COPYONLY)
foreach(doc panacella.6 changelog)
  add_custom_command(OUTPUT ${PKG}/${doc}.gz
    COMMAND gzip -9nkf ${PKG}/${doc}
    DEPENDS ${PKG}/${doc}
    COMMENT "Compressing ${doc}")
endforeach()

# The icons, drawn by the icon tool from the game's own art at each hicolor size.
set(ICON_SIZES 16 32 48 64 128 256)
set(ICONS)
foreach(s IN LISTS ICON_SIZES)
  list(APPEND ICONS ${CMAKE_BINARY_DIR}/icons/hicolor/${s}x${s}/apps/panacella.png)
endforeach()
add_custom_command(OUTPUT ${ICONS}
  COMMAND icon ${CMAKE_BINARY_DIR}/icons
  DEPENDS icon
  COMMENT "Desktop icons")
add_custom_target(package_files ALL DEPENDS ${ICONS} ${PKG}/panacella.6.gz ${PKG}/changelog.gz)
if(TARGET e2e_tests) # its installation test installs these
  add_dependencies(e2e_tests package_files)
endif()

install(TARGETS panacella RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/panacella)
install(PROGRAMS ${PKG}/panacella-launch DESTINATION ${PANACELLA_GAMESDIR} RENAME panacella)
install(FILES ${PKG_SRC}/panacella.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PKG}/${PANACELLA_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PKG}/panacella.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PKG}/copyright ${PKG}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package check builds the package from the tested build and runs Debian's checkers on it.
if(PANACELLA_TESTS AND NOT PANACELLA_SANITIZE)
  add_test(NAME package COMMAND ${CMAKE_SOURCE_DIR}/tests/package/check.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package PROPERTIES LABELS package TIMEOUT 600)
endif()

set(CPACK_PACKAGE_NAME panacella)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PANACELLA_SUMMARY})
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PKG_SRC}/description.txt)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
