# The Debian package (cpack -G DEB, or ./setup.sh package): the executable in /usr/bin, the
# program's own files in /usr/share/tessaly, where the program finds them beside ../share.
include(GNUInstallDirs)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(pkg ${CMAKE_BINARY_DIR}/package)
set(src ${CMAKE_SOURCE_DIR}/packaging)
# The package's own files are made afresh by every install, so every package made has its own and
# two made from one build show that they come out the same: a fresh installation database (the
# build folder's holds whatever was done with it) made the same bytes each time, the 256 px icon
# drawn from the SVG, and the documents compressed without names or times.
install(CODE "
  file(REMOVE_RECURSE \"${pkg}\")
  file(MAKE_DIRECTORY \"${pkg}/data\")
  execute_process(COMMAND \"$<TARGET_FILE:tessaly_makedb>\" --reproducible \"${pkg}/data/datas.mdb\"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND \"${RSVG_CONVERT}\" -w 256 -h 256 -o \"${pkg}/tessaly.png\" \"${src}/tessaly.svg\"
                  COMMAND_ERROR_IS_FATAL ANY)
  foreach(doc changelog tessaly.1)
    file(COPY_FILE \"${src}/\${doc}\" \"${pkg}/\${doc}\")
    execute_process(COMMAND \"${GZIP}\" -9nf \"${pkg}/\${doc}\" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
")
install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/img ${CMAKE_SOURCE_DIR}/resources/skins
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaly)
install(FILES ${pkg}/data/datas.mdb DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaly/data)
install(FILES ${src}/org.tessaly.Tessaly.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${src}/org.tessaly.Tessaly.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${src}/tessaly.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${pkg}/tessaly.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${pkg}/tessaly.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${src}/copyright ${pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaly)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessaly developers <tessaly@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "books of a small tea shop")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessaly keeps a tea shop's stock lots of raw and net tea, blends, counter
sales by the kilogram, returns to suppliers, debts, expenses, the daily
statistics and the settlement in one encrypted database file. Its windows
are in Chinese.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc) # Debian has no office section; the menu entry says Office
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries are named by dpkg-shlibdeps; Qt's Chinese texts are loaded at run time, so they are
# named here. The X11 platform plugin comes with libqt6gui6 (qt6-qpa-plugins holds only VNC and
# touch plugins), so the library's own depends bring it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Same bytes from the same commit: CPack sorts the files and owns them by root; CPackProject.cmake
# sees to the umask and the date.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/CPackProject.cmake)
set(CPACK_TESSALY_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CPack)
