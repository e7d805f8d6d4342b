#!/bin/sh
# Times loading a 24-megapixel JPEG (6000 x 4000) into TLQDib against djpeg decoding the same
# file to /dev/null, in one run; prints the best of RUNS for each and the ratios
# djpeg / TLQDib (goal: >= 0.91, that is TLQDib at most 10 % slower). TLQDib is timed inside
# the program (the load alone), djpeg around its process. First both decode the file once more
# to a PPM, and the pixels must be equal, or no ratio is printed.
#   bench/jpeg-load/run.sh [RUNS]      (needs a build in build/)
set -eu
cd "$(dirname "$0")/../.."
runs=${1:-5}
out=build/bench/jpeg-load
mkdir -p "$out"
ninja -C build jpeg-load-bench >/dev/null
if [ ! -f "$out/photo24mp.jpg" ]; then
  PYTHONPATH=bench /usr/bin/python3 - "$out" <<'PY'
import sys
from photo import photo
photo(6000, 4000, seed=7).save(f'{sys.argv[1]}/photo24mp.jpg', quality=90)
PY
fi
file="$out/photo24mp.jpg"
build/bin/jpeg-load-bench "$file" 1 "$out/ours.ppm" >/dev/null
djpeg -ppm -outfile "$out/djpeg.ppm" "$file"
if ! cmp -s "$out/ours.ppm" "$out/djpeg.ppm"; then
  echo "TLQDib and djpeg decode different pixels: no ratio"
  exit 1
fi
echo "decoded pixels: equal (TLQDib and djpeg)"
# The two alternate, so that both see the same machine; the best run of each counts. On a
# shared machine the processor time (user + system) is the steadier figure: wall-clock time
# also counts the time spent waiting for a processor.
/usr/bin/python3 - "$file" "$runs" <<'PY'
import os, subprocess, sys, time
file, runs = sys.argv[1], int(sys.argv[2])
ours_wall = ours_cpu = peer_wall = peer_cpu = 1e9
for _ in range(runs):
    out = subprocess.run(['build/bin/jpeg-load-bench', file, '1'], check=True, capture_output=True, text=True)
    wall, cpu = map(float, out.stdout.split())
    ours_wall, ours_cpu = min(ours_wall, wall), min(ours_cpu, cpu)
    start = time.perf_counter()
    child = subprocess.Popen(['djpeg', '-outfile', '/dev/null', file])
    _, status, usage = os.wait4(child.pid, 0)
    assert status == 0
    peer_wall = min(peer_wall, time.perf_counter() - start)
    peer_cpu = min(peer_cpu, usage.ru_utime + usage.ru_stime)
print(f'file: {file} ({os.path.getsize(file)} bytes, 6000x4000), best of {runs}')
print(f'wall:      TLQDib {ours_wall:.3f} s   djpeg {peer_wall:.3f} s   ratio djpeg/TLQDib {peer_wall / ours_wall:.3f}')
print(f'processor: TLQDib {ours_cpu:.3f} s   djpeg {peer_cpu:.3f} s   ratio djpeg/TLQDib {peer_cpu / ours_cpu:.3f}')
PY
