#!/usr/bin/env bash
# Builds the unit and widget tests with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs them. Exits non-zero on a failed test or on any sanitizer report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
jobs=${BRIVATAG_JOBS:-2}
tests=(test_catalogue_json test_catalogue_document test_catalogue_json_differential
       app_scan_detector_test app_scan_detector_threads_test sale_add_to_sale_test
       platform_stamp_clock platform_key_names platform_key_repeat
       panel_geometry_test panel_card_test panel_animation_test panel_fonts_test
       panel_screenshot_test)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRIVATAG_TESTS=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target "${tests[@]}" -j"$jobs"
# A report fails the test even when every assertion held. The toolkit's own allocations that
# live until exit are no leak of ours.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/asan-suppressions.txt:print_suppressions=0"
regex=$(IFS='|'; echo "^(${tests[*]})\$")
cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 900 -R "$regex"
