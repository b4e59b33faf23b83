# End-to-end tests: each tests/e2e/test_*.py is one CTest test that runs the
# Win32 programs under Wine on its own Xvfb display and Wine prefix. They need
# the Win32 build (ZORVANE_WIN32_DIR) and Python 3.
find_package(Python3 COMPONENTS Interpreter)
if(ZORVANE_WIN32_DIR AND Python3_FOUND)
  set(E2E_DIR ${CMAKE_SOURCE_DIR}/tests/e2e)
  set(E2E_TEMPLATE ${CMAKE_BINARY_DIR}/e2e-prefix)
  set(E2E_ENV
    ZORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    ZORVANE_WIN32_DIR=${ZORVANE_WIN32_DIR}
    ZORVANE_HOST_DIR=${CMAKE_BINARY_DIR}
    ZORVANE_E2E_TEMPLATE=${E2E_TEMPLATE}
    ZORVANE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e-work
    ZORVANE_WIN32_FFMPEG=${ZORVANE_WIN32_FFMPEG}
    PYTHONDONTWRITEBYTECODE=1)

  add_test(NAME e2e.boot_prefix COMMAND ${Python3_EXECUTABLE} ${E2E_DIR}/harness.py boot ${E2E_TEMPLATE})
  set_tests_properties(e2e.boot_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS e2e TIMEOUT 900)

  set(E2E_LONG_TESTS engine controls record)
  file(GLOB e2e_tests CONFIGURE_DEPENDS "${E2E_DIR}/test_*.py")
  foreach(t IN LISTS e2e_tests)
    get_filename_component(stem "${t}" NAME_WE)
    string(REGEX REPLACE "^test_" "" short "${stem}")
    add_test(NAME e2e.${short} COMMAND ${Python3_EXECUTABLE} ${t} WORKING_DIRECTORY ${E2E_DIR})
    set_tests_properties(e2e.${short} PROPERTIES
      FIXTURES_REQUIRED wine_prefix LABELS e2e TIMEOUT 900 ENVIRONMENT "${E2E_ENV}")
    # The minute-long runs start first so they do not end a parallel run alone.
    if(short IN_LIST E2E_LONG_TESTS)
      set_tests_properties(e2e.${short} PROPERTIES COST 1000)
    endif()
  endforeach()
  # These measure the sound's timing to the millisecond: a machine kept busy
  # by every other test can starve Wine's sound path for tens of ms, which is
  # the machine's doing, not the program's. They run alone.
  set_tests_properties(e2e.sound_alignment e2e.sim_sound PROPERTIES RUN_SERIAL TRUE)
endif()
