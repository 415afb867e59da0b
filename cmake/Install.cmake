# The installed layout. The programs look for their data in ../share/qelvane beside their own
# folder (src/datafolder), as in the build tree, so the folders are fixed here: bin and share
# under the prefix, whatever the prefix.
set(QELVANE_APP_ID org.qelvane.Qelvane)
set(QELVANE_HOMEPAGE "https://qelvane.example.org" CACHE STRING
    "Where the project is published; the AppStream file links it and takes the screenshots from its docs/")

install(TARGETS qelvane qelvane-watch RUNTIME DESTINATION bin)

# Shipped data: the demo clip and the language files, as the build puts them.
install(FILES ${QELVANE_DEMO_CLIP} DESTINATION share/qelvane)
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/qelvane/lang DESTINATION share/qelvane FILES_MATCHING PATTERN "*.lag")

# The user guide, which the About page opens, with the pictures it shows.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/qelvane)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/qelvane/docs
        FILES_MATCHING PATTERN "*.png" PATTERN "man" EXCLUDE)

# The desktop's menu entry, icon and software-centre description.
install(FILES ${PROJECT_SOURCE_DIR}/resources/${QELVANE_APP_ID}.desktop DESTINATION share/applications)
configure_file(${PROJECT_SOURCE_DIR}/resources/${QELVANE_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/resources/${QELVANE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/resources/${QELVANE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/qelvane.svg
        DESTINATION share/icons/hicolor/scalable/apps RENAME ${QELVANE_APP_ID}.svg)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/qelvane-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${QELVANE_APP_ID}.png)
endforeach()

# Manual pages, compressed as the desktop's man reader expects them in a package.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(page qelvane.1 qelvane-watch.1)
  set(compressed ${CMAKE_BINARY_DIR}/share/man/man1/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
                     COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${compressed}
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}
                     COMMENT "Compressing the manual page ${page}")
  list(APPEND manual_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION share/man/man1)
