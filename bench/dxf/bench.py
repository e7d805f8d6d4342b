# Times reading a ~50 MB ASCII DXF drawing in one run: Quadrant32's reader (read, resolve
# blocks, extents) against libdime (Debian's compiled C++ reader: read and walk the model) and
# ezdxf.readfile (pure Python). Before a ratio (peer / ours) is printed, the model-space
# entities that each reader found are counted by kind and must be the same.
#   /usr/bin/python3 bench/dxf/bench.py [BUILD_DIR [RUNS]]
# Times are processor seconds (user + system), the best of RUNS (ezdxf: one run); our reader
# and libdime are timed inside their programs, the file already named, ezdxf around readfile.
# The drawing is made with ezdxf once and kept in $TMPDIR/lumquil-bench/.
import os
import random
import subprocess
import sys
import tempfile
import time

import ezdxf

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
folder = os.path.join(tempfile.gettempdir(), "lumquil-bench")
drawing = os.path.join(folder, "drawing-50mb.dxf")


def make():
    rng = random.Random(5)
    doc = ezdxf.new("R12")
    for i in range(8):
        doc.layers.new("L%d" % i, dxfattribs={"color": i + 1})
    block = doc.blocks.new("CHAIR")
    block.add_circle((0, 0), 0.4)
    block.add_line((-0.4, 0), (0.4, 0))
    msp = doc.modelspace()

    def p():
        return (rng.uniform(0, 10000), rng.uniform(0, 7000))

    def add(count):
        for _ in range(count):
            a = {"layer": "L%d" % rng.randrange(8)}
            k = rng.randrange(6)
            if k == 0:
                msp.add_line(p(), p(), dxfattribs=a)
            elif k == 1:
                msp.add_circle(p(), rng.uniform(1, 50), dxfattribs=a)
            elif k == 2:
                msp.add_arc(p(), rng.uniform(1, 50), rng.uniform(0, 360), rng.uniform(0, 360), dxfattribs=a)
            elif k == 3:
                msp.add_polyline2d([p() for _ in range(6)], dxfattribs=a)
            elif k == 4:
                msp.add_text("Raum %d" % rng.randrange(1000), dxfattribs={"insert": p(), "height": 2, **a})
            else:
                msp.add_blockref("CHAIR", p(), dxfattribs={"rotation": rng.uniform(0, 360), **a})

    # Measure the bytes an entity takes on a sample, then write the whole drawing once.
    add(20000)
    doc.saveas(drawing)
    per_entity = os.path.getsize(drawing) / 20000
    add(int(51_000_000 / per_entity) - 20000)
    doc.saveas(drawing)


def run_reader(program, runs):
    """(best processor seconds, {kind: count}) from one of the timing programs."""
    out = subprocess.run([program, drawing, str(runs)], check=True, capture_output=True, text=True).stdout.split("\n")
    counts = {}
    for line in out[1:]:
        if line.strip():
            kind, n = line.split()
            counts[kind] = int(n)
    return float(out[0]), counts


os.makedirs(folder, exist_ok=True)
if not os.path.exists(drawing) or os.path.getsize(drawing) < 50_000_000:
    print("making the drawing with ezdxf ...", flush=True)
    make()
size = os.path.getsize(drawing) / 1e6
ours, our_counts = run_reader(os.path.join(build, "bin", "dxf-read-bench"), runs)
print("drawing: %.1f MB ASCII DXF R12; %s" % (size, ", ".join("%s %d" % kv for kv in sorted(our_counts.items()))))
print("%-34s %8.3f s processor (best of %d)" % ("Quadrant32 reader", ours, runs))
dime_program = os.path.join(build, "bin", "dime-read-bench")
if os.path.exists(dime_program):
    dime, dime_counts = run_reader(dime_program, runs)
    if dime_counts == our_counts:
        print("%-34s %8.3f s processor (best of %d)  ratio %.2f" % ("libdime (read, walk)", dime, runs, dime / ours))
    else:
        print("libdime found other entities, no ratio: %s" % sorted(dime_counts.items()))
else:
    print("libdime: dime-read-bench was not built (install libdime-dev)")
start = time.process_time()
doc = ezdxf.readfile(drawing)
theirs = time.process_time() - start
ezdxf_counts = {}
for entity in doc.modelspace():
    ezdxf_counts[entity.dxftype()] = ezdxf_counts.get(entity.dxftype(), 0) + 1
if ezdxf_counts == our_counts:
    print("%-34s %8.3f s processor (one run)  ratio %.2f" % ("ezdxf.readfile", theirs, theirs / ours))
else:
    print("ezdxf found other entities, no ratio: %s" % sorted(ezdxf_counts.items()))
print("ratio = peer processor time / ours (above 1: ours is faster)")
