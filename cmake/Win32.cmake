# The Win32 programs: zorvane.exe, keltra-sim.exe and the end-to-end probe.
enable_language(RC)
set(ZORVANE_HOME_PAGE "https://zorvane.invalid/" CACHE STRING "Address opened by the About menu")

set(WIN32_LIBS user32 gdi32 kernel32 winmm advapi32 shell32)
set(STATIC_FLAGS -static -static-libgcc -static-libstdc++)

add_library(zorvane_win32_core STATIC ${CORE_NEUTRAL} ${asset_n} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_include_directories(zorvane_win32_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_compile_definitions(zorvane_win32_core PUBLIC ZORVANE_HOME_PAGE="${ZORVANE_HOME_PAGE}")
target_compile_options(zorvane_win32_core PUBLIC -O2 -Wall -Wextra)
# Recordings are deflated with zlib, linked in so the program stays one file.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
target_link_libraries(zorvane_win32_core PUBLIC ZLIB::ZLIB)

file(GLOB ZORVANE_RC CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*.rc")
# The resource compiler does not report the files a script includes.
file(GLOB ZORVANE_RC_INPUTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/generated/*.bmp"
     "${CMAKE_SOURCE_DIR}/assets/generated/*.ico")
set_source_files_properties(${ZORVANE_RC} PROPERTIES OBJECT_DEPENDS "${ZORVANE_RC_INPUTS}")
add_executable(zorvane WIN32 ${CORE_WIN32} ${ZORVANE_RC})
target_link_libraries(zorvane PRIVATE zorvane_win32_core ${WIN32_LIBS})
target_link_options(zorvane PRIVATE ${STATIC_FLAGS})
set_target_properties(zorvane PROPERTIES OUTPUT_NAME zorvane)

file(GLOB SIM_RC CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/sim/*.rc")
add_executable(keltra-sim WIN32 ${SIM_NEUTRAL} ${SIM_WIN32} ${SIM_RC})
target_include_directories(keltra-sim PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
target_compile_options(keltra-sim PRIVATE -O2 -Wall -Wextra)
target_link_libraries(keltra-sim PRIVATE ${WIN32_LIBS})
target_link_options(keltra-sim PRIVATE ${STATIC_FLAGS})

# Test-only Win32 helper programs (one folder each under tests/e2e/win32/).
file(GLOB probe_dirs LIST_DIRECTORIES true "${CMAKE_SOURCE_DIR}/tests/e2e/win32/*")
foreach(d IN LISTS probe_dirs)
  if(IS_DIRECTORY "${d}")
    get_filename_component(name "${d}" NAME)
    file(GLOB srcs CONFIGURE_DEPENDS "${d}/*.cpp")
    add_executable(${name} ${srcs})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${WIN32_LIBS})
    target_link_options(${name} PRIVATE ${STATIC_FLAGS})
  endif()
endforeach()

# Wine-side measurement programs: bench/NAME_win32.cpp builds zorvane-NAME.exe.
file(GLOB bench_win32_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/*_win32.cpp")
foreach(src IN LISTS bench_win32_srcs)
  get_filename_component(stem "${src}" NAME_WE)
  string(REGEX REPLACE "_win32$" "" name "${stem}")
  add_executable(zorvane-${name} WIN32 ${src} ${CMAKE_SOURCE_DIR}/src/link/command_channel_win32.cpp)
  target_link_libraries(zorvane-${name} PRIVATE zorvane_win32_core ${WIN32_LIBS})
  target_link_options(zorvane-${name} PRIVATE ${STATIC_FLAGS})
endforeach()
# The floor's /replay draws the demo song's window calls: it runs the frames
# on the pixel surface as the reference renderer does, and draws with the
# display's own GDI surface.
target_sources(zorvane-floor PRIVATE ${CMAKE_SOURCE_DIR}/tools/lib/display_run.cpp ${SIM_NEUTRAL}
  ${CMAKE_SOURCE_DIR}/src/gfx/pixel_sheets_host.cpp ${CMAKE_SOURCE_DIR}/src/controls/button_sheet_host.cpp
  ${CMAKE_SOURCE_DIR}/assets/generated/button_image_host.cpp
  ${CMAKE_SOURCE_DIR}/src/gfx/gdi_surface_win32.cpp ${CMAKE_SOURCE_DIR}/src/gfx/images_win32.cpp)
target_include_directories(zorvane-floor PRIVATE ${CMAKE_SOURCE_DIR}/tools/lib)

# The reference renderer as a Windows console program, so recordings can be
# rendered without Linux. It draws on the pixel surface, so it takes the
# sheets as the host does (the _host files) rather than as resources.
file(GLOB REFRENDER_SRCS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tools/refrender/*.cpp")
add_executable(refrender ${REFRENDER_SRCS} ${CMAKE_SOURCE_DIR}/tools/lib/png_writer.cpp
  ${CMAKE_SOURCE_DIR}/tools/lib/record_export.cpp ${SIM_NEUTRAL}
  ${CMAKE_SOURCE_DIR}/src/gfx/pixel_sheets_host.cpp ${CMAKE_SOURCE_DIR}/src/controls/button_sheet_host.cpp
  ${CMAKE_SOURCE_DIR}/assets/generated/button_image_host.cpp)
target_include_directories(refrender PRIVATE ${CMAKE_SOURCE_DIR}/tools/lib)
target_link_libraries(refrender PRIVATE zorvane_win32_core)
target_link_options(refrender PRIVATE ${STATIC_FLAGS})
