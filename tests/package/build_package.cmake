# Builds the Debian package as `make package` does (the screenshots of the real program, then
# CPack) into DEB, and unpacks it into UNPACKED for the checks that look inside.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target screenshots
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "taking the screenshots failed (${failed})")
endif()
file(REMOVE ${DEB})
execute_process(COMMAND ${CPACK} -G DEB WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${DEB})
  message(FATAL_ERROR "cpack did not build ${DEB} (${failed})")
endif()
file(REMOVE_RECURSE ${UNPACKED})
execute_process(COMMAND dpkg-deb -x ${DEB} ${UNPACKED} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg-deb cannot unpack ${DEB} (${failed})")
endif()
