// The library's export, wmain, and the capture thread it starts.
//
// wmain hands the movie path to the capture_thread and waits until the
// thread has made the capture surface; from then on the caller only reads
// the surface's pixels, and the thread redraws them whenever the movie
// reaches another frame.

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "capture_state.h"
#include "capture_surface.h"
#include "control_interfaces.h"
#include "host_window.h"
#include "moviecap.h"

#define MOVIECAP_EXPORT extern "C" __attribute__((visibility("default")))

// A path of at most 255 bytes, plus its terminator.
constexpr size_t max_movie_path = 256;
// The capture surface is a 256 x 256 picture.
constexpr int32_t capture_width = 256;
constexpr int32_t capture_height = 256;
// How long wmain sleeps between two looks at capture_pixels.
constexpr useconds_t surface_poll_interval = 50000;
// last_frame before the first draw: no frame number the control reports.
constexpr int32_t no_frame = INT32_MIN;

// --- Module state -------------------------------------------------------
//
// Written by the first wmain call before it starts the thread, read only
// by the capture thread afterwards:
static char movie_path[max_movie_path];
static bool movie_path_refused; // the path was missing or too long: nothing is played
// Shared between wmain callers and the capture thread:
static std::atomic<bool> capture_started;        // a wmain call has claimed the thread
static std::atomic<uint8_t *> capture_pixels;    // null until the surface exists (release/acquire)
static std::atomic<bool> capture_surface_failed; // no surface will come: wmain stops waiting
// The capture thread's queue, through which a quit message reaches it; it
// is never freed, so a message posted after the thread has ended is harmless.
std::atomic<message_queue *> capture_queue;
// Owned by the capture thread; the surface memory is never freed:
static capture_surface capture_target;
static surface_rect capture_rect;
// Progress, for anyone who watches the thread (see capture_state.h):
std::atomic<long> dispatched_messages;
std::atomic<long> draw_count;
std::atomic<int> capture_result{-1};
// For moviecap_get_status: the state (an enum moviecap_state), and the
// failure's text, written once before the state says MOVIECAP_FAILED
// (release/acquire) and never again.
static std::atomic<int> playback_state{MOVIECAP_STARTING};
static char failure_text[sizeof(moviecap_status::message)];

/*
 * report_failure --
 *	Says text on standard error as an error and makes it the failure the
 *	status reports, once: a later failure is only said.
 */
static void report_failure(host_window *host, const char *text)
{
	show_message_box(host, text, "Error");
	int expected = playback_state.load(std::memory_order_acquire);
	if (expected == MOVIECAP_FAILED)
		return;
	std::snprintf(failure_text, sizeof failure_text, "%s", text);
	playback_state.store(MOVIECAP_FAILED, std::memory_order_release);
}

/*
 * report_call_failure --
 *	Tells the user that a call into the movie control failed, naming the
 *	call, its status and the control's own description.
 */
static void report_call_failure(host_window *host, const movie_interface *movie, const char *call, int status)
{
	char text[1024];
	std::snprintf(text, sizeof text, "%s failed with status %d: %s", call, status,
	              movie->error_text(movie->ctl));
	report_failure(host, text);
}

/*
 * play_movie --
 *	Gives the control the movie and runs the message loop. After every
 *	dispatched message it asks for the frame number and draws when the
 *	number differs from the one drawn last, so the first pass always draws
 *	and a movie that stays on one frame is drawn once.
 *	Returns the quit message's result, or 1 after a failing call.
 */
static int play_movie(message_queue *queue, host_window *host, const movie_interface *movie,
                      const view_interface *view)
{
	int status = movie->put_movie(movie->ctl, movie_path);
	if (status < 0) {
		report_call_failure(host, movie, "put_movie", status);
		return 1;
	}
	status = movie->put_menu(movie->ctl, true);
	if (status < 0) {
		report_call_failure(host, movie, "put_menu", status);
		return 1;
	}
	playback_state.store(MOVIECAP_PLAYING, std::memory_order_release);
	int32_t last_frame = no_frame;
	message msg;
	while (get_message(queue, &msg)) {
		dispatch_message(&msg);
		dispatched_messages.fetch_add(1, std::memory_order_relaxed);
		int32_t frame;
		status = movie->current_frame(movie->ctl, &frame);
		if (status < 0) {
			report_call_failure(host, movie, "current_frame", status);
			return 1;
		}
		if (frame == last_frame)
			continue;
		last_frame = frame;
		status = view->draw(view->ctl, &capture_target, &capture_rect);
		if (status < 0) {
			report_call_failure(host, movie, "draw", status);
			return 1;
		}
		draw_count.fetch_add(1, std::memory_order_release);
	}
	playback_state.store(MOVIECAP_ENDED, std::memory_order_release);
	return static_cast<int>(msg.wparam);
}

