#!/bin/sh
# Makes what users see and hear from a build, the same way each time, and
# prints a checksum of each file: scripted runs on every sound device (WAV,
# FLAC, trace, screenshots, the MIDI file), DM PRINT to a PDF and a raw
# ESC/P file, and every kv1 conversion of the sample songs. Run it on two
# builds and compare the lists when a change must leave the outputs as
# they are.
#   scripts/output-fingerprint.sh BUILD_DIR OUTPUT_DIR
set -e
build=$(cd "$1" && pwd)
out=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

cp "$source_dir"/songs/*.KV1 "$out"/
"$build"/make_sample_songs "$out/made"

run_demo() {  # NAME DIGIT [SETTING=VALUE]...
  name=$1 digit=$2
  shift 2
  dir="$out/run-$name"
  mkdir -p "$dir"
  cp "$build"/kivoplay "$build"/tessary.fon "$source_dir"/songs/*.KV1 "$dir"/
  printf '%s' "$digit" >"$dir"/sounder.txt
  (cd "$dir" && env KIVOPLAY_VIDEO=headless KIVOPLAY_KEYS="$source_dir"/scripts/demo.keys \
    KIVOPLAY_TRACE=trace.txt "$@" ./kivoplay >stdout.txt 2>stderr.txt) || true
  rm "$dir"/kivoplay "$dir"/tessary.fon
}
run_demo speaker 1 KIVOPLAY_AUDIO=wav:demo.wav
run_demo fm 2 KIVOPLAY_AUDIO=wav:demo.flac
run_demo synth 4 KIVOPLAY_AUDIO=wav:demo.wav
run_demo smf 4 KIVOPLAY_MIDI=smf:demo.mid
run_demo midiator 3 KIVOPLAY_COM1=midiator KIVOPLAY_MIDI=smf:demo.mid

print_keys="$out/print.keys"
cat >"$print_keys" <<'KEYS'
key space
wait 2
key space
wait 1
key alt-f enter down enter
wait 1
key alt-f down down down down down enter
wait 2500
key esc
wait 1
key y
KEYS
for printer in pdf escp; do
  dir="$out/print-$printer"
  mkdir -p "$dir"
  cp "$build"/kivoplay "$build"/tessary.fon "$source_dir"/songs/*.KV1 "$dir"/
  (cd "$dir" && KIVOPLAY_VIDEO=headless KIVOPLAY_KEYS="$print_keys" \
    KIVOPLAY_LPT1="$printer:printout.$printer" ./kivoplay >stdout.txt 2>stderr.txt) || true
  rm "$dir"/kivoplay "$dir"/tessary.fon
done

rm "$print_keys"

# Relative names, so that the tool's messages do not depend on where OUTPUT_DIR is.
cd "$out"
cp "$source_dir"/tests/kv1tool/tunes/*.abc .
convert() {
  "$build"/kv1 convert "$@" >>kv1.txt 2>&1 || echo "exit $? $*" >>kv1.txt
}
for song in MELODY RAINSONG; do
  "$build"/kv1 info $song.KV1 >$song.info.txt 2>&1 || true
  convert $song.KV1 $song.mid
  for device in speaker fm midi; do convert $song.KV1 $song-$device.wav --device $device; done
  convert $song.KV1 $song.flac --device fm
  convert $song.KV1 $song.pdf
  convert $song.KV1 $song-page%d.png
  convert $song.mid $song-from-mid.KV1
done
for tune in *.abc; do convert "$tune" "$(basename "$tune" .abc)-from-abc.KV1"; done

# A PDF carries the moment it was made; everything else of it must match.
find . -type f | sort | while read -r file; do
  case $file in
    *.pdf) sum=$(grep -av '/CreationDate' "$file" | sha256sum) ;;
    *) sum=$(sha256sum <"$file") ;;
  esac
  echo "${sum%% *}  $file"
done
