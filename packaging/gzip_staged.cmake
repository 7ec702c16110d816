# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of each package before it is
# made: every file of CPACK_VORN_GZIPPED is replaced by its `gzip -9n` copy, which holds
# no name or time, so that the same sources give the same package.
foreach(file IN LISTS CPACK_VORN_GZIPPED)
  set(path "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "gzip_staged: ${path} was not staged")
  endif()
  execute_process(COMMAND gzip -9nf "${path}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
