#!/usr/bin/env python3
"""Where a frame's processor time goes, from two `perf script -F ip,sym,dso`
call-graph dumps of the same scene: a short run and a long one, so that
start-up cancels.  The samples are taken every SAMPLE_MS of processor
time; each is put in the first part its stack matches, and a part's
milliseconds a frame are its samples in the long run less those in the
short one, times SAMPLE_MS, over the FRAMES between.

    frame_split.py SHORT.txt LONG.txt FRAMES SAMPLE_MS
"""
import sys

# (part, test of one sample's stack: a list of (symbol, library), leaf first)
def has(stack, *names):
    return any(sym in names for sym, _ in stack)


def in_library(stack, *parts):
    return any(any(p in lib for p in parts) for _, lib in stack)


# Where a primary ray and its shading begin (some are inlined into their
# callers, so any of them marks a ray).
RAY_ENTRIES = ("trace_point", "trace_point_at", "trace_direction", "trace_pixel",
               "find_nearest_hit", "plain_shade", "reflective_shade", "gather_light",
               "trace_reflection", "trace_found_hit", "trace_quarter_corners",
               "find_packet_hits", "finish_packet_hit")
HIDE_CHECKS = ("block_may_hide", "level_may_hide", "corners_may_hide")
LISTS = ("fill_block_candidates", "narrow_block_candidates", "narrow_block_occluders",
         "block_pyramid", "make_view_pyramid")


def copy_alone(stack):
    """A libc copy whose callers perf could not follow: the GL's upload of
    the picture (its own code has no frame pointers)."""
    return "memmove" in stack[0][0] or "memcpy" in stack[0][0]


PARTS = [
    ("edge pixels' rays", lambda s: has(s, "trace_edge_cell")),
    ("grid corners' rays", lambda s: has(s, "walk_block") and has(s, *RAY_ENTRIES)),
    ("fill", lambda s: has(s, "fill_leaf_block", "keep_leaf_block", "draw_kept_leaves")),
    ("walk: may something hide", lambda s: has(s, *HIDE_CHECKS)),
    ("walk: blocks' lists", lambda s: has(s, *LISTS)),
    ("walk: corners and the rest", lambda s: has(s, "walk_block", "walk_top_blocks")),
    ("walk: set-up and stripes", lambda s: has(s, "begin_walk_on_threads", "end_walk_on_threads",
                                                "trace_frame_blocks", "walk_one_stripe",
                                                "refresh_index", "make_frame_view")),
    ("hand-over (upload and blit)", lambda s: has(s, "show_filled_picture") or copy_alone(s)),
    ("flares, overlay, swap, other GL", lambda s: in_library(s, "dri", "libGL", "libgallium",
                                                             "libglapi", "libEGL", "libLLVM")),
    ("script and events (Tcl)", lambda s: in_library(s, "libtcl", "libtk")),
    ("kernel", lambda s: bool(s) and s[0][1].startswith("[kernel")),
]


def read_stacks(path):
    stacks, current = [], []
    with open(path, errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line:
                if current:
                    stacks.append(current)
                current = []
                continue
            fields = line.split(None, 1)
            rest = fields[1] if len(fields) > 1 else ""
            lib = ""
            if rest.endswith(")") and "(" in rest:
                rest, lib = rest[: rest.rindex("(")].strip(), rest[rest.rindex("(") + 1 : -1]
            sym = rest.split("+")[0]
            current.append((sym, lib))
    if current:
        stacks.append(current)
    return stacks


def count(path):
    counts = {name: 0 for name, _ in PARTS}
    counts["other"] = 0
    for stack in read_stacks(path):
        for name, test in PARTS:
            if test(stack):
                counts[name] += 1
                break
        else:
            counts["other"] += 1
    return counts


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    short, long_ = count(sys.argv[1]), count(sys.argv[2])
    frames, sample_ms = int(sys.argv[3]), float(sys.argv[4])
    diff = {k: max(0, long_[k] - short[k]) for k in long_}
    total = sum(diff.values()) or 1
    for name in diff:
        print("  %-34s %6.2f ms  %5.1f %%" % (name, diff[name] * sample_ms / frames,
                                             100 * diff[name] / total))
    print("  %-34s %6.2f ms  (%d samples over %d frames)"
          % ("frame", total * sample_ms / frames, total, frames))


if __name__ == "__main__":
    main()
