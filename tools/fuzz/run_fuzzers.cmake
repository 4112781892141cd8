# Builds the fuzz targets with clang in a build folder of their own and runs each on its seed
# files for a few seconds; fails when one does not build or finds a fault. The test run calls it:
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCXX=clang++-14 -DSECONDS=5 -P run_fuzzers.cmake
if(NOT CXX)
    message("fuzzing skipped: no clang++ was found (scripts/setup-deps installs clang-14)")
    return()
endif()
include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
    set(jobs 2)
endif()

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status})")
    endif()
endfunction()

run("Configuring the fuzz build" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_FUZZERS=ON
    -DPELMORA_SANITIZE=address,undefined)
run("Building the fuzz targets" ${CMAKE_COMMAND} --build ${BUILD_DIR} --target fuzz_targets -j ${jobs})

file(STRINGS ${BUILD_DIR}/tools/fuzz/fuzz_targets.txt targets)
foreach(line IN LISTS targets)
    string(REPLACE "|" ";" parts "${line}")
    list(GET parts 0 name)
    list(GET parts 1 seeds)
    # New inputs go to a scratch folder; the seed folder is only read.
    set(scratch ${BUILD_DIR}/fuzz-runs/${name})
    file(REMOVE_RECURSE ${scratch})
    file(MAKE_DIRECTORY ${scratch}/corpus)
    message("Running ${name} for ${SECONDS} s on ${seeds}")
    run("The fuzz target ${name} (its finds are in ${scratch})" ${BUILD_DIR}/tools/fuzz/${name} ${scratch}/corpus
        ${seeds} -max_total_time=${SECONDS} -malloc_limit_mb=256 -timeout=5 -max_len=8192 -print_final_stats=1
        -artifact_prefix=${scratch}/)
endforeach()
