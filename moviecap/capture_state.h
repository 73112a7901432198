// What the capture thread publishes beside the pixel address: its queue
// (null until the thread has made it) and its progress. Counters only
// grow; capture_result is -1 until the thread ends.
#pragma once

#include <atomic>

#include "host_window.h"

extern std::atomic<message_queue *> capture_queue;
extern std::atomic<long> dispatched_messages;
extern std::atomic<long> draw_count;
extern std::atomic<int> capture_result;
