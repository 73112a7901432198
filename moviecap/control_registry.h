// Controls, created by the text of their class identifier and hosted in a
// host_window, and the interfaces they hand out by interface identifier.
#pragma once

#include "host_window.h"

// The base of every control; each class extends it with its own record.
struct control {};

// One class of control: its identifier and its behaviour, as function slots.
struct control_class {
	const char *clsid; // braced identifier text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
	// Makes a control that lives in host; null on failure, with nothing kept.
	control *(*create)(host_window *host);
	// The interface named by iid (braced text), or null when the control lacks it.
	// The interface lives as long as the control.
	void *(*query_interface)(control *ctl, const char *iid);
	// Handles a message dispatched to the host window.
	void (*handle_message)(control *ctl, const message *msg);
	// Frees the control and everything it holds.
	void (*release)(control *ctl);
};

// Status codes of control calls: zero or more is success.
enum : int { status_ok = 0, status_failed = -1, status_no_class = -2, status_occupied = -3 };

int create_control(const char *clsid, host_window *host);
void *query_control_interface(host_window *host, const char *iid);
void release_hosted_control(host_window *host);

bool register_control_class(const control_class *cls);
bool unregister_control_class(const char *clsid);
