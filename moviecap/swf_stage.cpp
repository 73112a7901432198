// Moving the stage of a vector movie on: display lists and frames.
//
// A tick first moves on every sprite already on a display list, then the
// list's own timeline; a sprite placed by that frame starts at its frame
// 0. After its last frame a timeline of several frames clears its list
// and starts again from frame 0; a timeline of one frame stays as it is.
// A frame reached runs its actions after its places and removals: they
// stop or play the timeline, or jump it to another frame. A jump forward
// applies the frames between; a jump back clears the list and applies the
// frames from 0. The frame jumped to runs its own actions in turn.

#include <algorithm>

#include "swf_player.h"

static const swf_matrix identity_matrix = {1, 0, 0, 1, 0, 0};

static void apply_frame(swf_stage *stage, timeline_state *state);
static void run_actions(swf_stage *stage, timeline_state *state);

// The number of objects in the subtree of object, itself included.
static size_t subtree_size(const stage_object &object)
{
	size_t size = 1;
	if (object.sprite)
		for (const stage_object &child : object.sprite->objects)
			size += subtree_size(child);
	return size;
}

static void clear_objects(swf_stage *stage, timeline_state *state)
{
	for (const stage_object &object : state->objects)
		stage->object_count -= subtree_size(object);
	state->objects.clear();
}

// Gives object the character's own timeline when it is a sprite and the
// nesting allows; otherwise it has none and draws as its shape or nothing.
static void start_character(swf_stage *stage, const timeline_state *parent, stage_object *object)
{
	object->sprite.reset();
	const swf_character &character = stage->movie->characters[object->character];
	if (character.kind != character_sprite)
		return;
	if (parent->nesting + 1 > max_sprite_nesting) {
		add_stage_notice(
		    stage, &stage->told_nesting,
		    "sprites nested more than " + std::to_string(max_sprite_nesting) + " deep are not played");
		return;
	}
	object->sprite = std::make_unique<timeline_state>();
	timeline_state *sprite = object->sprite.get();
	sprite->timeline = &stage->movie->sprites[character.index];
	sprite->frame = 0;
	sprite->playing = true;
	sprite->nesting = parent->nesting + 1;
	apply_frame(stage, sprite);
	run_actions(stage, sprite);
}

static std::vector<stage_object>::iterator find_depth(timeline_state *state, uint16_t depth)
{
	return std::lower_bound(state->objects.begin(), state->objects.end(), depth,
	                        [](const stage_object &object, uint16_t d) { return object.depth < d; });
}

/*
 * place --
 *	Applies a PlaceObject: a new object at the depth (replacing one there),
 *	or with the move flag a change of the object there, whose character
 *	may also be replaced (keeping the matrix and colour transform the tag
 *	does not give). A move of a depth that holds nothing places the
 *	character when the tag names one.
 */
static void place(swf_stage *stage, timeline_state *state, const swf_control &control)
{
	auto at = find_depth(state, control.depth);
	bool occupied = at != state->objects.end() && at->depth == control.depth;
	stage_object *object = occupied ? &*at : nullptr;
	if (!control.move || object == nullptr) {
		if (!control.has_character)
			return;
		if (object != nullptr) {
			stage->object_count -= subtree_size(*object);
			state->objects.erase(at);
			at = find_depth(state, control.depth);
		}
		if (stage->object_count >= max_stage_objects) {
			add_stage_notice(stage, &stage->told_objects,
			                 "more than " + std::to_string(max_stage_objects)
			                     + " objects on the stage: later ones are left out");
			return;
		}
		stage_object fresh{};
		fresh.depth = control.depth;
		fresh.character = control.character;
		fresh.matrix = identity_matrix;
		at = state->objects.insert(at, std::move(fresh));
		object = &*at;
		stage->object_count++;
		object->matrix = control.has_matrix ? control.matrix : identity_matrix;
		object->has_cxform = control.has_cxform;
		object->cxform = control.cxform;
		object->is_mask = control.is_mask;
		object->ratio = control.ratio;
		start_character(stage, state, object);
		return;
	}
	if (control.has_matrix)
		object->matrix = control.matrix;
	if (control.has_ratio)
		object->ratio = control.ratio;
	if (control.has_cxform) {
		object->has_cxform = true;
		object->cxform = control.cxform;
	}
	if (control.is_mask)
		object->is_mask = true;
	if (control.has_character && control.character != object->character) {
		if (object->sprite)
			stage->object_count -= subtree_size(*object) - 1;
		object->character = control.character;
		start_character(stage, state, object);
	}
}

