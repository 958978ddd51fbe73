# Looks inside the unpacked package (UNPACKED) as a distribution's tools would: the files it holds,
# the menu entry (desktop-file-validate), the AppStream data (appstreamcli, every hint counts), the
# icons' pixel sizes against their folders, the screenshots' against what the AppStream data says,
# and the manual pages (man's own warnings).
set(share ${UNPACKED}/usr/share)
set(metainfo ${share}/metainfo/${APP_ID}.metainfo.xml)
set(problems)

# Width and height of a PNG from its header, into <var>_width and <var>_height; empty if not a PNG.
function(png_size path var)
  file(READ ${path} head LIMIT 24 HEX)
  set(width "")
  set(height "")
  if(head MATCHES "^89504e470d0a1a0a0000000d49484452(........)(........)$")
    math(EXPR width "0x${CMAKE_MATCH_1}")
    math(EXPR height "0x${CMAKE_MATCH_2}")
  endif()
  set(${var}_width "${width}" PARENT_SCOPE)
  set(${var}_height "${height}" PARENT_SCOPE)
endfunction()

# What the package holds, and nothing else.
set(sizes 16 22 24 32 48 64 96 128 256 512)
set(expected usr/bin/teilomat usr/share/applications/teilomat.desktop
    usr/share/metainfo/${APP_ID}.metainfo.xml usr/share/pixmaps/teilomat.xpm
    usr/share/man/man1/teilomat.1.gz usr/share/man/de/man1/teilomat.1.gz
    usr/share/doc/teilomat/copyright usr/share/doc/teilomat/changelog.gz
    usr/share/teilomat/screenshots/start.png usr/share/teilomat/screenshots/values.png
    usr/share/teilomat/screenshots/frame.png)
foreach(size IN LISTS sizes)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/teilomat.png)
endforeach()
file(GLOB_RECURSE held RELATIVE ${UNPACKED} ${UNPACKED}/*)
list(SORT expected)
list(SORT held)
if(NOT held STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${held})
  set(extra ${held})
  list(REMOVE_ITEM extra ${expected})
  list(APPEND problems "the package lacks [${missing}] and holds unexpected [${extra}]")
endif()

# Validators: a non-zero exit or any issue line (E: error, W: warning, I: info, P: pedantic) fails.
foreach(check "${DESKTOP_FILE_VALIDATE};${share}/applications/teilomat.desktop"
              "${APPSTREAMCLI};validate;--pedantic;--no-net;${metainfo}"
              "${APPSTREAMCLI};validate-tree;--pedantic;--no-net;${UNPACKED}")
  execute_process(COMMAND ${check} RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed OR said MATCHES "(^|\n)[EWIP]: " OR said MATCHES "error|warning")
    list(JOIN check " " command)
    list(APPEND problems "${command} (exit ${failed}):\n${said}")
  endif()
endforeach()

# Every icon's pixel size is the size its folder names.
file(GLOB icons ${share}/icons/hicolor/*/apps/*.png)
foreach(icon IN LISTS icons)
  png_size(${icon} icon)
  if(NOT icon MATCHES "/([0-9]+)x([0-9]+)/apps/[^/]+$" OR NOT icon_width STREQUAL CMAKE_MATCH_1
     OR NOT icon_height STREQUAL CMAKE_MATCH_2)
    list(APPEND problems "${icon} is ${icon_width} x ${icon_height} pixels")
  endif()
endforeach()

# The screenshots are PNGs of the size the AppStream data gives them, and the release it lists is
# this version.
file(READ ${metainfo} xml)
string(REGEX MATCHALL "width=\"[0-9]+\" height=\"[0-9]+\">[^<]*/[a-z]+\\.png" images "${xml}")
list(LENGTH images count)
if(NOT count EQUAL 3)
  list(APPEND problems "the AppStream data lists ${count} screenshots, not 3")
endif()
foreach(image IN LISTS images)
  string(REGEX MATCH "width=\"([0-9]+)\" height=\"([0-9]+)\">[^<]*/([a-z]+\\.png)" _ "${image}")
  set(width ${CMAKE_MATCH_1})
  set(height ${CMAKE_MATCH_2})
  set(shot ${share}/teilomat/screenshots/${CMAKE_MATCH_3})
  if(NOT EXISTS ${shot})
    list(APPEND problems "the package lacks the screenshot ${CMAKE_MATCH_3}")
    continue()
  endif()
  png_size(${shot} shot)
  if(NOT shot_width STREQUAL width OR NOT shot_height STREQUAL height)
    list(APPEND problems "${shot} is '${shot_width}' x '${shot_height}', not ${width} x ${height}")
  endif()
endforeach()
if(NOT xml MATCHES "<release version=\"${VERSION}\" date=\"[0-9-]+\"")
  list(APPEND problems "the AppStream release list does not name version ${VERSION}")
endif()

# The manual pages format without a warning from man or groff and name this version.
foreach(page man/man1/teilomat.1.gz man/de/man1/teilomat.1.gz)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          ${MAN} --warnings -E UTF-8 -l ${share}/${page}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(failed OR NOT warnings STREQUAL "" OR NOT text MATCHES "Teilomat ${VERSION}")
    list(APPEND problems "man ${page} (exit ${failed}): ${warnings}")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
