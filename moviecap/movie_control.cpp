// The movie control, hosted in a host_window. put_movie picks a player by
// the movie's content, a SWF file drawn by its tags to the vector player,
// anything else (video files, SWF files with a video stream) to FFmpeg,
// shows the first frame and starts a timer at the movie's own frame rate
// whose every tick moves the player one frame on. draw has the player
// draw its current frame into a capture surface.

#include <string>

#include "movie_player.h"

// The control's single timer.
constexpr int frame_timer_id = 1;

struct movie_control : control {
	movie_interface movie; // handed out for movie_interface_iid
	view_interface view;   // handed out for view_interface_iid
	host_window *host;
	bool show_menu;    // kept for the host; a hidden control has no menu to show
	std::string error; // what the last failure was, for error_text

	const player_kind *kind; // the player of the movie, null when none plays
	movie_player *player;
	bool failed; // playback hit an error: no more frames, current_frame fails
};

static movie_control *movie_of(control *ctl)
{
	return static_cast<movie_control *>(ctl);
}

static void stop_player(movie_control *mc)
{
	kill_timer(mc->host, frame_timer_id);
	if (mc->player != nullptr)
		mc->kind->close(mc->player);
	mc->player = nullptr;
	mc->kind = nullptr;
}

/*
 * open_player --
 *	Opens path with the player its content asks for. A SWF file that the
 *	vector reader refuses is still offered to FFmpeg; when FFmpeg cannot
 *	play it either, the vector reader's reason is the one reported.
 *	Returns status_ok, or status_failed with mc->error set.
 */
static int open_player(movie_control *mc, const char *path)
{
	std::string swf_error;
	const player_kind *kind =
	    sniff_movie(path, &swf_error) == content_vector_swf ? &vector_player_kind : &video_player_kind;
	movie_player *player = kind->open(path, mc->host, &mc->error);
	if (player == nullptr) {
		if (!swf_error.empty())
			mc->error = swf_error;
		return status_failed;
	}
	mc->kind = kind;
	mc->player = player;
	return status_ok;
}

static int put_movie(control *ctl, const char *path)
{
	movie_control *mc = movie_of(ctl);
	stop_player(mc);
	mc->failed = false;
	if (open_player(mc, path) < 0) {
		mc->failed = true;
		return status_failed;
	}
	if (!set_timer(mc->host, frame_timer_id, mc->kind->frame_interval(mc->player))) {
		mc->failed = true;
		stop_player(mc);
		mc->error = std::string("no timer to play \"") + path + "\": the host window's timer table is full";
		return status_failed;
	}
	invalidate_window(mc->host); // the first frame is ready to be drawn
	return status_ok;
}

/*
 * advance_frame --
 *	One timer tick. On an error playback stops, the last frame stays
 *	drawn and the next current_frame call reports the error.
 */
static void advance_frame(movie_control *mc)
{
	if (mc->failed || mc->player == nullptr)
		return;
	if (mc->kind->advance(mc->player, &mc->error))
		return;
	mc->failed = true;
	kill_timer(mc->host, frame_timer_id);
}

static int put_menu(control *ctl, bool show)
{
	movie_of(ctl)->show_menu = show;
	return status_ok;
}

static int current_frame(control *ctl, int32_t *frame)
{
	movie_control *mc = movie_of(ctl);
	if (mc->failed || mc->player == nullptr)
		return status_failed;
	*frame = mc->kind->frame(mc->player);
	return status_ok;
}

static const char *error_text(control *ctl)
{
	return movie_of(ctl)->error.c_str();
}

// Draws the current frame to fill bounds on surface.
static int draw(control *ctl, const capture_surface *surface, const surface_rect *bounds)
{
	movie_control *mc = movie_of(ctl);
	if (mc->player == nullptr) {
		mc->error = "nothing to draw: no movie is playing";
		return status_failed;
	}
	return mc->kind->draw(mc->player, surface, bounds, &mc->error) ? status_ok : status_failed;
}

static control *create_movie_control(host_window *host)
{
	movie_control *mc = new movie_control{};
	mc->movie = movie_interface{mc, put_movie, put_menu, current_frame, error_text};
	mc->view = view_interface{mc, draw};
	mc->host = host;
	return mc;
}

static void *query_movie_interface(control *ctl, const char *iid)
{
	movie_control *mc = movie_of(ctl);
	if (std::string(iid) == movie_interface_iid)
		return &mc->movie;
	if (std::string(iid) == view_interface_iid)
		return &mc->view;
	return nullptr;
}

static void handle_movie_message(control *ctl, const message *msg)
{
	if (msg->id == message_timer && msg->wparam == frame_timer_id)
		advance_frame(movie_of(ctl));
}

static void release_movie_control(control *ctl)
{
	movie_control *mc = movie_of(ctl);
	stop_player(mc);
	delete mc;
}

const control_class movie_control_class = {
    movie_control_clsid,  create_movie_control,  query_movie_interface,
    handle_movie_message, release_movie_control,
};
