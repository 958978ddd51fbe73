# Paints the pictures afresh into OUT and compares them byte for byte with the committed ones in
# ASSETS: committed artwork must be what the painter makes.
execute_process(COMMAND ${PAINTER} ${OUT} RESULT_VARIABLE painted)
if(NOT painted EQUAL 0)
  message(FATAL_ERROR "the painter failed (${painted})")
endif()
foreach(name tabletop.bmp wall.jpg shelf.jpg teilomat.ico teilomat.xpm)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${ASSETS}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "assets/${name} is not what tools/paint_assets paints; regenerate it")
  endif()
endforeach()
