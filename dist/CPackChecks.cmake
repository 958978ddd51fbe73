# Read by cpack before it packs: a package without the software centre's screenshots would point
# its AppStream data at pictures it does not carry, so it is not built.
foreach(shot IN LISTS CPACK_TEILOMAT_SCREENSHOTS)
  if(NOT EXISTS ${shot})
    message(FATAL_ERROR "${shot} is missing: build the package with `make package`, which takes the "
                        "screenshots first (cmake --build build --target screenshots)")
  endif()
endforeach()
