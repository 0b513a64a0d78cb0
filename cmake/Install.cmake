# SPDX-License-Identifier: GPL-3.0-or-later
# What `make install` and the package put where: the three programs, the desktop
# entry with its icon and file type, the manual pages and the documents.
# Icons and manual pages are rendered from their sources in packaging/.
include(GNUInstallDirs)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)

set(TARNWELL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(TARNWELL_RENDERED_DIR ${CMAKE_BINARY_DIR}/rendered)
set(renderedFiles)

set(TARNWELL_ICON_SIZES 48 128)
foreach(size IN LISTS TARNWELL_ICON_SIZES)
  set(png ${TARNWELL_RENDERED_DIR}/icons/${size}x${size}/tarnwell.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TARNWELL_RENDERED_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${TARNWELL_PACKAGING_DIR}/tarnwell.svg
    DEPENDS ${TARNWELL_PACKAGING_DIR}/tarnwell.svg
    COMMENT "Rendering the ${size} pixel icon" VERBATIM)
  list(APPEND renderedFiles ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

foreach(page tarnwell.1 tarnwell-decode.1 tarnwell-station.1)
  set(gz ${TARNWELL_RENDERED_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -DMODE=man -DSCDOC=${SCDOC} -DGZIP=${GZIP}
            -DINPUT=${TARNWELL_PACKAGING_DIR}/${page}.scd -DOUTPUT=${gz}
            -P ${CMAKE_SOURCE_DIR}/cmake/RenderPackagingFile.cmake
    DEPENDS ${TARNWELL_PACKAGING_DIR}/${page}.scd ${CMAKE_SOURCE_DIR}/cmake/RenderPackagingFile.cmake
    COMMENT "Rendering the manual page ${page}" VERBATIM)
  list(APPEND renderedFiles ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

set(changelogGz ${TARNWELL_RENDERED_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelogGz}
  COMMAND ${CMAKE_COMMAND} -DMODE=gzip -DGZIP=${GZIP}
          -DINPUT=${TARNWELL_PACKAGING_DIR}/changelog -DOUTPUT=${changelogGz}
          -P ${CMAKE_SOURCE_DIR}/cmake/RenderPackagingFile.cmake
  DEPENDS ${TARNWELL_PACKAGING_DIR}/changelog ${CMAKE_SOURCE_DIR}/cmake/RenderPackagingFile.cmake
  COMMENT "Compressing the changelog" VERBATIM)
list(APPEND renderedFiles ${changelogGz})

add_custom_target(tarnwell_packaging_files ALL DEPENDS ${renderedFiles})

# The changelog's newest entry names the release; a version bump in one place
# without the other is caught here rather than in the package.
file(STRINGS ${TARNWELL_PACKAGING_DIR}/changelog changelogTop LIMIT_COUNT 1)
if(NOT changelogTop MATCHES "^tarnwell \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelogTop}', "
                      "but the project version is ${PROJECT_VERSION}: add an entry for it.")
endif()

install(TARGETS tarnwell tarnwell-decode tarnwell-station RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Relocations resolved at start and then read-only, as Debian builds its programs.
target_link_options(tarnwell PRIVATE LINKER:-z,relro,-z,now)
target_link_options(tarnwell-decode PRIVATE LINKER:-z,relro,-z,now)
target_link_options(tarnwell-station PRIVATE LINKER:-z,relro,-z,now)
install(FILES ${TARNWELL_PACKAGING_DIR}/tarnwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARNWELL_PACKAGING_DIR}/tarnwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TARNWELL_PACKAGING_DIR}/tarnwell-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME tarnwell.xml)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${TARNWELL_PACKAGING_DIR}/copyright ${changelogGz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
