#include "host_window.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "control_registry.h"

using queue_clock = std::chrono::steady_clock;

// A window asks for few timers (the movie control uses one), so a small
// fixed table per queue is plenty; set_timer refuses when it is full.
constexpr int max_timers = 8;
// Each capture thread hosts a single control; a few windows leave room.
constexpr int max_windows = 4;

struct host_timer {
	host_window *window; // null when the slot is free
	int id;
	queue_clock::duration interval;
	queue_clock::time_point due;
};

struct message_queue {
	std::mutex lock; // guards everything below: other threads may post to the queue
	std::condition_variable wake;
	bool quit_posted;
	int quit_result;
	host_window *windows[max_windows];
	host_timer timers[max_timers];
};

message_queue *create_message_queue()
{
	return new message_queue{};
}

/*
 * create_host_window --
 *	Makes a hidden window on queue with a client area of the given size.
 *	Returns null when the queue already holds max_windows windows.
 */
host_window *create_host_window(message_queue *queue, int client_width, int client_height)
{
	std::lock_guard<std::mutex> hold(queue->lock);
	for (host_window *&slot : queue->windows) {
		if (slot == nullptr) {
			slot = new host_window{queue, client_width, client_height, nullptr, nullptr, false};
			return slot;
		}
	}
	return nullptr;
}

/*
 * destroy_host_window --
 *	Releases the hosted control, then forgets the window's timers and
 *	pending paint, and frees the window.
 */
void destroy_host_window(host_window *window)
{
	release_hosted_control(window);
	message_queue *queue = window->queue;
	std::lock_guard<std::mutex> hold(queue->lock);
	for (host_timer &timer : queue->timers)
		if (timer.window == window)
			timer.window = nullptr;
	for (host_window *&slot : queue->windows)
		if (slot == window)
			slot = nullptr;
	delete window;
}

/*
 * get_message --
 *	Waits for the next message of the queue and stores it in msg. A quit
 *	message comes first, then a paint for a window that needs one, then
 *	the timer that is most overdue. A timer fires at most once per wait:
 *	when the loop has fallen behind by more than an interval, the missed
 *	ticks are dropped rather than delivered in a burst.
 *	Returns false for the quit message (its result in msg->wparam), true
 *	for any other.
 */
bool get_message(message_queue *queue, message *msg)
{
	std::unique_lock<std::mutex> hold(queue->lock);
	for (;;) {
		if (queue->quit_posted) {
			queue->quit_posted = false;
			*msg = message{nullptr, message_quit, static_cast<uintptr_t>(queue->quit_result)};
			return false;
		}
		for (host_window *window : queue->windows) {
			if (window != nullptr && window->needs_paint) {
				window->needs_paint = false;
				*msg = message{window, message_paint, 0};
				return true;
			}
		}
		host_timer *next = nullptr;
		for (host_timer &timer : queue->timers)
			if (timer.window != nullptr && (next == nullptr || timer.due < next->due))
				next = &timer;
		if (next == nullptr) {
			queue->wake.wait(hold);
			continue;
		}
		queue_clock::time_point now = queue_clock::now();
		if (next->due > now) {
			queue->wake.wait_until(hold, next->due);
			continue;
		}
		next->due += next->interval;
		if (next->due <= now)
			next->due = now + next->interval;
		*msg = message{next->window, message_timer, static_cast<uintptr_t>(next->id)};
		return true;
	}
}

void dispatch_message(const message *msg)
{
	host_window *window = msg->window;
	if (window != nullptr && window->hosted != nullptr)
		window->hosted_class->handle_message(window->hosted, msg);
}

void post_quit_message(message_queue *queue, int result)
{
	std::lock_guard<std::mutex> hold(queue->lock);
	queue->quit_posted = true;
	queue->quit_result = result;
	queue->wake.notify_all();
}

void invalidate_window(host_window *window)
{
	std::lock_guard<std::mutex> hold(window->queue->lock);
	window->needs_paint = true;
	window->queue->wake.notify_all();
}

/*
 * set_timer --
 *	Starts (or restarts) timer timer_id of window: a timer message every
 *	interval_ns nanoseconds, the first one interval_ns from now.
 *	Returns false when the queue's timer table is full.
 */
bool set_timer(host_window *window, int timer_id, int64_t interval_ns)
{
	message_queue *queue = window->queue;
	std::lock_guard<std::mutex> hold(queue->lock);
	host_timer *slot = nullptr;
	for (host_timer &timer : queue->timers) {
		if (timer.window == window && timer.id == timer_id) {
			slot = &timer;
			break;
		}
		if (timer.window == nullptr && slot == nullptr)
			slot = &timer;
	}
	if (slot == nullptr)
		return false;
	std::chrono::nanoseconds interval(interval_ns);
	*slot = host_timer{window, timer_id, interval, queue_clock::now() + interval};
	queue->wake.notify_all();
	return true;
}

void kill_timer(host_window *window, int timer_id)
{
	std::lock_guard<std::mutex> hold(window->queue->lock);
	for (host_timer &timer : window->queue->timers)
		if (timer.window == window && timer.id == timer_id)
			timer.window = nullptr;
}

/*
 * show_message_box --
 *	Tells the user about a failure. There is no screen to show a box on,
 *	so the caption and the text go to standard error as one line.
 */
void show_message_box(host_window *, const char *text, const char *caption)
{
	std::fprintf(stderr, "%s: %s\n", caption, text);
	std::fflush(stderr);
}
