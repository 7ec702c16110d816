# The Debian package and the tarball: `cmake --workflow --preset package` configures,
# builds and makes both in build/package. They hold the same files, the .deb under /usr:
# bin/vorn (stripped), the manual page, the bash completion, the copyright and the
# changelog, the last two as Debian wants them in share/doc/vorn. The .deb's program is
# linked to Debian's libc; the tarball's is linked statically, so that it runs on any
# x86-64 Linux whatever C library it has, or none.

install(FILES ${PROJECT_SOURCE_DIR}/completion/vorn.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME vorn)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_LIST_DIR}/changelog
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(TARGET vorn_static)
  # Installed only into the tarball, in the place of the program linked to libc.
  install(TARGETS vorn_static RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT tarball_program EXCLUDE_FROM_ALL)
  set(CPACK_VORN_TARBALL_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};tarball_program;/")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/tarball_program.cmake)
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VENDOR "the vorn developers")
set(CPACK_PACKAGE_CONTACT "vorn maintainers <maintainers@users.noreply.c-seed-835626ae.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://c-seed-835626ae.example/maintainers/vorn")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "converter for lists of bulletin-board systems in the .BBS format")
set(CPACK_PACKAGE_DESCRIPTION [[
vorn converts lists of bulletin-board systems kept in the binary .BBS
format, entries of 173 bytes, to and from text: a labelled report to
read, raw text of six lines an entry, CSV, JSON Lines and JSON.
It is exact both ways, byte for byte, and streams lists of any size
through fixed buffers. It also checks dumps, drops doubles, sorts
lists and compares them.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The manual page and the changelog are gzipped in the staged tree of each package, so
# that `cmake --install` still installs the page as it is written.
set(CPACK_VORN_GZIPPED
  ${CMAKE_INSTALL_MANDIR}/man1/vorn.1
  ${CMAKE_INSTALL_DOCDIR}/changelog)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/gzip_staged.cmake)

include(CPack)
