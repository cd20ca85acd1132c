# The Debian package (cpack -G DEB, or ./setup.sh package): the executable in /usr/bin, the
# program's own files in /usr/share/tessaly, where the program finds them beside ../share.
include(GNUInstallDirs)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

set(pkg ${CMAKE_BINARY_DIR}/package)
set(src ${CMAKE_SOURCE_DIR}/packaging)
# A fresh installation database of its own: the build folder's copy holds whatever was done with it.
add_custom_command(OUTPUT ${pkg}/data/datas.mdb
  COMMAND ${CMAKE_COMMAND} -E rm -f ${pkg}/data/datas.mdb
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg}/data
  COMMAND tessaly_makedb ${pkg}/data/datas.mdb
  DEPENDS tessaly_makedb
  COMMENT "Making the package's installation database")
add_custom_command(OUTPUT ${pkg}/tessaly.png
  COMMAND ${RSVG_CONVERT} -w 256 -h 256 -o ${pkg}/tessaly.png ${src}/tessaly.svg
  DEPENDS ${src}/tessaly.svg
  COMMENT "Drawing the 256 px icon")
# Documents are compressed without names or times, so a package made twice is the same.
set(compressed)
foreach(doc changelog tessaly.1)
  add_custom_command(OUTPUT ${pkg}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${src}/${doc} ${pkg}/${doc}
    COMMAND ${GZIP} -9nf ${pkg}/${doc}
    DEPENDS ${src}/${doc})
  list(APPEND compressed ${pkg}/${doc}.gz)
endforeach()
add_custom_target(package_files ALL DEPENDS ${pkg}/data/datas.mdb ${pkg}/tessaly.png ${compressed})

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
# Libraries are named by dpkg-shlibdeps; the platform plugins and Qt's Chinese texts are
# loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
