# Read by CPack before each package is made (CPACK_PROJECT_CONFIG_FILE). The tarball takes
# everything the .deb holds but the program linked to libc, and the statically linked one
# in its place.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_VORN_TARBALL_PROJECTS}")
endif()
