// Fuzz target: arbitrary bytes as a SWF file for moviecap's vector player.
// The reader either refuses them with a reason or gives a movie whose
// timelines, characters and outlines are consistent; such a movie is then
// played for a few ticks and drawn into a small surface after each.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "moviecap/swf_movie.h"
#include "moviecap/swf_player.h"

// Prints the broken rule on standard error and aborts, so the fuzzer keeps this input as a crash.
static void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_swf: %s\n", what);
        std::abort();
    }
}

// A timeline's frame_starts holds one entry per frame plus a closing entry equal to the number of
// controls, so frame f owns controls frame_starts[f] up to frame_starts[f + 1]; one frame with
// three controls gives {0, 3}. action_starts divides the actions the same way.
static void check_timeline(const swf_timeline &timeline)
{
    check(timeline.frame_starts.size() >= 2, "a timeline has no frame");
    check(timeline.frame_starts.front() == 0, "the first frame does not start at 0");
    for (size_t f = 1; f < timeline.frame_starts.size(); f++)
        check(timeline.frame_starts[f - 1] <= timeline.frame_starts[f], "frames go backwards");
    check(timeline.frame_starts.back() == timeline.controls.size(),
          "controls after the last frame");
    check(timeline.action_starts.size() == timeline.frame_starts.size(),
          "actions and frames differ");
    for (size_t f = 1; f < timeline.action_starts.size(); f++)
        check(timeline.action_starts[f - 1] <= timeline.action_starts[f], "actions go backwards");
    check(timeline.action_starts.back() == timeline.actions.size(), "actions after the last frame");
    // With n entries in frame_starts there are n - 1 frames, so a jump must name a frame below n -
    // 1; for {0, 3} only frame 0 is allowed.
    for (const swf_action &action : timeline.actions)
        check(action.kind != action_goto || action.frame + 1 < timeline.frame_starts.size(),
              "a jump outside the timeline");
}

// Counts the objects of a display list and, recursively, of every sprite inside it, for comparison
// with the stage's own count. On the way it checks that each nested list is exactly one level
// deeper than its parent and stays within max_sprite_nesting. It also checks that depths strictly
// increase, so no two objects share a depth.
static size_t count_objects(const timeline_state &state)
{
    size_t count = 0;
    for (const stage_object &object : state.objects) {
        count++;
        if (object.sprite) {
            check(object.sprite->nesting == state.nesting + 1,
                  "a sprite's nesting is not its parent's plus 1");
            check(object.sprite->nesting <= max_sprite_nesting, "sprites nest too deep");
            count += count_objects(*object.sprite);
        }
    }
    for (size_t i = 1; i < state.objects.size(); i++)
        check(state.objects[i - 1].depth < state.objects[i].depth,
              "a display list is not ordered by depth");
    return count;
}

// Text in a device font is drawn through Cairo's fallback font, which
// fontconfig finds: fontconfig keeps what it loads to the end of the
// process, which LeakSanitizer would report when the fuzzer exits.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One movie object serves every input.
    static swf_movie movie;
    std::string error;
    if (!read_swf_movie(data, size, &movie, &error)) {
        // A refused movie needs only a reason; nothing else is checked.
        check(!error.empty(), "a refused movie has no reason");
        return 0;
    }
    // One entry for each possible 16-bit character identifier.
    check(movie.characters.size() == 65536, "the dictionary is not 65,536 entries");
    check(movie.edge_count <= max_swf_edges, "more edges than the limit");
    check(movie.xmax > movie.xmin && movie.ymax > movie.ymin, "an empty stage was accepted");
    check_timeline(movie.root);
    for (const swf_timeline &sprite : movie.sprites) check_timeline(sprite);
    // A character's index must lie inside the list of its kind; a shape with index 2 needs at
    // least three shapes.
    for (const swf_character &character : movie.characters) {
        if (character.kind == character_shape)
            check(character.index < movie.shapes.size(), "a shape character outside the shapes");
        if (character.kind == character_sprite)
            check(character.index < movie.sprites.size(), "a sprite character outside the sprites");
    }
    for (const swf_character &character : movie.characters) {
        if (character.kind == character_text)
            check(character.index < movie.texts.size(), "a text character outside the texts");
        if (character.kind == character_font)
            check(character.index < movie.fonts.size(), "a font character outside the fonts");
        if (character.kind == character_bitmap)
            check(character.index < movie.bitmaps.size(), "a bitmap character outside the bitmaps");
        if (character.kind == character_morph)
            check(character.index < movie.morphs.size(), "a morph character outside the morphs");
    }
    for (const swf_text &text : movie.texts)
        for (const swf_glyph_run &run : text.runs) {
            check(run.glyphs.size() == run.advances.size(), "a run's glyphs and advances differ");
            // A run either carries device text, drawn through the fallback font, or names one of
            // the movie's fonts.
            check(!run.device_text.empty() || run.font < movie.fonts.size(),
                  "a run's font is missing");
        }
    // The width is widened before the multiplication. The width must be positive, but the height
    // may be 0, in which case the bitmap has no pixels.
    for (const swf_bitmap &bitmap : movie.bitmaps)
        check(bitmap.pixels.size() == size_t{bitmap.width} * bitmap.height && bitmap.width > 0 &&
                  bitmap.width <= max_bitmap_side && bitmap.height <= max_bitmap_side,
              "a bitmap's size is wrong");
    for (const swf_morph &morph : movie.morphs)
        check(morph.start_edges.size() == morph.end_edges.size() &&
                  morph.start_fills.size() == morph.end_fills.size() &&
                  morph.start_lines.size() == morph.end_lines.size(),
              "a morph's start and end differ in size");
    for (const swf_shape &shape : movie.shapes)
        for (const swf_styled_path &path : shape.paths) {
            // A line path indexes the shape's line styles and any other path its fill styles.
            check(path.style < (path.is_line ? shape.lines.size() : shape.fills.size()),
                  "a path's style is out of range");
            check(!path.steps.empty() && path.steps.front().op == path_move,
                  "a path does not start with a move");
        }

    // 4 bytes for each of the 48 × 32 pixels.
    static uint8_t pixels[48 * 32 * 4];
    capture_surface surface{pixels, 48, 32};
    surface_rect bounds{0, 0, 48, 32};
    swf_stage stage{};
    start_stage(&stage, &movie);
    // On each of six ticks the recursive count must match the stage's own count and the limit
    // before the frame is drawn and the stage advanced.
    for (int tick = 0; tick < 6; tick++) {
        check(count_objects(stage.root) == stage.object_count, "the object count is wrong");
        check(stage.object_count <= max_stage_objects, "more objects than the limit");
        std::string reason;
        // Any movie the reader accepted must draw without failing.
        check(draw_stage(&stage, &surface, &bounds, &reason), "Cairo could not draw a picture");
        advance_stage(&stage);
    }
    return 0;
}
