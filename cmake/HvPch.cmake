# Precompiled headers: the heavy headers are parsed once per build, not once per source file.
# Two shared headers, each built by one target and reused by every target of its kind:
#   hv_pch_game      the standard library, boost and TinyXML, for the game's libraries and program
#   hv_test_support  those and GoogleTest, for every test executable (see tests/CMakeLists.txt)
# A reused header is only valid for the same compiler flags: SDL_mixer's feature macros are given
# to every source (CMakeLists.txt) so that the targets that link SDL take the header too. With
# ccache the measured gain was small, so HALVOREEN_PCH is off by default; the test command's clean
# builds turn it on. Sources built with flags of their own (the CGAL adapter's rounding mode) are
# left out with SKIP_PRECOMPILE_HEADERS.

set(HV_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstdlib> <cstring> <functional> <map> <memory> <set>
  <string> <unordered_map> <utility> <vector>
  <boost/function.hpp> <boost/intrusive/list.hpp> <tinyxml.h>)

# Applies the game's shared header to every library and program of the calling directory.
function(hv_precompile_directory_targets)
  if(NOT HALVOREEN_PCH)
    return()
  endif()
  if(NOT TARGET hv_pch_game)
    add_library(hv_pch_game OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(hv_pch_game PRIVATE hv_os Boost::boost PkgConfig::TINYXML)
    target_precompile_headers(hv_pch_game PRIVATE ${HV_PCH_HEADERS})
  endif()
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT t STREQUAL "hv_pch_game" AND type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      target_precompile_headers(${t} REUSE_FROM hv_pch_game)
    endif()
  endforeach()
endfunction()
