# Tests of the release zip (scripts/release.sh): README.txt, the zip's
# contents and the programs' import tables, a run from the unzipped folder
# under Wine, and a second build from another clone giving the same bytes.
# Both builds make only the three programs the zip holds.
find_package(Python3 COMPONENTS Interpreter)
find_package(Git QUIET)
if(Python3_FOUND)
  set(RELEASE_DIR ${CMAKE_SOURCE_DIR}/tests/release)
  set(RELEASE_ENV
    ZORVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    ZORVANE_RELEASE_WORK=${CMAKE_BINARY_DIR}/release
    ZORVANE_HOST_DIR=${CMAKE_BINARY_DIR}
    ZORVANE_WIN32_DIR=${ZORVANE_WIN32_DIR}
    ZORVANE_E2E_TEMPLATE=${CMAKE_BINARY_DIR}/e2e-prefix
    ZORVANE_E2E_WORK=${CMAKE_BINARY_DIR}/e2e-work
    PYTHONDONTWRITEBYTECODE=1)
  add_test(NAME release.readme_txt COMMAND ${Python3_EXECUTABLE} ${RELEASE_DIR}/test_readme_txt.py)
  set_tests_properties(release.readme_txt PROPERTIES LABELS "release;unit" ENVIRONMENT "${RELEASE_ENV}")
  if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    add_test(NAME release.build COMMAND ${Python3_EXECUTABLE} ${RELEASE_DIR}/clone_build.py first)
    set_tests_properties(release.build PROPERTIES FIXTURES_SETUP release_zip LABELS release
      TIMEOUT 1200 COST 900 ENVIRONMENT "${RELEASE_ENV}")
    add_test(NAME release.contents COMMAND ${Python3_EXECUTABLE} ${RELEASE_DIR}/test_contents.py)
    add_test(NAME release.reproducible COMMAND ${Python3_EXECUTABLE} ${RELEASE_DIR}/clone_build.py second)
    set_tests_properties(release.contents release.reproducible PROPERTIES FIXTURES_REQUIRED release_zip
      LABELS release TIMEOUT 1200 ENVIRONMENT "${RELEASE_ENV}")
    set_tests_properties(release.reproducible PROPERTIES COST 900)
    if(ZORVANE_WIN32_DIR)
      add_test(NAME release.unzipped COMMAND ${Python3_EXECUTABLE} ${RELEASE_DIR}/test_unzipped.py)
      set_tests_properties(release.unzipped PROPERTIES FIXTURES_REQUIRED "release_zip;wine_prefix"
        LABELS "release;e2e" TIMEOUT 900 ENVIRONMENT "${RELEASE_ENV}")
    endif()
  endif()
  if(ZORVANE_WIN32_DIR)
    # The other build of the About item: zorvane.exe alone, with a home page.
    add_test(NAME release.home_page COMMAND ${Python3_EXECUTABLE} ${RELEASE_DIR}/test_home_page.py)
    set_tests_properties(release.home_page PROPERTIES FIXTURES_REQUIRED wine_prefix
      LABELS "release;e2e" TIMEOUT 900 COST 500 ENVIRONMENT "${RELEASE_ENV}")
  endif()
endif()
