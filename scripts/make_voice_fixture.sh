#!/usr/bin/env bash
# Makes the spoken test phrase of the voice chat tests: espeak-ng speaks it
# at its own rate, and it is resampled to the two capture formats (16-bit
# mono at 8000 and at 11025 samples/s). Run it again only to change the
# phrase; the WAV files it writes are committed.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/voice}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
espeak-ng -v en -s 150 -w "$tmp/phrase.wav" "Nice shot. Your turn on the fourteenth green."
python3 -W ignore - "$tmp/phrase.wav" "$out" <<'PY'
import audioop, sys, wave
src, out = sys.argv[1], sys.argv[2]
with wave.open(src, 'rb') as w:
    ch, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
    frames = w.readframes(w.getnframes())
if ch == 2:
    frames = audioop.tomono(frames, width, 0.5, 0.5)
if width != 2:
    frames = audioop.lin2lin(frames, width, 2)
for target in (8000, 11025):
    data, _ = audioop.ratecv(frames, 2, 1, rate, target, None)
    with wave.open(f"{out}/phrase_{target}.wav", 'wb') as o:
        o.setnchannels(1); o.setsampwidth(2); o.setframerate(target)
        o.writeframes(data)
PY
