# Common build settings and helpers of the suite.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-fast-math)
endif()

if(QOR_SANITIZE)
  # vptr checks do not work across modules that are loaded with RTLD_LOCAL and
  # hidden visibility: every module has its own type information.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()

set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# Loadable component modules and board drivers.
set(QOR_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)

if(QOR_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# Version numbers of every module and program (four numbers).
set(QOR_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(QOR_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(QOR_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(QOR_VERSION_BUILD ${PROJECT_VERSION_TWEAK})

# qor_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program run by CTest, headless and with its own scratch folders.
function(qor_add_test name)
  if(NOT QOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The environment of every discovered test. (A list given through
  # gtest_discover_tests' PROPERTIES loses all but its first element.)
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==["
    "QT_QPA_PLATFORM=offscreen;QOR_BUILD_DIR=${CMAKE_BINARY_DIR};QOR_MODULE_DIR=${QOR_MODULE_DIR};"
    "QOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# qor_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(qor_add_benchmark name)
  if(NOT QOR_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qor_add_module(<name> SOURCES <files...> LIBS <targets...> [OUTPUT_DIRECTORY <dir>])
# A loadable component module or board driver: <name>.so in ${QOR_MODULE_DIR}
# (or OUTPUT_DIRECTORY, for test fixtures that the install step must not
# register), hidden visibility, exporting only what QOR_EXPORT marks.
function(qor_add_module name)
  cmake_parse_arguments(M "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT M_OUTPUT_DIRECTORY)
    set(M_OUTPUT_DIRECTORY ${QOR_MODULE_DIR})
  endif()
  add_library(${name} MODULE ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE qor_win32 ${M_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
endfunction()
