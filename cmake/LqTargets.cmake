# Helpers shared by every folder's CMakeLists.txt.

# lq_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS fast|slow [threads]] [ENV VAR=VALUE...])
# One GoogleTest binary, registered as one CTest test. Every test binary links lqtest_main,
# which fails any test that leaves global memory blocks behind.
function(lq_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS fast)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE lqtest_main ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  # Scanners: SANE's test backend alone (devices test:0 and test:1), never the machine's.
  file(WRITE ${PROJECT_BINARY_DIR}/sane/dll.conf "test\n")
  set(env "QT_QPA_PLATFORM=offscreen;LQ_SOURCE_DIR=${PROJECT_SOURCE_DIR};LQ_BINARY_DIR=${PROJECT_BINARY_DIR};SANE_CONFIG_DIR=${PROJECT_BINARY_DIR}/sane")
  list(APPEND env ${T_ENV})
  if(LQ_TSAN)
    # Qt is not built with the sanitizer: what its own code allocates, frees and copies (for
    # instance QPainter's scaling tasks on Qt's thread pool, handed over under Qt's futex locks)
    # is not followed; the program's own accesses are.
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  # Tests labelled "threads" are what the ThreadSanitizer build runs (target threaded-tests).
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET threaded-tests)
      add_custom_target(threaded-tests)
    endif()
    add_dependencies(threaded-tests ${T_NAME})
  endif()
endfunction()

# lq_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> [CORPUS <dir>])
# A libFuzzer entry point (LLVMFuzzerTestOneInput). With LQ_FUZZ it becomes a real fuzzer
# (fuzz-<name>); in every build it is also linked with the replay driver and the test suite
# replays its seed corpus (fuzz/corpus/<name>) through it.
function(lq_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  if(LQ_FUZZ)
    add_executable(fuzz-${F_NAME} ${F_SOURCES})
    target_link_libraries(fuzz-${F_NAME} PRIVATE ${F_LIBS})
    target_link_options(fuzz-${F_NAME} PRIVATE -fsanitize=fuzzer)
  endif()
  if(BUILD_TESTING)
    add_executable(replay-${F_NAME} ${F_SOURCES})
    target_link_libraries(replay-${F_NAME} PRIVATE lqfuzz_replay ${F_LIBS})
    add_test(NAME fuzz-replay-${F_NAME} COMMAND replay-${F_NAME} ${corpus})
    set_tests_properties(fuzz-replay-${F_NAME} PROPERTIES LABELS fast TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# lq_version_script(<target> <file>): export exactly the symbols that <file> lists.
# --no-undefined is left out of the fuzz build: clang links its sanitizer runtimes into
# executables only, so a sanitized shared library has undefined runtime symbols by design.
function(lq_version_script target file)
  target_link_options(${target} PRIVATE "-Wl,--version-script=${file}")
  if(NOT LQ_FUZZ)
    target_link_options(${target} PRIVATE "-Wl,--no-undefined")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()

# lq_add_child_folders(): adds every direct sub-folder of the current folder that has a
# CMakeLists.txt, so that components split into sub-folders need no central list.
function(lq_add_child_folders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# lq_write_target_manifest(<file>): writes every target of the project with its folder, its
# sources and the libraries it links, one fact per line ("target NAME FOLDER", "source NAME
# PATH", "link NAME LIBRARY"), for the test that keeps the layers pointing one way
# (tests/layers). Call it at the end of the top-level CMakeLists.txt, when every folder is in.
function(lq_write_target_manifest file)
  set(lines "")
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${children})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "LIBRARY|EXECUTABLE")
        continue()
      endif()
      string(APPEND lines "target ${t} ${folder}\n")
      get_target_property(sources ${t} SOURCES)
      foreach(s ${sources})
        cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE absolute)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${absolute})
        string(APPEND lines "source ${t} ${relative}\n")
      endforeach()
      get_target_property(links ${t} LINK_LIBRARIES)
      if(links)
        foreach(l ${links})
          string(APPEND lines "link ${t} ${l}\n")
        endforeach()
      endif()
    endforeach()
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()

# lq_copy_to_share(<target> <subfolder> <source folder> <files relative to it...>)
# Copies the files to share/lumquil/<subfolder>/ below the build folder, the same place as in
# an installation, so that the program finds its catalogs, data and help in the build tree as
# installed; <target> (built by default) makes the copies.
function(lq_copy_to_share target subfolder base)
  set(outputs)
  foreach(f ${ARGN})
    set(out ${PROJECT_BINARY_DIR}/share/lumquil/${subfolder}/${f})
    add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${base}/${f} ${out} DEPENDS ${base}/${f})
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
