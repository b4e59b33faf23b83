# Fuzz targets for the decoder, the command-line tokenizer and options, the
# recording reader, the MIDI export, the theme-file reader and the window
# mirror. With clang each is a libFuzzer binary run for
# a bounded time as a CTest test; with any compiler a replay driver runs the
# seeds (and any single finding) through the same target.
set(FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(FUZZ_SOURCES ${FUZZ_DIR}/decoder_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/gfx/decoder.cpp
                 ${CMAKE_SOURCE_DIR}/tools/lib/bz3_encoder.cpp)
set(FUZZ_INCLUDES ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/lib)
set(FUZZ_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus)

# Makes `target` a libFuzzer binary and runs it as the test `name` for a
# bounded time over a scratch copy of `corpus` (so the run leaves the seeds
# as they are), once the fixture that fills the corpus has run. Further
# arguments go to libFuzzer.
function(add_bounded_fuzz_run name target corpus fixture)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -g -O1)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  list(JOIN ARGN " " extra)
  add_test(NAME ${name} COMMAND sh -c
    "rm -rf ${corpus}-run && cp -r ${corpus} ${corpus}-run && \
$<TARGET_FILE:${target}> ${extra} -timeout=10 -print_final_stats=1 \
-artifact_prefix=${CMAKE_BINARY_DIR}/${target}- ${corpus}-run")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${fixture} LABELS fuzz TIMEOUT 120)
endfunction()

# The test `seeds` fills `corpus` with `script` (a fixture of the other
# fuzz tests); the test `replay` runs every input in it through `replay_target`.
function(add_fuzz_seeds_and_replay seeds replay replay_target corpus fixture script)
  add_test(NAME ${seeds} COMMAND sh -c "${script}")
  add_test(NAME ${replay} COMMAND sh -c "$<TARGET_FILE:${replay_target}> ${corpus}/*")
  set_tests_properties(${seeds} PROPERTIES FIXTURES_SETUP ${fixture} LABELS fuzz)
  set_tests_properties(${replay} PROPERTIES FIXTURES_REQUIRED ${fixture} LABELS fuzz)
endfunction()

add_executable(decoder_replay ${FUZZ_DIR}/replay_main.cpp ${FUZZ_SOURCES})
target_include_directories(decoder_replay PRIVATE ${FUZZ_INCLUDES})

# Seeds: the worked example, plus the stored blocks once the sheets exist.
set(FUZZ_SEED_SCRIPT "rm -rf ${FUZZ_CORPUS} && mkdir -p ${FUZZ_CORPUS} && cp ${FUZZ_DIR}/seeds/* ${FUZZ_CORPUS}/")
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/generated/sheet_blocks.cpp)
  add_executable(decoder_write_seeds ${FUZZ_DIR}/write_seeds.cpp)
  target_link_libraries(decoder_write_seeds PRIVATE zorvane_core)
  string(APPEND FUZZ_SEED_SCRIPT " && $<TARGET_FILE:decoder_write_seeds> ${FUZZ_CORPUS}")
endif()
add_fuzz_seeds_and_replay(fuzz.seeds fuzz.decoder_replay decoder_replay ${FUZZ_CORPUS} fuzz_corpus "${FUZZ_SEED_SCRIPT}")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(decoder_fuzz ${FUZZ_SOURCES})
  target_include_directories(decoder_fuzz PRIVATE ${FUZZ_INCLUDES})
  add_bounded_fuzz_run(fuzz.decoder decoder_fuzz ${FUZZ_CORPUS} fuzz_corpus -max_total_time=20 -runs=5000000)
endif()

# The command-line tokenizer. Its file is built here, instrumented; the rest of
# the core (the state the options set) comes from the library.
set(CMDLINE_FUZZ_SOURCES ${FUZZ_DIR}/command_line_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/app/command_line.cpp)
set(CMDLINE_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus-command-line)

add_executable(command_line_replay ${FUZZ_DIR}/replay_main.cpp ${CMDLINE_FUZZ_SOURCES})
target_link_libraries(command_line_replay PRIVATE zorvane_core)

add_fuzz_seeds_and_replay(fuzz.command_line_seeds fuzz.command_line_replay command_line_replay ${CMDLINE_CORPUS}
  command_line_corpus "rm -rf ${CMDLINE_CORPUS} && mkdir -p ${CMDLINE_CORPUS} && cp ${FUZZ_DIR}/command_line_seeds/* ${CMDLINE_CORPUS}/")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(command_line_fuzz ${CMDLINE_FUZZ_SOURCES})
  target_link_libraries(command_line_fuzz PRIVATE zorvane_core)
  # Longer than a command line the program could be given, to reach the limits.
  add_bounded_fuzz_run(fuzz.command_line command_line_fuzz ${CMDLINE_CORPUS} command_line_corpus
                       -max_total_time=15 -max_len=1024)
endif()

# The recording reader's fuzz target, the same way: a replay driver over
# the seeds with any compiler, a bounded libFuzzer run with clang. Its seeds
# are written by the program's own writer, so they follow the format.
# The exports read what the reader hands on, so they run on every input too.
set(RECORD_FUZZ_SOURCES ${FUZZ_DIR}/record_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/record/record_format.cpp
  ${CMAKE_SOURCE_DIR}/src/base/palette.cpp
  ${CMAKE_SOURCE_DIR}/src/record/export_csv.cpp ${CMAKE_SOURCE_DIR}/src/record/export_midi.cpp
  ${CMAKE_SOURCE_DIR}/src/link/row_view.cpp ${CMAKE_SOURCE_DIR}/src/link/channel_record.cpp)
