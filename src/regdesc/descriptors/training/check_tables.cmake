# Regenerates every generated table into OUTPUT_DIR and compares each, byte for byte, with
# its file in SOURCE_DIR/src/regdesc/descriptors/tables (both ways: no table missing, no
# table left over). Run by CTest (descriptors_tables_regenerate).
set(committed_dir ${SOURCE_DIR}/src/regdesc/descriptors/tables)
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${OUTPUT_DIR})
execute_process(COMMAND ${GENERATOR} ${SOURCE_DIR}/examples ${OUTPUT_DIR}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed with status ${status}")
endif()
file(GLOB generated RELATIVE ${OUTPUT_DIR} ${OUTPUT_DIR}/*)
file(GLOB committed RELATIVE ${committed_dir} ${committed_dir}/*)
list(SORT generated)
list(SORT committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "the generator writes [${generated}] but descriptors/tables holds [${committed}]")
endif()
foreach(table IN LISTS generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${OUTPUT_DIR}/${table} ${committed_dir}/${table} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${table} differs from the regenerated table")
  endif()
endforeach()
