// Hooks of the test build of moviecap (libmoviecap_testing.so); the
// shipped library does not contain this file. They let a test host watch
// the capture thread and break the parts that cannot fail on their own.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "capture_state.h"
#include "capture_surface.h"
#include "control_interfaces.h"
#include "movie_player.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

static control *create_inert_control(host_window *)
{
	return new control{};
}

static void *query_nothing(control *, const char *)
{
	return nullptr;
}

static void ignore_message(control *, const message *)
{
}

static void release_inert_control(control *ctl)
{
	delete ctl;
}

// A control registered under the movie control's identifier that hands
// out no interface at all.
static const control_class inert_control_class = {
    movie_control_clsid, create_inert_control, query_nothing, ignore_message, release_inert_control,
};

static void *allocate_nothing(size_t)
{
	return nullptr;
}

// Reports the capture thread's dispatched messages, completed draws and
// result (-1 while it runs).
TEST_EXPORT void moviecap_test_progress(long *messages, long *draws, int *result)
{
	*messages = dispatched_messages.load(std::memory_order_relaxed);
	*draws = draw_count.load(std::memory_order_acquire);
	*result = capture_result.load(std::memory_order_acquire);
}

// Posts a quit message with result to the capture thread. Returns 0, or
// -1 when the thread has not made its queue yet.
TEST_EXPORT int moviecap_test_quit(int result)
{
	message_queue *queue = capture_queue.load(std::memory_order_acquire);
	if (queue == nullptr)
		return -1;
	post_quit_message(queue, result);
	return 0;
}

/*
 * moviecap_test_break --
 *	Before wmain: makes one part fail. "control" unregisters the movie
 *	control, "interfaces" replaces it with a control without interfaces,
 *	"surface" makes the surface allocation fail.
 *	Returns 0, or -1 for an unknown part.
 */
TEST_EXPORT int moviecap_test_break(const char *part)
{
	if (std::strcmp(part, "control") == 0)
		return unregister_control_class(movie_control_clsid) ? 0 : -1;
	if (std::strcmp(part, "interfaces") == 0)
		return register_control_class(&inert_control_class) ? 0 : -1;
	if (std::strcmp(part, "surface") == 0) {
		surface_allocator = allocate_nothing;
		return 0;
	}
	return -1;
}

/*
 * moviecap_test_draw_vector_frame --
 *	Plays the vector movie at path for ticks timer ticks without a thread
 *	or a timer and draws the picture then into pixels (256 x 256, the
 *	capture surface's layout). Returns 0, or -1 with the reason in error.
 */
TEST_EXPORT int moviecap_test_draw_vector_frame(const char *path, int ticks, unsigned char *pixels,
                                                char *error, size_t error_size)
{
	std::string reason;
	movie_player *player = vector_player_kind.open(path, nullptr, &reason);
	bool drawn = player != nullptr;
	for (int i = 0; drawn && i < ticks; i++)
		drawn = vector_player_kind.advance(player, &reason);
	capture_surface surface{pixels, 256, 256};
	surface_rect bounds{0, 0, 256, 256};
	if (drawn)
		drawn = vector_player_kind.draw(player, &surface, &bounds, &reason);
	if (player != nullptr)
		vector_player_kind.close(player);
	std::snprintf(error, error_size, "%s", reason.c_str());
	return drawn ? 0 : -1;
}