static void remove(swf_stage *stage, timeline_state *state, const swf_control &control)
{
	auto at = find_depth(state, control.depth);
	if (at == state->objects.end() || at->depth != control.depth)
		return;
	stage->object_count -= subtree_size(*at);
	state->objects.erase(at);
}

// The control handlers by kind.
static void (*const control_handlers[])(swf_stage *, timeline_state *, const swf_control &) = {
    place,  // control_place
    remove, // control_remove
};

// Applies the places and removals of state's current frame.
static void apply_frame(swf_stage *stage, timeline_state *state)
{
	const swf_timeline *timeline = state->timeline;
	for (uint32_t i = timeline->frame_starts[state->frame]; i < timeline->frame_starts[state->frame + 1]; i++)
		control_handlers[timeline->controls[i].kind](stage, state, timeline->controls[i]);
}

static uint32_t frame_count(const timeline_state *state)
{
	return static_cast<uint32_t>(state->timeline->frame_starts.size() - 1);
}

/*
 * go_to_frame --
 *	Shows frame target (within the timeline) of state's timeline in place
 *	of the current one, without running any frame's actions.
 */
static void go_to_frame(swf_stage *stage, timeline_state *state, uint32_t target)
{
	if (target == state->frame)
		return;
	stage->moved = true;
	uint32_t from = state->frame + 1;
	if (target < state->frame) {
		clear_objects(stage, state);
		from = 0;
	}
	for (state->frame = from; state->frame < target; state->frame++)
		apply_frame(stage, state);
	state->frame = target;
	apply_frame(stage, state);
}

/*
 * run_actions --
 *	Runs the actions of state's current frame, then those of each frame
 *	they jump to, at most max_jumps_per_tick jumps.
 */
static void run_actions(swf_stage *stage, timeline_state *state)
{
	const swf_timeline *timeline = state->timeline;
	uint32_t last = frame_count(state) - 1;
	for (int jumps = 0;; jumps++) {
		uint32_t frame = state->frame;
		for (uint32_t i = timeline->action_starts[frame]; i < timeline->action_starts[frame + 1]; i++) {
			const swf_action &action = timeline->actions[i];
			if (action.kind == action_stop) {
				state->playing = false;
			} else if (action.kind == action_play) {
				state->playing = true;
			} else if (action.kind == action_next_frame) {
				go_to_frame(stage, state, std::min(state->frame + 1, last));
				state->playing = false;
			} else if (action.kind == action_previous_frame) {
				go_to_frame(stage, state, state->frame > 0 ? state->frame - 1 : 0);
				state->playing = false;
			} else if (action.kind == action_goto) {
				go_to_frame(stage, state, std::min(action.frame, last));
				state->playing = action.play;
			}
		}
		if (state->frame == frame)
			return;
		if (jumps == max_jumps_per_tick) {
			add_stage_notice(stage, &stage->told_jumps,
			                 "frame actions jump more than " + std::to_string(max_jumps_per_tick)
			                     + " times in one frame: the timeline stays where the last jump took it");
			return;
		}
	}
}

static void advance_timeline(swf_stage *stage, timeline_state *state)
{
	for (stage_object &object : state->objects)
		if (object.sprite)
			advance_timeline(stage, object.sprite.get());
	uint32_t frames = frame_count(state);
	if (frames <= 1 || !state->playing)
		return;
	stage->moved = true;
	if (++state->frame == frames) {
		clear_objects(stage, state);
		state->frame = 0;
	}
	apply_frame(stage, state);
	run_actions(stage, state);
}

void start_stage(swf_stage *stage, const swf_movie *movie)
{
	stage->movie = movie;
	stage->object_count = 0;
	stage->root.timeline = &movie->root;
	stage->root.frame = 0;
	stage->root.playing = true;
	stage->root.nesting = 0;
	stage->root.objects.clear();
	apply_frame(stage, &stage->root);
	run_actions(stage, &stage->root);
}

bool advance_stage(swf_stage *stage)
{
	stage->moved = false;
	advance_timeline(stage, &stage->root);
	return stage->moved;
}

void add_stage_notice(swf_stage *stage, bool *told, const std::string &notice)
{
	if (*told)
		return;
	*told = true;
	stage->notices.push_back(notice);
}

bool take_stage_notice(swf_stage *stage, std::string *notice)
{
	if (stage->notices.empty())
		return false;
	*notice = stage->notices.front();
	stage->notices.erase(stage->notices.begin());
	return true;
}
