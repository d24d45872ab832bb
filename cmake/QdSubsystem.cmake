# qd_add_subsystem(<name> [DEPENDS targets...] [LIBS libraries...])
# One static library per subsystem folder, built from every source in it.
function(qd_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # Platform-specific sources are picked by file suffix.
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  add_library(qd_${name} STATIC ${sources})
  # With -DQD_UNITY=ON, sources compiled eight to a file: names private to a
  # source must then differ within a library.
  if(QD_UNITY)
    set_target_properties(qd_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # A source read into a batch counts as a header for this warning, which
      # then flags every coroutine that keeps a private type in its frame.
      target_compile_options(qd_${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
  target_include_directories(qd_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qd_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
  # One precompiled header for every library (same flags), built with core.
  if(name STREQUAL "core")
    qd_precompile_headers(qd_${name})
  else()
    qd_precompile_headers(qd_${name} REUSE_FROM qd_core)
  endif()
endfunction()
