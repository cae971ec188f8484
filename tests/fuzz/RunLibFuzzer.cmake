# Runs the libFuzzer build of the reader's fuzzer once, from a fresh working corpus, so
# that every run starts from the seeds alone and can be repeated. Called by CTest as
#   cmake -DFUZZER=... -DWORK_DIR=... -DSEED_DIRS=a|b -DOPTIONS=-x=1|-y=2 -P RunLibFuzzer.cmake
# with '|' between the items of a list, as a ';' would split the test's command line.
# libFuzzer adds the inputs it finds to the first corpus directory it is given and leaves
# an input that fails in WORK_DIR/artifacts/.

if(NOT EXISTS "${FUZZER}")
    message(FATAL_ERROR "The fuzzer ${FUZZER} has not been built")
endif()
string(REPLACE "|" ";" seed_dirs "${SEED_DIRS}")
string(REPLACE "|" ";" options "${OPTIONS}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/corpus" "${WORK_DIR}/artifacts")
execute_process(
    COMMAND "${FUZZER}" ${options} "-artifact_prefix=${WORK_DIR}/artifacts/" "${WORK_DIR}/corpus" ${seed_dirs}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(GLOB found "${WORK_DIR}/artifacts/*")
    string(JOIN " " found ${found})
    message(FATAL_ERROR "The fuzzer failed (${result}); the input that failed: ${found}")
endif()
