# Reads DXF drawings with ezdxf and prints, for each, what ezdxf.bbox.extents gives for its
# model space, in one process so that ezdxf is loaded once.
#   drawing_extents.py < LIST     (one path a line)
# Output, one line a drawing, fields separated by tabs:
#   PATH  BOX    x0 y0 x1 y1  TYPES     the extents and the entity types measured
#   PATH  EMPTY  -            TYPES     nothing measurable
#   PATH  ERROR  message                ezdxf cannot read the file
# TYPES are the types of the entities that were measured, INSERTs expanded, comma-separated.
import logging
import sys

import ezdxf
from ezdxf import bbox, disassemble

# ezdxf asks matplotlib for the drawings' fonts, and matplotlib reports each one it lacks.
logging.disable(logging.WARNING)


def measure(doc):
    box = bbox.BoundingBox()
    types = set()
    for entity in disassemble.recursive_decompose(doc.modelspace()):
        try:
            extents = bbox.extents([entity])
        except Exception:  # ezdxf fails on some entities (an MTEXT whose style is missing)
            types.add(entity.dxftype() + "!")
            continue
        if extents.has_data:
            box.extend(extents)
            types.add(entity.dxftype())
    return box, types


def main():
    for path in sys.stdin.read().splitlines():
        try:
            doc = ezdxf.readfile(path)
            box, types = measure(doc)
        except Exception as e:
            print("%s\tERROR\t%s" % (path, (type(e).__name__ + ": " + str(e)).replace("\n", " ")))
            continue
        kinds = ",".join(sorted(types)) or "-"
        if box.has_data:
            print("%s\tBOX\t%.17g %.17g %.17g %.17g\t%s" % (path, box.extmin.x, box.extmin.y, box.extmax.x,
                                                          box.extmax.y, kinds))
        else:
            print("%s\tEMPTY\t-\t%s" % (path, kinds))
        sys.stdout.flush()


main()
