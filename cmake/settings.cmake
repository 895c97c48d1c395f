if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers need ccache to ignore their time stamps and defines;
  # the same source tree in another folder (a worktree) shares the cache.
  set(ccache_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ccache_launcher})
endif()

# lld links the large sanitized test binaries and the game library in a
# fraction of the time of the default linker; without it the default one is used.
find_program(VORTHUNE_LLD NAMES ld.lld ld.lld-14)
if(VORTHUNE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Warnings as errors apply to our own targets only (see vorthune_warnings).
add_library(vorthune_warnings INTERFACE)
target_compile_options(vorthune_warnings INTERFACE
  -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12's flow warnings at -O2/-O3 report false positives inside the standard
# library and Boost (optional, variant, string copies); they stay warnings there.
# clang knows none of these names and would reject them.
target_compile_options(vorthune_warnings INTERFACE
  $<$<AND:$<NOT:$<CONFIG:Debug>>,$<CXX_COMPILER_ID:GNU>>:-Wno-error=maybe-uninitialized -Wno-error=restrict -Wno-error=array-bounds
    -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=format-truncation>)

if(VORTHUNE_FUZZ)
  # Coverage for every library the fuzzers reach, with both sanitizers; any
  # undefined behaviour stops the run. clang 14 cannot emit the function-type
  # check in some coroutine code, so that one check is left out.
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=function
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
elseif(VORTHUNE_SANITIZE)
  # -O1 keeps the sanitized simulation tests fast enough for two cores.
  # -g1 (line tables and function names) is all a sanitizer report needs and
  # costs a third of the compile time and a quarter of the binary size of -g.
  # The null and alignment checks put a check and a data record on nearly every
  # member access and reference: they were a fifth to a third of each sanitized
  # compile and four fifths of the test binaries' data and relocations. Address
  # Sanitizer still reports any use of a null pointer (a read or write of the
  # zero page), and x86-64 does not fault on unaligned access; every other
  # undefined-behaviour check stays.
  # VORTHUNE_SANITIZED_OPT=-Og compiled the libraries' batches a fifth to a
  # third faster and ran a road a tenth slower (docs/testing.md); -O1 stays
  # until a two-core run measures the trade.
  set(VORTHUNE_SANITIZED_OPT -O1 CACHE STRING "Optimisation level of the sanitized build's libraries")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined ${VORTHUNE_SANITIZED_OPT} -g1)
  # GCC collects its garbage each time its heap grows by a third past 128 MB;
  # a batch of sources grows to a gigabyte or two, so it collected many times
  # over. Collecting only when the heap doubles past a gigabyte takes a
  # twentieth less compile time for a fifth more memory per compile.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
  endif()
  add_link_options(-fsanitize=address,undefined)
  # The sanitized build is the largest thing on a shared disk: a dozen test
  # programs link the same libraries. Thin archives name their objects
  # instead of copying them, and compressed debug sections shrink every
  # linked program by a third; a symbolizer reads them as they are.
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
  endforeach()
  if(VORTHUNE_LLD)
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
endif()

# Our shared libraries export only what they mark.
set(CMAKE_CXX_VISIBILITY_PRESET default)

# The reach check (tools/check-reach): the test build puts every function and
# every datum (vtables among them) in a section of its own, and links the two
# programs a user runs, the game library and the world server, keeping only
# what their roots reach. What the linker drops is what no program calls.
# The objects are position-independent with default visibility, so GCC does
# not inline one exported function into another: a function the linker drops
# has no caller, not a caller that swallowed it.
include(CMakeDependentOption)
cmake_dependent_option(VORTHUNE_REACH "Link the game library and the world server keeping only what they reach"
  ON "VORTHUNE_TESTS;NOT VORTHUNE_FUZZ;CMAKE_BUILD_TYPE STREQUAL Debug" OFF)
if(VORTHUNE_REACH)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# vorthune_reach_link(<target>): links the target dropping unreached sections
# and writes the linker's list of them to reach/<target>.gc in the build.
function(vorthune_reach_link target)
  if(NOT VORTHUNE_REACH)
    return()
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/reach)
  target_link_options(${target} PRIVATE "LINKER:--gc-sections,--print-gc-sections")
  set_target_properties(${target} PROPERTIES RULE_LAUNCH_LINK
    "${CMAKE_SOURCE_DIR}/tools/reach-link ${CMAKE_BINARY_DIR}/reach/${target}.gc")
endfunction()
