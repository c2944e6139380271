# Regenerates the trained tables into OUTPUT_DIR and compares them byte for byte with the
# files in SOURCE_DIR/src/regdesc/descriptors. Run by CTest (descriptors_tables_regenerate).
set(tables esift_pca_avg.cpp esift_pca_base.cpp pca_sift_avgs.cpp pca_sift_eigs.cpp
  sc_pca_avg.cpp sc_pca_base.cpp)
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${GENERATOR} ${SOURCE_DIR}/examples ${OUTPUT_DIR}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed with status ${status}")
endif()
foreach(table IN LISTS tables)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${OUTPUT_DIR}/${table} ${SOURCE_DIR}/src/regdesc/descriptors/${table} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${table} differs from the regenerated table")
  endif()
endforeach()
