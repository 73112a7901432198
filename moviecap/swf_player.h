// The stage of a playing vector movie: the display lists of the root and
// of every placed sprite, moved on frame by frame (swf_stage.cpp) and
// drawn with Cairo (swf_draw.cpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control_interfaces.h"
#include "swf_movie.h"

// Sprites placed inside sprites: deeper ones are not played. Real movies
// nest a handful; a sprite placing itself would nest forever.
constexpr int max_sprite_nesting = 16;
// Objects on the stage at once, all timelines together: real movies show
// hundreds to a few thousand; each costs its share of every tick and draw.
constexpr size_t max_stage_objects = 20000;
// Path steps drawn for one picture (a sprite placed many times draws its
// shapes many times): about a second of drawing.
constexpr size_t max_drawn_steps = 4000000;
// Jumps one timeline makes in one tick by running the actions of the
// frames it jumps to: frames that jump to each other would loop forever.
constexpr int max_jumps_per_tick = 16;

struct timeline_state;

// One object on a display list.
struct stage_object {
	uint16_t depth;
	uint16_t character;
	bool is_mask; // a clipping layer: not drawn
	bool has_cxform;
	uint16_t ratio; // of a morph shape
	swf_matrix matrix;
	swf_cxform cxform;
	std::unique_ptr<timeline_state> sprite; // the sprite's own timeline, when it is one
};

struct timeline_state {
	const swf_timeline *timeline;
	uint32_t frame;                    // the frame shown, from 0
	bool playing;                      // moves on at each tick; a Stop action clears it
	int nesting;                       // 0 for the root
	std::vector<stage_object> objects; // by increasing depth
};

struct swf_stage {
	const swf_movie *movie;
	timeline_state root;
	size_t object_count;     // against max_stage_objects
	bool moved;              // some timeline changed its frame since the flag was cleared
	swf_shape morph_scratch; // a morph shape at the ratio being drawn
	// Notices for the user, each said once.
	bool told_nesting, told_objects, told_masks, told_drawing, told_jumps;
	std::vector<std::string> notices; // not yet taken
};

// The shape of morph at ratio t (0 its start, 1 its end), into shape.
void morph_shape_at(const swf_morph &morph, double t, swf_shape *shape);

// Shows frame 0 of movie on stage and runs its actions.
void start_stage(swf_stage *stage, const swf_movie *movie);
// Moves every playing timeline one frame on and runs the actions of the
// frames reached. Returns whether any timeline changed its frame (a
// stopped movie's picture stays as it is).
bool advance_stage(swf_stage *stage);
// Draws the stage, stretched to fill bounds on surface. Returns false with
// *error when Cairo cannot draw.
bool draw_stage(swf_stage *stage, const capture_surface *surface, const surface_rect *bounds,
                std::string *error);
// Takes the oldest notice not yet taken; false when there is none.
bool take_stage_notice(swf_stage *stage, std::string *notice);
// Adds a notice once: told is the flag that says it was given.
void add_stage_notice(swf_stage *stage, bool *told, const std::string &notice);
