#!/usr/bin/env bash
# Builds the histogram test with ThreadSanitizer and runs it: set-up, threaded count, queries, a
# stop and destruction of a running count. Qt itself is not instrumented, so the waits inside
# QThread (its wait condition, also that of QtTest's watchdog thread) are invisible to the
# sanitizer; those two reports are suppressed, nothing of ours.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/tsan}
mkdir -p "$out"
moc=$(pkg-config --variable=libexecdir Qt6Core)/moc
"$moc" processing/histogram/imagehistogram.h -o "$out/moc_imagehistogram.cpp"
"$moc" processing/tests/tst_imagehistogram.cpp -o "$out/tst_imagehistogram.moc"
g++ -std=c++20 -g -O1 -fsanitize=thread -fPIC -DPIXELOR_LIBRARY -Iprocessing -Iprocessing/histogram \
  -I"$out" \
  $(pkg-config --cflags Qt6Core Qt6Gui Qt6Test opencv4) -Wno-deprecated-enum-enum-conversion \
  processing/histogram/imagehistogram.cpp processing/histogram/lookuptables.cpp \
  "$out/moc_imagehistogram.cpp" \
  processing/tests/tst_imagehistogram.cpp -o "$out/tst_imagehistogram_tsan" \
  $(pkg-config --libs Qt6Core Qt6Gui Qt6Test) -lopencv_core -lopencv_imgproc
printf 'race:QWaitCondition::~QWaitCondition\nrace:QTest::qRun\n' >"$out/tsan.supp"
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$out/tsan.supp" \
  "$out/tst_imagehistogram_tsan"
