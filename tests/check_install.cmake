# Installs the build as a package would, once into PREFIX and once staged under DESTDIR for another
# prefix, and checks that a desktop finds the program, its menu entry, its icons, its AppStream data
# and its manual pages there, and that a staged install writes nothing outside DESTDIR.
set(sizes 16 22 24 32 48 64 96 128 256 512)
set(files bin/teilomat share/applications/teilomat.desktop share/pixmaps/teilomat.xpm
    share/metainfo/${APP_ID}.metainfo.xml share/man/man1/teilomat.1.gz
    share/man/de/man1/teilomat.1.gz share/doc/teilomat/copyright share/doc/teilomat/changelog.gz)
foreach(size IN LISTS sizes)
  list(APPEND files share/icons/hicolor/${size}x${size}/apps/teilomat.png)
endforeach()

# Installs into root (DESTDIR when given) with the prefix and checks the files arrived.
function(install_and_check root prefix destdir)
  file(REMOVE_RECURSE ${root})
  set(env)
  if(destdir)
    set(env ${CMAKE_COMMAND} -E env DESTDIR=${destdir})
  endif()
  execute_process(COMMAND ${env} ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                  RESULT_VARIABLE installed OUTPUT_QUIET)
  if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${prefix} (DESTDIR '${destdir}') failed (${installed})")
  endif()
  foreach(path IN LISTS files)
    if(NOT EXISTS ${root}/${path})
      message(FATAL_ERROR "${path} was not installed under ${root}")
    endif()
  endforeach()
  execute_process(COMMAND desktop-file-validate ${root}/share/applications/teilomat.desktop
                  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "the menu entry is not valid: ${said}")
  endif()
endfunction()

install_and_check(${PREFIX} ${PREFIX} "")

# A prefix that exists nowhere on this machine, so anything written outside DESTDIR shows.
set(staged_prefix /opt/teilomat-install-test-prefix)
if(EXISTS ${staged_prefix})
  message(FATAL_ERROR "${staged_prefix} exists already: remove it, it is this test's own")
endif()
set(stage ${PREFIX}-staged)
install_and_check(${stage}${staged_prefix} ${staged_prefix} ${stage})
if(EXISTS ${staged_prefix})
  file(REMOVE_RECURSE ${staged_prefix})
  message(FATAL_ERROR "a DESTDIR install wrote into ${staged_prefix} itself")
endif()
