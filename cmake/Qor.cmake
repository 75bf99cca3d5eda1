# Common build settings and helpers of the suite.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-fast-math)
  # GCC 12's optimiser reports a false overlap inside <string> wherever a
  # literal is added to a temporary string ("text" + std::string(...)); later
  # releases no longer do, and unoptimised builds never did.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)
  endif()
endif()
# The suite's own code stays free of warnings: what the builds of the tests
# (scripts/build test, opt) see is an error. Headers of other libraries come
# in as system headers, whose warnings the compiler does not show.
if(QOR_WERROR)
  add_compile_options(-Werror)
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
  # Qt's test library for the tests that send keys and mouse events, without
  # the folders it writes into every compiled source (QT_TESTCASE_SOURCEDIR,
  # unused here), which would make each checkout's objects differ.
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_library(qor_qt_test INTERFACE)
  target_link_libraries(qor_qt_test INTERFACE $<LINK_ONLY:Qt6::Test>)
  target_include_directories(qor_qt_test SYSTEM INTERFACE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(qor_qt_test INTERFACE QT_TESTLIB_LIB)
endif()

# Version numbers of every module and program (four numbers).
set(QOR_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(QOR_VERSION_MINOR ${PROJECT_VERSION_MINOR})
set(QOR_VERSION_PATCH ${PROJECT_VERSION_PATCH})
set(QOR_VERSION_BUILD ${PROJECT_VERSION_TWEAK})

# The leak checker's suppressions, one list for every test: scripts/lsan.supp,
# handed to the tests through LSAN_OPTIONS and also compiled into each test
# program, so that a test run by hand has them too.
set(QOR_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/scripts/lsan.supp)
set(QOR_LSAN_SOURCE ${CMAKE_BINARY_DIR}/generated/qor_lsan_suppressions.cpp)
file(STRINGS ${QOR_LSAN_SUPPRESSIONS} _qor_lsan_lines REGEX "^[a-z_]+:")
list(JOIN _qor_lsan_lines "\\n" _qor_lsan_text)
set(_qor_lsan_cpp "// Generated from scripts/lsan.supp: leaks of system libraries the suite does not own.\n")
# Weak, so that a test program that still brings its own list links.
string(APPEND _qor_lsan_cpp "extern \"C\" __attribute__((visibility(\"default\"), used, weak)) "
                            "const char* __lsan_default_suppressions() {\n"
                            "  return \"${_qor_lsan_text}\\n\";\n}\n")
file(CONFIGURE OUTPUT ${QOR_LSAN_SOURCE} CONTENT "${_qor_lsan_cpp}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QOR_LSAN_SUPPRESSIONS})

# qor_test_built_files(<test> <MACRO> <target> [<MACRO> <target>...])
# Builds each target before the test and gives the test's sources the text
# macro MACRO, the full path of the target's file (a const char*). The path
# is found when the test runs, from the test program's place in the build
# folder, so that the compiled test is the same in every checkout and the
# compiler cache serves it to a fresh one (tests/support/BuiltFile.h).
function(qor_test_built_files test)
  set(pairs ${ARGN})
  target_compile_options(${test} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-include tests/support/BuiltFile.h>)
  while(pairs)
    list(POP_FRONT pairs macro target)
    add_dependencies(${test} ${target})
    target_compile_definitions(${test} PRIVATE
      "${macro}=(::qortest::BuiltFile(\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${target}>,${CMAKE_BINARY_DIR}>\"))")
  endwhile()
endfunction()

# qor_add_test(<name> SOURCES <files...> LIBS <targets...> [MODULES <targets...>])
# A GoogleTest program run by CTest, headless and with its own scratch folders.
# Each of MODULES (loadable modules, board drivers, programs) is built before
# the test, which finds its full path in QOR_MODULE_<TARGET> (a const char*;
# qor_test_built_files), the target's name in capitals (QOR_MODULE_SIMBOARD_QSBDIO8A).
function(qor_add_test name)
  if(NOT QOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;MODULES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${QOR_LSAN_SOURCE})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  foreach(module IN LISTS T_MODULES)
    string(TOUPPER "${module}" macro)
    string(MAKE_C_IDENTIFIER "QOR_MODULE_${macro}" macro)
    qor_test_built_files(${name} ${macro} ${module})
  endforeach()
  # The list is asked for when CTest runs: a program with the sanitizers may
  # take far longer than the default 5 s to start on a loaded machine.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # The environment of every discovered test. (A list given through
  # gtest_discover_tests' PROPERTIES loses all but its first element.)
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==["
    "QT_QPA_PLATFORM=offscreen;QOR_BUILD_DIR=${CMAKE_BINARY_DIR};QOR_MODULE_DIR=${QOR_MODULE_DIR};"
    "QOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};"
    "LSAN_OPTIONS=suppressions=${QOR_LSAN_SUPPRESSIONS}:print_suppressions=0]==])\n"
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

# qor_add_fuzzer(<name> SOURCES <files...> TARGETS <targets...>
#                [FLAGS <compiler flags...>] [LINK <linker flags...>] [COMMENT <text>])
# A libFuzzer program built with clang beside the main build (which may use
# another compiler) into ${CMAKE_BINARY_DIR}/fuzz/<name>: the fuzzer's own
# SOURCES, linked with the code of the static or shared library TARGETS, whose
# sources are compiled again with clang (one object per source, each with its
# header dependencies) and put into one archive per target, so that only what
# the fuzzer uses is linked, in the order given. With the tests, CTest runs it
# as <name without _fuzzer>_fuzz for a bounded time over a corpus that starts
# from the seeds folder next to the calling CMakeLists.txt. Nothing is built
# when clang is missing.
function(qor_add_fuzzer name)
  find_program(QOR_CLANGXX clang++)
  find_program(QOR_LLVM_AR NAMES llvm-ar ar)
  if(NOT QOR_CLANGXX OR NOT QOR_LLVM_AR)
    return()
  endif()
  cmake_parse_arguments(F "" "COMMENT" "SOURCES;TARGETS;FLAGS;LINK" ${ARGN})
  set(fuzzer ${CMAKE_BINARY_DIR}/fuzz/${name})
  set(objdir ${CMAKE_BINARY_DIR}/fuzz/${name}.dir)
  set(flags -std=c++20 -O1 -g -fsanitize=fuzzer-no-link,address,undefined
            -I${PROJECT_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated ${F_FLAGS})

  # One clang object of a source file, in the list named by `out`.
  function(_qor_fuzz_object source out)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER "${rel}" stem)
    set(object ${objdir}/${stem}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${QOR_CLANGXX} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${rel} for ${name}"
      VERBATIM)
    set(${out} ${${out}} ${object} PARENT_SCOPE)
  endfunction()

  set(objects)
  foreach(source IN LISTS F_SOURCES)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    _qor_fuzz_object(${source} objects)
  endforeach()
  set(archives)
  foreach(target IN LISTS F_TARGETS)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    set(targetObjects)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${sourceDir})
      _qor_fuzz_object(${source} targetObjects)
    endforeach()
    set(archive ${objdir}/lib${target}.a)
    add_custom_command(OUTPUT ${archive}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
      COMMAND ${QOR_LLVM_AR} rcs ${archive} ${targetObjects}
      DEPENDS ${targetObjects}
      VERBATIM)
    list(APPEND archives ${archive})
  endforeach()
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${QOR_CLANGXX} -fsanitize=fuzzer,address,undefined ${objects} ${archives} ${F_LINK} -o ${fuzzer}
    DEPENDS ${objects} ${archives}
    COMMENT "${F_COMMENT}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${fuzzer})

  if(QOR_TESTS)
    string(REGEX REPLACE "_fuzzer$" "_fuzz" test ${name})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus)
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              sh -c "mkdir -p '${corpus}' && exec '${fuzzer}' -max_total_time=20 -rss_limit_mb=2048 -print_final_stats=1 '${corpus}' '${CMAKE_CURRENT_SOURCE_DIR}/seeds'")
    set_tests_properties(${test} PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# qor_add_module(<name> SOURCES <files...> LIBS <targets...>
#                [VERSION a.b.c.d] [DESCRIPTION <text>] [PRODUCT <text>]
#                [BITMAPS <NAME> <file.bmp> ...] [OUTPUT_DIRECTORY <dir>]
#                [EXPORT_MAP <file.map>])
# A loadable component module or board driver: <name>.so in ${QOR_MODULE_DIR}
# (or OUTPUT_DIRECTORY, for test fixtures that the install step must not
# register), hidden visibility, exporting only what QOR_EXPORT marks. With
# EXPORT_MAP, a linker version script ("global:" the module's entry points,
# "local: *"), the dynamic table holds those names and nothing else: the
# templates of the standard library that the compiler emits with default
# visibility stay inside the module.
# The module carries its version information (VERSION, default the suite's
# version; DESCRIPTION and PRODUCT texts) and named bitmap resources, read
# with GetFileVersionInfo/VerQueryValue and FindResource/LoadBitmap
# (platform/win32/WinResource.h).
function(qor_add_module name)
  cmake_parse_arguments(M "" "OUTPUT_DIRECTORY;VERSION;DESCRIPTION;PRODUCT;EXPORT_MAP" "SOURCES;LIBS;BITMAPS" ${ARGN})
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
  if(M_EXPORT_MAP)
    get_filename_component(map "${M_EXPORT_MAP}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS "${map}")
      message(FATAL_ERROR "${name}: no export map ${map}")
    endif()
    target_link_options(${name} PRIVATE "-Wl,--version-script=${map}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
  set(_qor_file_type VFT_DLL)
  set(_qor_file_name ${name}.so)
  _qor_module_resources(${name})
endfunction()

# qor_add_program(<name> SOURCES <files...> LIBS <targets...>
#                 [VERSION a.b.c.d] [DESCRIPTION <text>] [PRODUCT <text>]
#                 [BITMAPS <NAME> <file.bmp> ...] [OUTPUT_DIRECTORY <dir>])
# A program: the executable <name> in ${CMAKE_BINARY_DIR}/bin (or
# OUTPUT_DIRECTORY), carrying the same version information and bitmap
# resources as a module; the program reads them from its own file with
# GetModuleFileName(nullptr, ...), GetFileVersionInfo and VerQueryValue.
function(qor_add_program name)
  cmake_parse_arguments(M "" "OUTPUT_DIRECTORY;VERSION;DESCRIPTION;PRODUCT" "SOURCES;LIBS;BITMAPS" ${ARGN})
  add_executable(${name} ${M_SOURCES})
  if(M_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${M_OUTPUT_DIRECTORY})
  endif()
  target_link_libraries(${name} PRIVATE qor_win32 ${M_LIBS})
  set(_qor_file_type VFT_APP)
  set(_qor_file_name ${name})
  _qor_module_resources(${name})
endfunction()

# A C++ text literal of a CMake string.
function(_qor_c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Writes <name>_resources.cpp with the module's or program's resource records
# (uses the M_* variables of qor_add_module or qor_add_program, and
# _qor_file_type and _qor_file_name).
macro(_qor_module_resources name)
  if(NOT M_VERSION)
    set(M_VERSION "${QOR_VERSION_MAJOR}.${QOR_VERSION_MINOR}.${QOR_VERSION_PATCH}.${QOR_VERSION_BUILD}")
  endif()
  if(NOT M_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "${name}: VERSION must be four numbers a.b.c.d, not '${M_VERSION}'")
  endif()
  set(_qv ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  foreach(_n IN LISTS _qv)
    if(_n GREATER 65535)
      message(FATAL_ERROR "${name}: each VERSION number must be at most 65535")
    endif()
  endforeach()
  list(GET _qv 0 _qa)
  list(GET _qv 1 _qb)
  list(GET _qv 2 _qc)
  list(GET _qv 3 _qd)
  if(NOT DEFINED M_DESCRIPTION)
    set(M_DESCRIPTION "${name}")
  endif()
  if(NOT DEFINED M_PRODUCT)
    set(M_PRODUCT "${PROJECT_NAME}")
  endif()
  set(_qs "")
  foreach(_pair "FileDescription;${M_DESCRIPTION}" "ProductName;${M_PRODUCT}" "FileVersion;${M_VERSION}"
                "ProductVersion;${M_VERSION}" "InternalName;${name}" "OriginalFilename;${_qor_file_name}")
    list(GET _pair 0 _key)
    list(GET _pair 1 _value)
    _qor_c_string(_lit "${_value}")
    string(APPEND _qs "      \"${_key}\" \"\\0\" ${_lit} \"\\0\"\n")
  endforeach()
  set(_qsrc "// Generated by the build: the resources of ${name}.\n")
  string(APPEND _qsrc "#include \"platform/win32/WinResource.h\"\n\nnamespace {\n\n")
  string(APPEND _qsrc "#define QOR_VERSION_STRINGS\n${_qs}")
  string(REPLACE "\n      \"" " \\\n      \"" _qsrc "${_qsrc}")
  string(APPEND _qsrc "\nQOR_RESOURCE_SECTION const QorVersionRecord<sizeof(QOR_VERSION_STRINGS)> qor_version_resource = {\n"
    "    {QOR_RESOURCE_MAGIC, sizeof(QorVersionRecord<sizeof(QOR_VERSION_STRINGS)>), 16, \"#1\",\n"
    "     sizeof(VS_FIXEDFILEINFO) + sizeof(QOR_VERSION_STRINGS), 0},\n"
    "    {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, (${_qa}u << 16) | ${_qb}u, (${_qc}u << 16) | ${_qd}u,\n"
    "     (${_qa}u << 16) | ${_qb}u, (${_qc}u << 16) | ${_qd}u, VS_FFI_FILEFLAGSMASK, 0, VOS_NT_WINDOWS32, ${_qor_file_type}, 0, 0, 0},\n"
    "    QOR_VERSION_STRINGS};\n")
  list(LENGTH M_BITMAPS _qn)
  math(EXPR _qodd "${_qn} % 2")
  if(_qodd)
    message(FATAL_ERROR "${name}: BITMAPS takes pairs of a name and a .bmp file")
  endif()
  set(_qi 0)
  while(_qi LESS _qn)
    list(GET M_BITMAPS ${_qi} _qname)
    math(EXPR _qj "${_qi} + 1")
    list(GET M_BITMAPS ${_qj} _qfile)
    get_filename_component(_qfile "${_qfile}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    string(LENGTH "${_qname}" _qlen)
    if(_qlen EQUAL 0 OR _qlen GREATER 47)
      message(FATAL_ERROR "${name}: a bitmap name has 1 to 47 characters")
    endif()
    file(READ "${_qfile}" _qmagic LIMIT 2 HEX)
    if(NOT _qmagic STREQUAL "424d")
      message(FATAL_ERROR "${name}: ${_qfile} is not a .bmp file")
    endif()
    file(READ "${_qfile}" _qhex OFFSET 14 HEX)
    string(LENGTH "${_qhex}" _qsize)
    math(EXPR _qsize "${_qsize} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _qbytes "${_qhex}")
    _qor_c_string(_qlit "${_qname}")
    string(APPEND _qsrc "\nQOR_RESOURCE_SECTION const QorResourceRecord<${_qsize}> qor_bitmap_resource_${_qi} = {\n"
      "    {QOR_RESOURCE_MAGIC, sizeof(QorResourceRecord<${_qsize}>), 2, ${_qlit}, ${_qsize}, 0},\n"
      "    {${_qbytes}}};\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_qfile}")
    math(EXPR _qi "${_qi} + 2")
  endwhile()
  string(APPEND _qsrc "\n}  // namespace\n")
  set(_qout ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
  file(WRITE ${_qout}.new "${_qsrc}")
  configure_file(${_qout}.new ${_qout} COPYONLY)
  target_sources(${name} PRIVATE ${_qout})
endmacro()
