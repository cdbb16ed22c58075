# The Debian package of the application, built by CPack (`make package`): the executable, its
# desktop entry, icons and AppStream metadata, with the copyright file and changelog Debian
# asks for. Dependencies come from the executable's shared libraries, plus the GStreamer
# plugins the web view needs to play the sites' H.264/AAC videos.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(SORVANI_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(SORVANI_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/sorvani")

install(FILES "${SORVANI_PACKAGING_DIR}/com.velmor.tayora-desktop.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${CMAKE_SOURCE_DIR}/../assets/icon.svg"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
  RENAME com.velmor.tayora-desktop.svg)
install(FILES "${SORVANI_PACKAGING_DIR}/copyright" DESTINATION "${SORVANI_DOC_DIR}")

# Debian wants the changelog and the manual page compressed, reproducibly (no name or time stamp
# in the header).
set(SORVANI_GZIPPED "")
foreach(file IN ITEMS changelog sorvani.1)
  set(gzipped "${CMAKE_BINARY_DIR}/packaging/${file}.gz")
  add_custom_command(
    OUTPUT "${gzipped}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/packaging"
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" "${SORVANI_PACKAGING_DIR}/${file}" "${gzipped}"
    DEPENDS "${SORVANI_PACKAGING_DIR}/${file}"
    COMMENT "Compressing ${file} for the package"
    VERBATIM)
  list(APPEND SORVANI_GZIPPED "${gzipped}")
endforeach()
add_custom_target(sorvani_package_docs ALL DEPENDS ${SORVANI_GZIPPED})
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${SORVANI_DOC_DIR}")
install(FILES "${CMAKE_BINARY_DIR}/packaging/sorvani.1.gz"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvani)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Velmor)
set(CPACK_PACKAGE_CONTACT "Velmor <velmor@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch anime and read manga from Indonesian fan sites")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Sorvani reads the pages of three Indonesian fan sites and shows their anime
lists, release schedule, episodes with their servers, movies and manga chapters
in one window, in Indonesian. The watch history, favorites and reading
positions stay on this machine and travel between machines as a backup file;
favorites that gain new episodes or chapters are announced as desktop
notifications.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/velmor/tayora-desktop")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-libav, gstreamer1.0-plugins-good")
# gstreamer1.0-gl lets the web view draw video without copies where a GPU is present;
# fonts-noto-cjk draws the Japanese in anime titles, which would otherwise show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-gl, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# Only the application: the host's test helpers install nothing, and nothing else may slip in.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};sorvani;ALL;/")
include(CPack)
