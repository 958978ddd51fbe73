# Paints the pictures afresh into OUT (emptied first, so only this run's files are there) and
# compares them byte for byte with the committed ones in ASSETS: committed artwork must be what the
# painter makes.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PAINTER} ${OUT} RESULT_VARIABLE painted)
if(NOT painted EQUAL 0)
  message(FATAL_ERROR "the painter failed (${painted})")
endif()
# Every file the painter writes is compared, so a new size of icon cannot go unchecked, and every
# committed picture must come from the painter.
file(GLOB_RECURSE painted_names RELATIVE ${OUT} ${OUT}/*)
file(GLOB_RECURSE committed_names RELATIVE ${ASSETS} ${ASSETS}/*.bmp ${ASSETS}/*.jpg ${ASSETS}/*.ico
     ${ASSETS}/*.xpm ${ASSETS}/*.png)
list(SORT painted_names)
list(SORT committed_names)
if(NOT painted_names STREQUAL committed_names)
  message(FATAL_ERROR "the painter writes [${painted_names}] but assets/ holds [${committed_names}]")
endif()
foreach(name IN LISTS painted_names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${ASSETS}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "assets/${name} is not what tools/paint_assets paints; regenerate it")
  endif()
endforeach()
