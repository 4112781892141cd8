#!/usr/bin/env bash
# Generates the benchmark corpus (once) and runs every benchmark against it.
# Usage: bench/run.sh [WORDS]   (default 10000000)
set -euo pipefail
cd "$(dirname "$0")/.."
words=${1:-10000000}
corpus=bench/out/corpus-$words
generator=${PELMORA_CORPUS_GENERATOR:-../shared/bench/make_corpus.py}
if [ ! -d "$corpus" ]; then
    mkdir -p "$corpus"
    python3 "$generator" "$corpus" --words "$words" --seed 1
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target pelmora-cli pelmora-bench pelmora-analysis-bench pelmora-import-bench >/dev/null

echo "== pelmora-cli lines --count (whole process: start, read, decode, split, build) =="
/usr/bin/time -f "wall %e s, peak resident %M KB" build/src/pelmora-cli lines --count "$corpus"/*.txt
echo "== pelmora-cli concordance --term the (load, search, CSV to /dev/null) =="
/usr/bin/time -f "wall %e s, peak resident %M KB" build/src/pelmora-cli concordance --term the -o /dev/null "$corpus"/*.txt
echo "== pelmora-cli wordlist =="
/usr/bin/time -f "wall %e s, peak resident %M KB" build/src/pelmora-cli wordlist -o /dev/null "$corpus"/*.txt
echo "== in-process timings (pelmora-bench) =="
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/pelmora-bench "$corpus"
echo "== the window sorting the concordance of 'the' (pelmora-bench --sort-window) =="
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/pelmora-bench --sort-window "$corpus"
echo "== an 8 MB transcript without line breaks against the same with them =="
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/pelmora-bench --long-line 8000000
echo "== reading a project of 50 million empty lines (100 MB) =="
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/pelmora-bench --project-memory 50000000
echo "== speaker-aware analyses (pelmora-analysis-bench: token layer, hits, collocates, clusters 2-4) =="
/usr/bin/time -f "wall %e s, peak resident %M KB" build/bench/pelmora-analysis-bench "$corpus"
echo "== the Speakers page in the window: click to table, longest wait of the user-interface thread =="
cmake --build build -j"$(nproc)" --target pelmora-speakers-bench >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/pelmora-speakers-bench "$corpus"
echo "== the Keywords and Dispersion pages in the window (pelmora-bench --analysis-pages) =="
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/pelmora-bench --analysis-pages "$corpus"
echo "== transcripts of other formats: a one-hour meeting in WebVTT (1,000 cues, about 9,000 words) =="
[ -f bench/out/meeting.vtt ] || python3 bench/make_vtt.py meeting bench/out/meeting.vtt
build/bench/pelmora-import-bench --runs 11 bench/out/meeting.vtt
/usr/bin/time -f "wall %e s, peak resident %M KB" build/src/pelmora-cli import bench/out/meeting.vtt -o /dev/null
echo "== the corpus as WebVTT against the same text as bracket .txt (its import) =="
vtt=$corpus-vtt
if [ ! -d "$vtt-txt" ]; then
    python3 bench/make_vtt.py corpus "$corpus" "$vtt"
    mkdir -p "$vtt-txt"
    build/src/pelmora-cli import "$vtt"/*.vtt -o "$vtt-txt"
fi
build/bench/pelmora-import-bench "$vtt" "$vtt-txt"
/usr/bin/time -f "wall %e s, peak resident %M KB" build/src/pelmora-cli lines --count "$vtt"/*.vtt
/usr/bin/time -f "wall %e s, peak resident %M KB" build/src/pelmora-cli lines --count "$vtt-txt"/*.txt