/*
 * capture_thread --
 *	Makes the hidden host window and the capture surface (which releases
 *	the waiting wmain), hosts the movie control in the window and plays
 *	the movie until a quit message arrives. Any failure is reported as a
 *	message box and ends the thread with result 1; the surface keeps its
 *	last picture, all zero if nothing was drawn.
 *	Side effects: sets capture_result when the thread ends.
 */
static void *capture_thread(void *)
{
	int result = 1;
	message_queue *queue = create_message_queue();
	capture_queue.store(queue, std::memory_order_release);
	host_window *host = create_host_window(queue, capture_width, capture_height);

	if (!create_capture_surface(&capture_target, capture_width, capture_height)) {
		report_failure(host, "Cannot create the 256 x 256 capture surface: out of memory");
		capture_surface_failed.store(true, std::memory_order_release);
	} else {
		capture_rect = surface_rect{0, 0, capture_target.width, capture_target.height};
		capture_pixels.store(capture_target.pixels, std::memory_order_release);

		if (!movie_path_refused) {
			const movie_interface *movie = nullptr;
			const view_interface *view = nullptr;
			if (create_control(movie_control_clsid, host) >= 0) {
				movie = static_cast<movie_interface *>(query_control_interface(host, movie_interface_iid));
				view = static_cast<view_interface *>(query_control_interface(host, view_interface_iid));
			}
			if (movie == nullptr || view == nullptr)
				report_failure(host, "Failed to load Flash");
			else
				result = play_movie(queue, host, movie, view);
		}
	}

	destroy_host_window(host);
	capture_result.store(result, std::memory_order_release);
	return nullptr;
}

// Polls every 50 ms until the capture surface exists and returns its
// pixels, or returns null once the thread has given up making it.
static void *wait_for_capture_surface()
{
	for (;;) {
		uint8_t *pixels = capture_pixels.load(std::memory_order_acquire);
		if (pixels != nullptr)
			return pixels;
		if (capture_surface_failed.load(std::memory_order_acquire))
			return nullptr;
		usleep(surface_poll_interval);
	}
}

/*
 * wmain --
 *	Starts playing the movie at path off-screen and returns the address of
 *	its 256 x 256 picture: 262,144 bytes, rows of 1,024 bytes bottom row
 *	first, pixels of blue, green, red and an undefined byte, all zero until
 *	the first frame is drawn. The memory stays valid for the life of the
 *	process. A path that is null or longer than 255 bytes is refused with a
 *	message: the picture stays zero. Later calls play nothing new and
 *	return the same picture. Returns null, after a message, only when no
 *	picture can be made at all.
 */
MOVIECAP_EXPORT void *wmain(const char *path)
{
	if (capture_started.exchange(true)) {
		show_message_box(nullptr,
		                 movie_path_refused ? "wmain was called again: the first call was given no "
		                                      "movie, so none plays, and its blank picture is returned"
		                                    : "wmain was called again: the first movie keeps playing "
		                                      "and its picture is returned",
		                 "Warning");
		return wait_for_capture_surface();
	}
	if (path == nullptr) {
		report_failure(nullptr, "No movie path was given");
		movie_path_refused = true;
	} else if (strnlen(path, max_movie_path) == max_movie_path) {
		report_failure(nullptr, "The movie path is longer than 255 bytes");
		movie_path_refused = true;
	} else {
		std::strcpy(movie_path, path);
	}

	pthread_attr_t attributes;
	pthread_t thread;
	int failure = pthread_attr_init(&attributes);
	if (failure == 0) {
		pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
		failure = pthread_create(&thread, &attributes, capture_thread, nullptr);
		pthread_attr_destroy(&attributes);
	}
	if (failure != 0) {
		char text[256];
		std::snprintf(text, sizeof text, "Cannot start the capture thread: %s", std::strerror(failure));
		report_failure(nullptr, text);
		capture_surface_failed.store(true, std::memory_order_release);
	}
	return wait_for_capture_surface();
}

/*
 * moviecap_get_status --
 *	Reports where playback is, how many pictures have been drawn, and
 *	after a failure what it was. Reads only atomics and text that no
 *	longer changes once the state says it failed.
 */
MOVIECAP_EXPORT void moviecap_get_status(moviecap_status *status)
{
	status->state = playback_state.load(std::memory_order_acquire);
	status->frames_shown = draw_count.load(std::memory_order_acquire);
	status->message[0] = '\0';
	if (status->state == MOVIECAP_FAILED)
		std::snprintf(status->message, sizeof status->message, "%s", failure_text);
}
