// The block walk on several threads.  The grid's block columns are cut
// into walk_stripes stripes of whole columns; threads take the stripes in
// turn and walk each as the one-thread walk walks its columns, with
// tables of their own.  A stripe starts from nothing: it traces its left
// border's corners again rather than reuse the stripe before it, so what
// it makes does not depend on which thread walks it or when, and the
// picture does not depend on the number of threads.  It differs from the
// one-thread walk's only where the corners a stripe traces again meet
// other block candidates than the one-thread walk gave them.  When the
// frame is filled in software (the output's fill), each thread writes its
// stripe's leaf blocks into the picture as it walks them: a block owns the
// pixels whose centres it covers, so the stripes' pixel columns never
// meet.  Otherwise the leaf blocks are kept and drawn on the calling
// thread afterwards, stripe after stripe, in the order one thread makes
// them.  One thread walks the whole grid as a single stripe the same way:
// every frame's leaves take this one path to the picture.
#pragma once

#include "recon/block_walk.h"

constexpr int walk_stripes = 16;
constexpr int max_walk_threads = 64;

// Starts the walk threads: count in all, the calling thread included (so
// 1 starts none and the frame is walked as one column after another).
// Called outside the frame loop; a second call replaces the first.
void start_walk_threads(int count);
// Ends and joins the walk threads; the walk is single-threaded again.
void stop_walk_threads();
// The threads walking a frame, the calling one included.
int walk_thread_count();
// The processors this process may run on (at least 1, at most
// max_walk_threads).
int machine_walk_threads();

// Walks the frame's blocks on the threads, or as one stripe on the
// calling thread alone (the index refreshed and the cache emptied, as
// trace_frame_blocks leaves them), its leaf blocks going to output, in two
// halves, so the calling thread can do other work while the other walk
// threads start on the frame: begin hands the stripes out (view and
// output must stay valid, and nothing the walk reads may change, until
// end returns); end walks the stripes left on the calling thread too,
// draws the kept leaf blocks and sets the frame's points traced and leaf
// blocks.  With one thread begin does nothing and end walks the frame.
void begin_walk_on_threads(const frame_view *view, const frame_output *output);
void end_walk_on_threads(int *traced, int *leaves);

// Each walk thread's processor time spent walking the last frame's
// stripes (ms), the calling thread first, into ms (max_walk_threads
// entries); returns how many threads.  How evenly a frame's work was
// shared, whatever else ran on the machine: the sum over (threads x the
// largest).
int last_walk_busy(double *ms);
// Each stripe's processor time in the last frame (ms), in the order the
// stripes were handed out, into ms (walk_stripes entries); returns how
// many stripes.
int last_stripe_busy(double *ms);

struct pixel_frame;
// Traces every pixel of the frame on the threads, stripes of pixel columns
// taken in turn, samples x samples rays a pixel (see trace_pixel); sets
// the rays traced.
void trace_pixels_on_threads(const frame_view *view, pixel_frame *frame, int samples, int *traced);

// Keeps one leaf block of a stripe: what its quad needs from each corner
// (or, filling in software, writes its pixels at once, unless covered:
// see draw_leaf_block) and, with the block view on, its outline and why
// its parent was split.
// The list a stripe's edge pixels go to (see pixel_edges.h).
struct edge_pixel_list;
edge_pixel_list *kept_edge_pixels(kept_leaves *keep);

void keep_leaf_block(const frame_output *output, kept_leaves *keep, const sample *s00,
                     const sample *s10, const sample *s01, const sample *s11, int x, int y,
                     int size, int reason, int covered);
