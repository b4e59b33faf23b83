# The version header (build/.../generated/zorvane_version.h): the project's
# version and the commit it was built from. A release passes ZORVANE_COMMIT;
# otherwise it is read from git when CMake runs, and CMake runs again when
# HEAD moves.
set(ZORVANE_COMMIT "" CACHE STRING "Commit shown in the About box (empty: ask git)")
set(ZORVANE_BUILT_COMMIT "${ZORVANE_COMMIT}")
if(ZORVANE_BUILT_COMMIT STREQUAL "")
  set(ZORVANE_BUILT_COMMIT "unknown")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE head RESULT_VARIABLE rc
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(rc EQUAL 0)
      set(ZORVANE_BUILT_COMMIT "${head}")
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE gitdir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(EXISTS "${gitdir}/logs/HEAD")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${gitdir}/logs/HEAD")
      endif()
    endif()
  endif()
endif()
set(ZORVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/zorvane_version.h.in ${ZORVANE_GENERATED_DIR}/zorvane_version.h @ONLY)
