# The Python package `regdesc`: the extension _regdesc (python/src/, one binding file per
# library module) and the pure-Python files of python/regdesc/, assembled into
# <build>/python/regdesc so that PYTHONPATH=<build>/python imports the built package.
# Included by the top-level CMakeLists.txt when REGDESC_BUILD_PYTHON is on.

set(REGDESC_PYTHON_DIR ${PROJECT_BINARY_DIR}/python/regdesc)

file(GLOB regdesc_python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/src/*.cpp)
pybind11_add_module(_regdesc ${regdesc_python_sources})
target_include_directories(_regdesc PRIVATE ${PROJECT_SOURCE_DIR}/python/src)
# regdesc_tool: the batch jobs run by the tool's own code (batch_binding.cpp), so that a
# job run from Python writes the bytes `regdesc --batch` writes.
target_link_libraries(_regdesc PRIVATE regdesc_tool regdesc ${REGDESC_PRIVATE_LIBS})
target_compile_definitions(_regdesc PRIVATE REGDESC_VERSION="${PROJECT_VERSION}")
set_target_properties(_regdesc PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${REGDESC_PYTHON_DIR})

# The pure-Python files are copied beside the extension whenever they change.
file(GLOB regdesc_python_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/regdesc/*.py
  ${PROJECT_SOURCE_DIR}/python/regdesc/*.pyi ${PROJECT_SOURCE_DIR}/python/regdesc/py.typed)
set(regdesc_python_copies "")
foreach(source IN LISTS regdesc_python_files)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${REGDESC_PYTHON_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${REGDESC_PYTHON_DIR}/${name}
    DEPENDS ${source}
    COMMENT "Copying python/regdesc/${name}")
  list(APPEND regdesc_python_copies ${REGDESC_PYTHON_DIR}/${name})
endforeach()
add_custom_target(regdesc_python ALL DEPENDS _regdesc ${regdesc_python_copies})

# The pytest suite of python/tests, against the built package and the built tool; left
# out, with a message, when the interpreter has no pytest.
if(REGDESC_BUILD_TESTS)
  execute_process(COMMAND ${Python_EXECUTABLE} -c "import pytest"
    RESULT_VARIABLE regdesc_python_no_pytest OUTPUT_QUIET ERROR_QUIET)
  if(regdesc_python_no_pytest)
    message(STATUS "regdesc: no pytest for ${Python_EXECUTABLE}: the Python tests are not run")
  endif()
endif()
if(REGDESC_BUILD_TESTS AND NOT regdesc_python_no_pytest)
  add_test(NAME python_tests
    COMMAND ${Python_EXECUTABLE} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests)
  set_tests_properties(python_tests PROPERTIES ENVIRONMENT
    "PYTHONPATH=${PROJECT_BINARY_DIR}/python;REGDESC_TOOL_PATH=$<TARGET_FILE:regdesc_cli>;REGDESC_SOURCE_DIR=${PROJECT_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1")
endif()
