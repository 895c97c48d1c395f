# A module is a static library built from every source under some folders.
# New files are picked up without touching CMake (CONFIGURE_DEPENDS).
function(vorthune_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vorthune_module(<name> DIRS <dirs...> [EXCLUDE <regex>] [PCH_FROM <target>])
# PCH_FROM uses the precompiled headers of a target built with the same flags.
function(vorthune_module name)
  cmake_parse_arguments(M "" "EXCLUDE;PCH_FROM" "DIRS" ${ARGN})
  vorthune_glob(srcs ${M_DIRS})
  if(M_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// module ${name} has no sources yet\n")
    endif()
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PRIVATE vorthune_warnings)
  vorthune_pch(${name} FROM ${M_PCH_FROM})
  vorthune_unity(${name})
endfunction()

# vorthune_unity(<target> [TESTS]): compiles the target's sources in batches
# of neighbouring files (same folder, in name order). Most of a source's
# compile time goes into the headers it parses and the inline and template
# code it emits again and again; a batch does both once. Names at file scope
# (anonymous namespaces, static functions) share a batch, so keep them
# distinct within a folder; a source that cannot share one sets
# SKIP_UNITY_BUILD_INCLUSION. TESTS takes the test binaries' batch size:
# a test source at -O0 is mostly GoogleTest's templates and the headers
# under test, which a larger batch shares further. A source weighed by
# vorthune_unity_weight counts as that many sources of its batch.
function(vorthune_unity target)
  cmake_parse_arguments(U "TESTS" "" "" ${ARGN})
  if(NOT VORTHUNE_UNITY)
    return()
  endif()
  set(batch ${VORTHUNE_UNITY_LIBRARY_BATCH})
  if(U_TESTS)
    set(batch ${VORTHUNE_UNITY_TEST_BATCH})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # GCC takes a batched source for a header and warns when a coroutine
  # frame holds a type from the source's anonymous namespace.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  get_target_property(srcs ${target} SOURCES)
  set(weighed OFF)
  foreach(src IN LISTS srcs)
    get_source_file_property(w ${src} VORTHUNE_UNITY_WEIGHT)
    if(w)
      set(weighed ON)
    endif()
  endforeach()
  if(NOT weighed)
    return()
  endif()
  # Batches by weight: the same neighbours in the same order, a heavy
  # source taking the room of several.
  set(group 0)
  set(fill 0)
  foreach(src IN LISTS srcs)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(options ${src} COMPILE_OPTIONS)
    if(NOT src MATCHES "\\.(cpp|c)$" OR skip OR options)
      continue()
    endif()
    get_source_file_property(w ${src} VORTHUNE_UNITY_WEIGHT)
    if(NOT w)
      set(w 1)
    endif()
    math(EXPR next "${fill} + ${w}")
    if(fill GREATER 0 AND next GREATER batch)
      math(EXPR group "${group} + 1")
      set(fill 0)
    endif()
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${target}_${group})
    math(EXPR fill "${fill} + ${w}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# vorthune_unity_weight(<weight> <sources...>): those sources count as
# <weight> sources of a batch. The wire codecs emit code for every field of
# every record they describe and share little with their neighbours: sixteen
# of them made a batch of a minute and a half.
function(vorthune_unity_weight weight)
  set_source_files_properties(${ARGN} PROPERTIES VORTHUNE_UNITY_WEIGHT ${weight})
endfunction()

# vorthune_pch(<target> [TESTS] [FROM <donor>]): precompiles the standard and
# Boost.JSON headers that nearly every source of the game parses (about a fifth
# of the parsing of a simulation source). TESTS adds GoogleTest and GoogleMock.
# FROM takes the donor's precompiled headers instead of building the same ones
# again; the donor must compile with the same flags and definitions (GCC
# refuses a header built otherwise, and -Winvalid-pch makes that an error).
function(vorthune_pch target)
  cmake_parse_arguments(P "TESTS" "FROM" "" ${ARGN})
  if(VORTHUNE_FUZZ)
    return()  # the short clang fuzz build gains little from them
  endif()
  if(P_FROM)
    target_precompile_headers(${target} REUSE_FROM ${P_FROM})
    return()
  endif()
  set(headers <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory>
              <optional> <set> <stdexcept> <string> <string_view> <unordered_map>
              <utility> <vector> <boost/json.hpp>)
  if(P_TESTS)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vorthune_include_root(<target> BASE <dir> DIRS <folders...>)
# The target's own sources and everything that links it see exactly these
# folders (as "<folder>/..."), and no other part of the tree: each library
# gets a root of links in the build tree, so a file that includes a layer it
# does not link fails to compile. Folders that do not exist yet are skipped.
function(vorthune_include_root target)
  cmake_parse_arguments(R "" "BASE" "DIRS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${target})
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS R_DIRS)
    if(NOT IS_DIRECTORY ${R_BASE}/${dir})
      continue()
    endif()
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${dir})
      file(CREATE_LINK ${R_BASE}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# vorthune_sanitized_level(<-O level> <sources...>): those sources compile
# at that level in the sanitized test build, outside the shared precompiled
# header (built at the build's -O1, it cannot serve another level).
function(vorthune_sanitized_level level)
  if(VORTHUNE_SANITIZE AND NOT VORTHUNE_FUZZ)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${level}" SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Address Sanitizer checks every load and store inline; as calls into its
# runtime instead (the same checks, the same reports) a source at -O0 takes
# about a tenth less compile time and its object a tenth less code. For the
# sources whose own run time does not matter: the tests' and benchmarks'
# bodies and the socket sources that wait on the network.
set(VORTHUNE_OUTLINED_CHECKS "")
if(VORTHUNE_SANITIZE AND NOT VORTHUNE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(VORTHUNE_OUTLINED_CHECKS --param=asan-instrumentation-with-call-threshold=0)
endif()

# vorthune_hot_pixels(<sources...>): the pixel kernels every drawn frame runs
# (fills, blits, tints, the bloom and colour matrices) are most of each frame
# the real-window roads draw; at -O2 a sanitized frame takes a quarter less
# time than at the build's -O1 (-O3 gains nothing more). They keep both
# sanitizers.
function(vorthune_hot_pixels)
  vorthune_sanitized_level(-O2 ${ARGN})
endfunction()

# vorthune_light_codegen(<sources...>): the Boost.Asio and Beast sources spend
# four fifths of their compile time generating code; they wait on sockets, so
# the sanitized test build compiles them at -O0, which halves their cost.
function(vorthune_light_codegen)
  set(options -O0 ${VORTHUNE_OUTLINED_CHECKS})
  vorthune_sanitized_level("${options}" ${ARGN})
endfunction()
