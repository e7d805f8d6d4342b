"""A photo-like test picture for the benchmarks: a coarse random grid of smooth colour
gradients enlarged bicubically, blended with fine noise (so that JPEG and TIFF coders see
detail as in a camera photo). Deterministic for a seed."""
import random

from PIL import Image


def photo(width, height, seed, tint=0, grid=(300, 200), noise=20, blend=0.1):
    random.seed(seed)
    gw, gh = grid
    small = Image.new('RGB', (gw, gh))
    px = small.load()
    for y in range(gh):
        for x in range(gw):
            px[x, y] = (int(128 + 90 * ((x / gw) - 0.5) + random.randint(-25, 25)),
                        int(120 + 70 * ((y / gh) - 0.5) + random.randint(-25, 25)),
                        int(90 + tint + random.randint(-35, 35)))
    big = small.resize((width, height), Image.BICUBIC)
    return Image.blend(big, Image.effect_noise((width, height), noise).convert('RGB'), blend)
