# Host build: the neutral layer as a library, unit tests, tools, benchmarks,
# the fuzz target and the end-to-end tests (which drive the Win32 build).
option(ZORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZORVANE_BENCH "Build the benchmarks" OFF)
set(ZORVANE_WIN32_DIR "" CACHE PATH "Build folder of the Win32 programs (for end-to-end tests)")
set(ZORVANE_WIN32_FFMPEG "" CACHE FILEPATH "A Windows ffmpeg.exe (for the end-to-end tests of refrender.exe --video)")

if(ZORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
add_compile_options(${ZORVANE_WARNINGS})

add_library(zorvane_core STATIC ${CORE_NEUTRAL} ${asset_n} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(zorvane_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR} ${ZORVANE_GENERATED_DIR})
# Recordings are deflated with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(zorvane_core PUBLIC ZLIB::ZLIB)

add_library(keltra_sim_core STATIC ${SIM_NEUTRAL} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(keltra_sim_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_link_libraries(keltra_sim_core PUBLIC zorvane_core)

# Host-only code of the tools, one library per folder: tools/lib what the
# tools share (the image encoder, the PNG writer), tools/art the sprite
# sheets' artwork, tools/harness the scripted display runs of the picture
# fixture, the unit tests and the benchmarks.
set(ZORVANE_TOOL_LIBRARIES lib art harness)
function(zorvane_tool_library target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/${dir}/*.cpp")
  add_library(${target} STATIC ${srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/tools/${dir} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
endfunction()
zorvane_tool_library(zorvane_tools lib)
target_link_libraries(zorvane_tools PUBLIC keltra_sim_core zorvane_core)
find_package(PNG REQUIRED)
target_link_libraries(zorvane_tools PUBLIC PNG::PNG)
target_compile_definitions(zorvane_tools PRIVATE ZORVANE_HAVE_LIBPNG)
zorvane_tool_library(zorvane_art art)
target_link_libraries(zorvane_art PUBLIC zorvane_core)
zorvane_tool_library(zorvane_harness harness)
target_link_libraries(zorvane_harness PUBLIC keltra_sim_core zorvane_core)

# Tools: one executable per other folder under tools/.
file(GLOB tool_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tools/*")
foreach(d IN LISTS tool_dirs)
  get_filename_component(name "${d}" NAME)
  if(IS_DIRECTORY "${d}" AND NOT name IN_LIST ZORVANE_TOOL_LIBRARIES)
    file(GLOB srcs CONFIGURE_DEPENDS "${d}/*.cpp")
    list(FILTER srcs EXCLUDE REGEX "_win32\\.cpp$")
    if(srcs)
      add_executable(${name} ${srcs})
      target_link_libraries(${name} PRIVATE zorvane_tools zorvane_art zorvane_harness)
    endif()
  endif()
endforeach()

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB unit_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/*.cpp")
add_executable(unit_tests ${unit_srcs} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(unit_tests PRIVATE zorvane_tools zorvane_art zorvane_harness GTest::gtest GTest::gtest_main)
# The video's plain parts (its plan, times, progress and frames, the sound's
# files and alignment) are tested too.
file(GLOB refrender_video_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/refrender/video_*.cpp"
     "${CMAKE_SOURCE_DIR}/tools/refrender/wav_*.cpp" "${CMAKE_SOURCE_DIR}/tools/refrender/sound_align.cpp")
target_sources(unit_tests PRIVATE ${refrender_video_srcs})
target_include_directories(unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/refrender)
target_compile_definitions(unit_tests PRIVATE ZORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)

# Recordings with sound for the video's end-to-end tests, by the format's own
# writer.
add_executable(sound_recording ${CMAKE_SOURCE_DIR}/tests/e2e/host/sound_recording.cpp)
target_link_libraries(sound_recording PRIVATE zorvane_core)

# The snapshot ring's two-thread test once more under ThreadSanitizer, which
# cannot share a binary with AddressSanitizer: its own options, not the
# folder's.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(ring_threads_tsan ${CMAKE_SOURCE_DIR}/tests/unit/test_snapshot_ring_threads.cpp
                                   ${CMAKE_SOURCE_DIR}/src/link/snapshot_ring.cpp ${CMAKE_SOURCE_DIR}/src/link/work_area.cpp)
  set_property(TARGET ring_threads_tsan PROPERTY COMPILE_OPTIONS -fsanitize=thread -g -O1 -Wall -Wextra)
  set_property(TARGET ring_threads_tsan PROPERTY LINK_OPTIONS -fsanitize=thread)
  target_include_directories(ring_threads_tsan PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(ring_threads_tsan PRIVATE GTest::gtest GTest::gtest_main)
  add_test(NAME tsan.snapshot_ring COMMAND ring_threads_tsan)
  set_tests_properties(tsan.snapshot_ring PROPERTIES LABELS unit ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/unit/tsan_suppressions.txt")
endif()

# The folders of src/ include only downwards, in the README's order.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME structure.include_order
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/structure/include_order.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(structure.include_order PROPERTIES LABELS unit)
  # A test's name must not hold a parameter's raw bytes (an address among them).
  add_test(NAME structure.test_names
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/structure/test_names.py $<TARGET_FILE:unit_tests>)
  set_tests_properties(structure.test_names PROPERTIES LABELS unit)
endif()

if(ZORVANE_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB bench_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*.cpp")
  list(FILTER bench_srcs EXCLUDE REGEX "_win32\\.cpp$")  # Wine-side programs, built by the Win32 build
  if(bench_srcs)
    add_executable(benchmarks ${bench_srcs})
    target_link_libraries(benchmarks PRIVATE zorvane_tools zorvane_art zorvane_harness benchmark::benchmark
                                             benchmark::benchmark_main)
  endif()
endif()

# Fuzz targets: tests/fuzz/*.cpp, with clang's libFuzzer when available.
include(cmake/Fuzz.cmake OPTIONAL)
# End-to-end tests under Wine and Xvfb.
include(tests/e2e/e2e.cmake OPTIONAL)
# The release zip.
include(tests/release/release.cmake OPTIONAL)
