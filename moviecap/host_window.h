// The capture thread's hidden host window and its message queue.
//
// A message queue belongs to one thread. get_message blocks until the
// queue has something to hand out and returns false only for the quit
// message; dispatch_message passes a message to the control hosted in its
// window. Windows are never shown: they exist to host a control, to carry
// its timers and to own its message boxes.
#pragma once

#include <cstdint>

struct control;
struct control_class;
struct message_queue;

// Message identifiers. The quit message ends a message loop; paint asks a
// window's control to bring itself up to date; timer carries the timer id.
enum : int { message_quit = 1, message_paint = 2, message_timer = 3 };

struct host_window;

struct message {
	host_window *window; // null for the quit message, which belongs to the thread
	int id;
	uintptr_t wparam; // quit: the thread's result; timer: the timer id
};

struct host_window {
	message_queue *queue;
	int client_width, client_height; // pixels
	control *hosted;                 // the control created in this window, or null
	const control_class *hosted_class;
	bool needs_paint; // set by invalidate_window, cleared when the paint message is taken
};

message_queue *create_message_queue();

host_window *create_host_window(message_queue *queue, int client_width, int client_height);
void destroy_host_window(host_window *window);

bool get_message(message_queue *queue, message *msg);
void dispatch_message(const message *msg);
void post_quit_message(message_queue *queue, int result);
void invalidate_window(host_window *window);
bool set_timer(host_window *window, int timer_id, int64_t interval_ns);
void kill_timer(host_window *window, int timer_id);

void show_message_box(host_window *owner, const char *text, const char *caption);
