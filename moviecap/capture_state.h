// What the capture thread publishes about its progress, beside the pixel
// address. Counters only grow; capture_result is -1 until the thread ends.
#pragma once

#include <atomic>

extern std::atomic<long> dispatched_messages;
extern std::atomic<long> draw_count;
extern std::atomic<int> capture_result;
