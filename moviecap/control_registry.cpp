#include "control_registry.h"

#include <cstring>

#include "control_interfaces.h"

// Classes a library knows are few (one ships today); the table holds a
// handful so that a replacement can be registered beside it.
constexpr int max_control_classes = 8;

static const control_class *control_classes[max_control_classes] = {&movie_control_class};

static const control_class **find_control_class(const char *clsid)
{
	for (const control_class *&cls : control_classes)
		if (cls != nullptr && std::strcmp(cls->clsid, clsid) == 0)
			return &cls;
	return nullptr;
}

/*
 * create_control --
 *	Creates a control of the class named by clsid inside host.
 *	Returns status_ok, or status_no_class when no such class is registered,
 *	status_occupied when host already holds a control, status_failed when
 *	the class could not make one.
 */
int create_control(const char *clsid, host_window *host)
{
	const control_class **entry = find_control_class(clsid);
	if (entry == nullptr)
		return status_no_class;
	if (host->hosted != nullptr)
		return status_occupied;
	control *ctl = (*entry)->create(host);
	if (ctl == nullptr)
		return status_failed;
	host->hosted = ctl;
	host->hosted_class = *entry;
	return status_ok;
}

// Returns the interface iid of the control hosted in host, or null when
// host holds no control or the control lacks that interface.
void *query_control_interface(host_window *host, const char *iid)
{
	if (host->hosted == nullptr)
		return nullptr;
	return host->hosted_class->query_interface(host->hosted, iid);
}

// Frees the control hosted in host, if any; its interfaces die with it.
void release_hosted_control(host_window *host)
{
	if (host->hosted == nullptr)
		return;
	host->hosted_class->release(host->hosted);
	host->hosted = nullptr;
	host->hosted_class = nullptr;
}

/*
 * register_control_class --
 *	Makes cls the class for its identifier, replacing any class registered
 *	under the same identifier. Returns false when the table is full.
 *	Registration happens before controls are created, on one thread.
 */
bool register_control_class(const control_class *cls)
{
	const control_class **entry = find_control_class(cls->clsid);
	for (int i = 0; entry == nullptr && i < max_control_classes; i++)
		if (control_classes[i] == nullptr)
			entry = &control_classes[i];
	if (entry == nullptr)
		return false;
	*entry = cls;
	return true;
}

// Forgets the class registered under clsid; returns false when there was none.
bool unregister_control_class(const char *clsid)
{
	const control_class **entry = find_control_class(clsid);
	if (entry == nullptr)
		return false;
	*entry = nullptr;
	return true;
}