set(RECORD_CORPUS ${CMAKE_BINARY_DIR}/record-fuzz-corpus)
add_executable(record_replay ${FUZZ_DIR}/replay_main.cpp ${RECORD_FUZZ_SOURCES})
target_include_directories(record_replay PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(record_replay PRIVATE ZLIB::ZLIB)
add_executable(record_write_seeds ${FUZZ_DIR}/record_write_seeds.cpp ${CMAKE_SOURCE_DIR}/src/record/record_format.cpp
  ${CMAKE_SOURCE_DIR}/src/base/palette.cpp)
target_include_directories(record_write_seeds PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(record_write_seeds PRIVATE ZLIB::ZLIB)
add_fuzz_seeds_and_replay(fuzz.record_seeds fuzz.record_replay record_replay ${RECORD_CORPUS} record_corpus
  "rm -rf ${RECORD_CORPUS} && mkdir -p ${RECORD_CORPUS} && $<TARGET_FILE:record_write_seeds> ${RECORD_CORPUS}")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(record_fuzz ${RECORD_FUZZ_SOURCES})
  target_include_directories(record_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(record_fuzz PRIVATE ZLIB::ZLIB)
  add_bounded_fuzz_run(fuzz.record record_fuzz ${RECORD_CORPUS} record_corpus
                       -max_total_time=15 -runs=5000000 -max_len=65536)
endif()

# The MIDI export's notes against what the display saw, the same way, from
# stored inputs (each a recording of sixteen rows, see the target).
set(MIDI_FUZZ_SOURCES ${FUZZ_DIR}/midi_export_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/record/export_midi.cpp
  ${CMAKE_SOURCE_DIR}/src/link/row_view.cpp ${CMAKE_SOURCE_DIR}/src/link/channel_record.cpp)
set(MIDI_CORPUS ${CMAKE_BINARY_DIR}/midi-export-fuzz-corpus)
add_executable(midi_export_replay ${FUZZ_DIR}/replay_main.cpp ${MIDI_FUZZ_SOURCES})
target_include_directories(midi_export_replay PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_fuzz_seeds_and_replay(fuzz.midi_export_seeds fuzz.midi_export_replay midi_export_replay ${MIDI_CORPUS}
  midi_export_corpus "rm -rf ${MIDI_CORPUS} && mkdir -p ${MIDI_CORPUS} && cp ${FUZZ_DIR}/midi_export_seeds/* ${MIDI_CORPUS}/")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(midi_export_fuzz ${MIDI_FUZZ_SOURCES})
  target_include_directories(midi_export_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  add_bounded_fuzz_run(fuzz.midi_export midi_export_fuzz ${MIDI_CORPUS} midi_export_corpus
                       -max_total_time=15 -max_len=4096)
endif()

# The theme-file reader, the same way. Seeds: the built-in themes written
# out, the example the zip carries, and stored files with faults.
set(THEME_FUZZ_SOURCES ${FUZZ_DIR}/theme_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/base/theme.cpp
  ${CMAKE_SOURCE_DIR}/src/base/palette.cpp)
set(THEME_CORPUS ${CMAKE_BINARY_DIR}/theme-fuzz-corpus)
add_executable(theme_replay ${FUZZ_DIR}/replay_main.cpp ${THEME_FUZZ_SOURCES})
target_include_directories(theme_replay PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_executable(theme_write_seeds ${FUZZ_DIR}/theme_write_seeds.cpp ${CMAKE_SOURCE_DIR}/src/base/theme.cpp
  ${CMAKE_SOURCE_DIR}/src/base/palette.cpp)
target_include_directories(theme_write_seeds PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_fuzz_seeds_and_replay(fuzz.theme_seeds fuzz.theme_replay theme_replay ${THEME_CORPUS} theme_corpus
  "rm -rf ${THEME_CORPUS} && mkdir -p ${THEME_CORPUS} && cp ${FUZZ_DIR}/theme_seeds/* ${THEME_CORPUS}/ && \
cp ${CMAKE_SOURCE_DIR}/assets/themes/example.txt ${THEME_CORPUS}/ && $<TARGET_FILE:theme_write_seeds> ${THEME_CORPUS}")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(theme_fuzz ${THEME_FUZZ_SOURCES})
  target_include_directories(theme_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  add_bounded_fuzz_run(fuzz.theme theme_fuzz ${THEME_CORPUS} theme_corpus -max_total_time=15 -max_len=4096)
endif()

# The window mirror against a plain pixel canvas, the same way: its seeds are
# stored inputs, among them each drawing sequence a fault once slipped through.
set(MIRROR_FUZZ_SOURCES ${FUZZ_DIR}/mirror_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/gfx/mirror_surface.cpp
                        ${CMAKE_SOURCE_DIR}/src/gfx/pixel_surface.cpp ${CMAKE_SOURCE_DIR}/src/gfx/dib.cpp)
set(MIRROR_CORPUS ${CMAKE_BINARY_DIR}/mirror-fuzz-corpus)
add_executable(mirror_replay ${FUZZ_DIR}/replay_main.cpp ${MIRROR_FUZZ_SOURCES})
# The window's way with stripes comes from the mirror's unit tests.
target_include_directories(mirror_replay PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/unit)
add_fuzz_seeds_and_replay(fuzz.mirror_seeds fuzz.mirror_replay mirror_replay ${MIRROR_CORPUS} mirror_corpus
  "rm -rf ${MIRROR_CORPUS} && mkdir -p ${MIRROR_CORPUS} && cp ${FUZZ_DIR}/mirror_seeds/* ${MIRROR_CORPUS}/")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(mirror_fuzz ${MIRROR_FUZZ_SOURCES})
  target_include_directories(mirror_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests/unit)
  add_bounded_fuzz_run(fuzz.mirror mirror_fuzz ${MIRROR_CORPUS} mirror_corpus
                       -max_total_time=20 -max_len=2048)
endif()
