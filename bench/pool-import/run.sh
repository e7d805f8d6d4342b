#!/bin/sh
# Times loading 100 photos of 24 megapixels (6000 x 4000 JPEGs, made here at first run) into
# the image pool with thumbnails and previews, against vipsthumbnail making thumbnails of the
# same size from the same files, in one run. Prints processor and wall time of both, the ratio
# vipsthumbnail / pool (goal >= 1.0), and the pool's peak resident memory (goal <= 1 GB). The
# thumbnails of both are compared first (same size, mean difference per channel below 6), or
# no ratio is printed.
#   bench/pool-import/run.sh [RUNS]      (needs a build in build/)
set -eu
cd "$(dirname "$0")/../.."
runs=${1:-3}
out=build/bench/pool-import
mkdir -p "$out/photos" "$out/ours" "$out/vips"
ninja -C build pool-import-bench >/dev/null
if [ "$(ls "$out/photos" | wc -l)" -lt 100 ]; then
  # Ten different photos, each written ten times with its own quality so that no two files
  # are alike (the decoder cannot be helped by a cache of equal files).
  PYTHONPATH=bench /usr/bin/python3 - "$out/photos" <<'PY'
import sys
from photo import photo
for p in range(10):
    picture = photo(6000, 4000, seed=p, tint=4 * p)
    for q in range(10):
        picture.save(f'{sys.argv[1]}/photo{p}{q}.jpg', quality=85 + q)
PY
fi
thumb=120
set -- "$out"/photos/*.jpg
# Both once to compare the thumbnails.
build/bin/pool-import-bench "$thumb" "$out/ours" "$@" >/dev/null
vipsthumbnail --size "${thumb}x${thumb}" -o "$PWD/$out/vips/%s.png" "$@"
/usr/bin/python3 - "$out" <<'PY'
import os, sys
from PIL import Image, ImageChops, ImageStat
out = sys.argv[1]
worst = 0.0
for name in sorted(os.listdir(f'{out}/ours')):
    a = Image.open(f'{out}/ours/{name}').convert('RGB')
    b = Image.open(f'{out}/vips/{name}').convert('RGB')
    if a.size != b.size:
        sys.exit(f'{name}: pool thumbnail {a.size}, vipsthumbnail {b.size}: no ratio')
    worst = max(worst, max(ImageStat.Stat(ImageChops.difference(a, b)).mean))
if worst >= 6:
    sys.exit(f'thumbnails differ (mean difference {worst:.2f}): no ratio')
print(f'thumbnails: same sizes, largest mean difference per channel {worst:.2f}')
PY
/usr/bin/python3 - "$thumb" "$runs" "$@" <<'PY'
import os, subprocess, sys, time
thumb, runs, files = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
ours_wall = ours_cpu = peer_wall = peer_cpu = 1e9
peak = 0
for _ in range(runs):
    out = subprocess.run(['build/bin/pool-import-bench', thumb, '', *files], check=True, capture_output=True, text=True)
    wall, cpu, kb = out.stdout.split()
    ours_wall, ours_cpu, peak = min(ours_wall, float(wall)), min(ours_cpu, float(cpu)), max(peak, int(kb))
    start = time.perf_counter()
    child = subprocess.Popen(['vipsthumbnail', '--size', f'{thumb}x{thumb}', '-o', '/tmp/pool-import-vips-%s.png', *files])
    _, status, usage = os.wait4(child.pid, 0)
    assert status == 0
    peer_wall = min(peer_wall, time.perf_counter() - start)
    peer_cpu = min(peer_cpu, usage.ru_utime + usage.ru_stime)
for f in files:
    name = os.path.splitext(os.path.basename(f))[0]
    os.remove(f'/tmp/pool-import-vips-{name}.png')
print(f'{len(files)} photos of 6000x4000, thumbnails {thumb}x{thumb}, best of {runs}')
print(f'processor: pool {ours_cpu:.3f} s   vipsthumbnail {peer_cpu:.3f} s   ratio vipsthumbnail/pool {peer_cpu / ours_cpu:.3f}')
print(f'wall:      pool {ours_wall:.3f} s   vipsthumbnail {peer_wall:.3f} s   ratio vipsthumbnail/pool {peer_wall / ours_wall:.3f}')
print(f'peak resident memory of the pool: {peak / 1024:.0f} MB (goal <= 1024 MB)')
PY
