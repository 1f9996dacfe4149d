# Run by CPack after the install into its staging directory: the package's
# manual pages are compressed, as Debian wants them (gzip -9n: no name and
# no time stamp, so two builds give the same bytes).
file(GLOB_RECURSE oyez_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
list(FILTER oyez_pages INCLUDE REGEX "/man/man1/[^/]*\\.1$")
foreach(page ${oyez_pages})
  execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
