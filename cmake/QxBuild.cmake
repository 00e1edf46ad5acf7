# Shared build rules: warnings, exact floating point, per-variant instruction sets.

set(QX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
# Library code converts between float and double only on purpose.
set(QX_LIBRARY_WARNINGS ${QX_WARNINGS} -Wdouble-promotion -Wfloat-conversion)

# Every target: no contraction of a*b+c into FMA, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Flags of the processor variants, chosen by the file-name suffix of a translation unit:
#   *_ssse3.cpp    VariantSsse3
#   *_inorder.cpp  VariantSse2InOrder
#   *_sse41.cpp    VariantSse41
#   *_avx.cpp      VariantAvx
#   *_avxfma.cpp   VariantAvxFma
# Any other file builds for the x86-64 baseline (SSE2).
function(qx_apply_variant_flags)
  foreach(src IN LISTS ARGN)
    get_filename_component(name "${src}" NAME_WE)
    set(flags "")
    if(name MATCHES "_ssse3$")
      set(flags -mssse3)
    elseif(name MATCHES "_inorder$")
      set(flags -msse2 -mtune=bonnell)
    elseif(name MATCHES "_sse41$")
      set(flags -msse4.1)
    elseif(name MATCHES "_avxfma$")
      set(flags -mavx2 -mfma -mbmi2)
    elseif(name MATCHES "_avx$")
      set(flags -mavx)
    elseif(name MATCHES "_sse2$")
      set(flags -msse2)
    endif()
    if(flags)
      set_source_files_properties("${src}" PROPERTIES COMPILE_OPTIONS "${flags}")
    endif()
  endforeach()
endfunction()

# A static library part of libqalvex64: library warnings, include root at the project top.
function(qx_add_library_part target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${target} PRIVATE ${QX_LIBRARY_WARNINGS})
  qx_apply_variant_flags(${ARGN})
endfunction()

# A library part made of every .cpp in the given folders (relative to the calling folder).
function(qx_add_library_part_from target)
  set(sources "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp")
    file(WRITE "${stub}" "// Placeholder: this part has no sources yet.\n")
    set(sources "${stub}")
  endif()
  qx_add_library_part(${target} ${sources})
endfunction()

# Test executables of one folder of tests/: *_test.cpp in the default run, *_slow_test.cpp
# labelled slow and left out of it, *_thread_test.cpp (tests of several threads at once) in a
# program of their own labelled thread, so that a sanitizer build can make just that.
# BIG_MEMORY takes a gtest filter of slow tests that need several GiB each: they share the
# resource lock qx_bigmem, so that at most one of them runs at a time however many jobs ctest
# runs, and they start first (the chain of them is the longest path of the slow run).
function(qx_add_test_folder name dir)
  cmake_parse_arguments(QX "" "BIG_MEMORY" "LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp")
  file(GLOB slow CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_slow_test.cpp")
  file(GLOB thread CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_thread_test.cpp")
  set(fast ${all})
  foreach(other IN LISTS slow thread)
    list(REMOVE_ITEM fast ${other})
  endforeach()
  foreach(kind IN ITEMS fast slow thread)
    if(NOT ${kind})
      continue()
    endif()
    if(kind STREQUAL "fast")
      set(exe qx_test_${name})
    else()
      set(exe qx_${kind}test_${name})
    endif()
    add_executable(${exe} ${${kind}})
    target_link_libraries(${exe} PRIVATE ${QX_LIBS} qx_test_support GTest::gtest GTest::gtest_main)
    target_compile_options(${exe} PRIVATE ${QX_WARNINGS})
    qx_apply_variant_flags(${${kind}})
    if(kind STREQUAL "fast")
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    elseif(kind STREQUAL "slow" AND QX_BIG_MEMORY)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           TEST_FILTER "${QX_BIG_MEMORY}"
                           PROPERTIES LABELS ${kind} RESOURCE_LOCK qx_bigmem COST 1000)
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           TEST_FILTER "-${QX_BIG_MEMORY}"
                           PROPERTIES LABELS ${kind})
    else()
      gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES LABELS ${kind})
    endif()
  endforeach()
endfunction()
