// Reading the frame actions of a timeline (DoAction, DoInitAction) and its
// frame labels. Only the actions that move a timeline are kept: Stop,
// Play, NextFrame, PreviousFrame, GotoFrame, GoToLabel, and GotoFrame2
// with a frame pushed just before it as a literal. Every other action is
// counted by its code in skipped_actions and not run; so are the actions
// told to another timeline (SetTarget) and the bodies of functions,
// With blocks and Try blocks, which a frame does not run as it reads them.
// Push and ConstantPool only hand values to other actions and are not
// counted. Branches (If, Jump) are not followed: the actions run in file
// order.

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "swf_read.h"

constexpr uint8_t action_code_stop = 0x07;
constexpr uint8_t action_code_play = 0x06;
constexpr uint8_t action_code_next_frame = 0x04;
constexpr uint8_t action_code_previous_frame = 0x05;
constexpr uint8_t action_code_goto_frame = 0x81;
constexpr uint8_t action_code_goto_label = 0x8c;
constexpr uint8_t action_code_goto_frame_2 = 0x9f;
constexpr uint8_t action_code_push = 0x96;
constexpr uint8_t action_code_constant_pool = 0x88;
constexpr uint8_t action_code_set_target = 0x8b;
constexpr uint8_t action_code_set_target_2 = 0x20;
constexpr uint8_t action_code_define_function = 0x9b;
constexpr uint8_t action_code_define_function_2 = 0x8e;
constexpr uint8_t action_code_with = 0x94;
constexpr uint8_t action_code_try = 0x8f;

// Entries of a ConstantPool kept for the strings a GotoFrame2 may name.
constexpr size_t max_constant_pool = 65535;

std::string swf_action_name(uint32_t code)
{
	static const struct {
		uint8_t code;
		const char *name;
	} names[] = {
	    {0x04, "NextFrame"},
	    {0x05, "PreviousFrame"},
	    {0x06, "Play"},
	    {0x07, "Stop"},
	    {0x08, "ToggleQuality"},
	    {0x09, "StopSounds"},
	    {0x0a, "Add"},
	    {0x0b, "Subtract"},
	    {0x0c, "Multiply"},
	    {0x0d, "Divide"},
	    {0x0e, "Equals"},
	    {0x0f, "Less"},
	    {0x10, "And"},
	    {0x11, "Or"},
	    {0x12, "Not"},
	    {0x13, "StringEquals"},
	    {0x14, "StringLength"},
	    {0x15, "StringExtract"},
	    {0x17, "Pop"},
	    {0x18, "ToInteger"},
	    {0x1c, "GetVariable"},
	    {0x1d, "SetVariable"},
	    {0x20, "SetTarget2"},
	    {0x21, "StringAdd"},
	    {0x22, "GetProperty"},
	    {0x23, "SetProperty"},
	    {0x24, "CloneSprite"},
	    {0x25, "RemoveSprite"},
	    {0x26, "Trace"},
	    {0x27, "StartDrag"},
	    {0x28, "EndDrag"},
	    {0x29, "StringLess"},
	    {0x2a, "Throw"},
	    {0x2b, "CastOp"},
	    {0x2c, "ImplementsOp"},
	    {0x30, "RandomNumber"},
	    {0x31, "MBStringLength"},
	    {0x32, "CharToAscii"},
	    {0x33, "AsciiToChar"},
	    {0x34, "GetTime"},
	    {0x35, "MBStringExtract"},
	    {0x36, "MBCharToAscii"},
	    {0x37, "MBAsciiToChar"},
	    {0x3a, "Delete"},
	    {0x3b, "Delete2"},
	    {0x3c, "DefineLocal"},
	    {0x3d, "CallFunction"},
	    {0x3e, "Return"},
	    {0x3f, "Modulo"},
	    {0x40, "NewObject"},
	    {0x41, "DefineLocal2"},
	    {0x42, "InitArray"},
	    {0x43, "InitObject"},
	    {0x44, "TypeOf"},
	    {0x45, "TargetPath"},
	    {0x46, "Enumerate"},
	    {0x47, "Add2"},
	    {0x48, "Less2"},
	    {0x49, "Equals2"},
	    {0x4a, "ToNumber"},
	    {0x4b, "ToString"},
	    {0x4c, "PushDuplicate"},
	    {0x4d, "StackSwap"},
	    {0x4e, "GetMember"},
	    {0x4f, "SetMember"},
	    {0x50, "Increment"},
	    {0x51, "Decrement"},
	    {0x52, "CallMethod"},
	    {0x53, "NewMethod"},
	    {0x54, "InstanceOf"},
	    {0x55, "Enumerate2"},
	    {0x60, "BitAnd"},
	    {0x61, "BitOr"},
	    {0x62, "BitXor"},
	    {0x63, "BitLShift"},
	    {0x64, "BitRShift"},
	    {0x65, "BitURShift"},
	    {0x66, "StrictEquals"},
	    {0x67, "Greater"},
	    {0x68, "StringGreater"},
	    {0x69, "Extends"},
	    {0x81, "GotoFrame"},
	    {0x83, "GetURL"},
	    {0x87, "StoreRegister"},
	    {0x88, "ConstantPool"},
	    {0x8a, "WaitForFrame"},
	    {0x8b, "SetTarget"},
	    {0x8c, "GoToLabel"},
	    {0x8d, "WaitForFrame2"},
	    {0x8e, "DefineFunction2"},
	    {0x8f, "Try"},
	    {0x94, "With"},
	    {0x96, "Push"},
	    {0x99, "Jump"},
	    {0x9a, "GetURL2"},
	    {0x9b, "DefineFunction"},
	    {0x9d, "If"},
	    {0x9e, "Call"},
	    {0x9f, "GotoFrame2"},
	};
	for (const auto &entry : names)
		if (entry.code == code)
			return entry.name;
	char text[16];
	std::snprintf(text, sizeof text, "action 0x%02x", code);
	return text;
}

// A literal a Push left on top of the stack, for a GotoFrame2 right after.
struct pushed_value {
	bool known;
	bool is_string;
	double number;
	std::string text;
};

// The state of one DoAction's action stream while it is read.
struct action_reader {
	read_context *ctx;
	std::vector<std::string> constants; // the last ConstantPool
	pushed_value top;                   // of the action just before, when a Push
	bool told_elsewhere;                // SetTarget names another timeline
	size_t skip_bytes;                  // a function, With or Try body still to pass
};

static void skip_action(action_reader &reader, uint8_t code)
{
	reader.ctx->movie->skipped_actions[code]++;
}

static bool add_action(action_reader &reader, const swf_action &action)
{
	read_context &ctx = *reader.ctx;
	if (++ctx.movie->action_total > max_swf_actions) {
		ctx.error = "the movie has more than " + std::to_string(max_swf_actions) + " frame actions";
		return false;
	}
	ctx.timeline->actions.push_back(action);
	return true;
}

static std::string read_string(swf_bits &bits)
{
	std::string text;
	for (uint8_t c = bits.u8(); c != 0 && !bits.failed; c = bits.u8())
		text += static_cast<char>(c);
	return text;
}

// Reads a Push record: only its last value is kept, as a literal when it is
// a number, a string or a constant.
static void read_push(action_reader &reader, swf_bits &body)
{
	reader.top = pushed_value{};
	while (body.bytes_left() > 0 && !body.failed) {
		uint8_t type = body.u8();
		pushed_value value{};
		if (type == 0) {
			value = pushed_value{true, true, 0, read_string(body)};
		} else if (type == 1) {
			uint32_t bits = body.u32();
			float f;
			static_assert(sizeof f == sizeof bits);
			std::memcpy(&f, &bits, sizeof f);
			value = pushed_value{true, false, f, {}};
		} else if (type == 6) {
			// The high word comes first.
			uint64_t high = body.u32(), low = body.u32();
			uint64_t bits = high << 32 | low;
			double d;
			std::memcpy(&d, &bits, sizeof d);
			value = pushed_value{true, false, d, {}};
		} else if (type == 7) {
			value = pushed_value{true, false, static_cast<double>(static_cast<int32_t>(body.u32())), {}};
		} else if (type == 8 || type == 9) {
			uint32_t index = type == 8 ? body.u8() : body.u16();
			if (index < reader.constants.size())
				value = pushed_value{true, true, 0, reader.constants[index]};
		} else if (type == 4 || type == 5) {
			body.u8(); // a register, a boolean
		} else if (type != 2 && type != 3) {
			break; // an unknown type: the rest cannot be read
		}
		reader.top = value;
	}
	if (body.failed)
		reader.top = pushed_value{};
}

static void read_constant_pool(action_reader &reader, swf_bits &body)
{
	reader.constants.clear();
	uint32_t count = body.u16();
	for (uint32_t i = 0; i < count && i < max_constant_pool && !body.failed; i++)
		reader.constants.push_back(read_string(body));
}

// A GotoFrame2 whose frame is top, the literal pushed just before it: a
// frame number from 1, or a label. Returns false (with ctx.error) only
// when the movie holds too many actions; a frame that cannot be known is
// counted as skipped.
static bool read_goto_frame_2(action_reader &reader, swf_bits &body, const pushed_value &top)
{
	uint8_t flags = body.u8();
	uint32_t bias = (flags & 0x02) ? body.u16() : 0;
	swf_action action{action_goto, (flags & 0x01) != 0, 0};
	uint32_t index = static_cast<uint32_t>(reader.ctx->timeline->actions.size());
	double number = top.number;
	if (top.known && top.is_string) {
		char *end = nullptr;
		number = std::strtod(top.text.c_str(), &end);
		if (top.text.empty() || *end != '\0') {
			reader.ctx->labels->jumps.push_back(label_jump{index, top.text});
			return add_action(reader, action);
		}
	}
	if (!top.known || body.failed || !std::isfinite(number) || number < 1) {
		skip_action(reader, action_code_goto_frame_2);
		return true;
	}
	double frame = std::floor(number) - 1 + bias;
	action.frame = frame > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(frame);
	return add_action(reader, action);
}

/*
 * read_action --
 *	Reads one action record (its code and body) and keeps or counts it.
 *	Returns false with ctx.error only when the movie holds too many actions.
 */
static bool read_action(action_reader &reader, uint8_t code, swf_bits &body)
{
	pushed_value top = reader.top;
	reader.top = pushed_value{};
	if (code == action_code_set_target || code == action_code_set_target_2) {
		// SetTarget "" comes back to this timeline; SetTarget2 takes its
		// target from the stack, which only a literal names.
		std::string target = code == action_code_set_target ? read_string(body) : top.text;
		bool known = code == action_code_set_target || (top.known && top.is_string);
		reader.told_elsewhere = !known || !target.empty();
		if (reader.told_elsewhere)
			skip_action(reader, code);
		return true;
	}
	if (code == action_code_define_function || code == action_code_define_function_2
	    || code == action_code_with || code == action_code_try) {
		// The body follows the record: its size is the record's last field
		// (the sum of the last three for Try).
		size_t size = body.size;
		if (code == action_code_try) {
			body.u8();
			reader.skip_bytes = body.u16();
			reader.skip_bytes += body.u16();
			reader.skip_bytes += body.u16();
		} else {
			reader.skip_bytes = size >= 2 ? (body.data[size - 2] | body.data[size - 1] << 8) : 0;
		}
		skip_action(reader, code);
		return true;
	}
	if (code == action_code_constant_pool) {
		read_constant_pool(reader, body);
		return true;
	}
	if (code == action_code_push) {
		read_push(reader, body);
		return true;
	}
	if (reader.told_elsewhere) {
		skip_action(reader, code);
		return true;
	}
	uint32_t next_action = static_cast<uint32_t>(reader.ctx->timeline->actions.size());
	if (code == action_code_stop)
		return add_action(reader, swf_action{action_stop, false, 0});
	if (code == action_code_play)
		return add_action(reader, swf_action{action_play, false, 0});
	if (code == action_code_next_frame)
		return add_action(reader, swf_action{action_next_frame, false, 0});
	if (code == action_code_previous_frame)
		return add_action(reader, swf_action{action_previous_frame, false, 0});
	if (code == action_code_goto_frame) {
		uint32_t frame = body.u16();
		if (body.failed) {
			skip_action(reader, code);
			return true;
		}
		return add_action(reader, swf_action{action_goto, false, frame});
	}
	if (code == action_code_goto_label) {
		std::string label = read_string(body);
		reader.ctx->labels->jumps.push_back(label_jump{next_action, label});
		return add_action(reader, swf_action{action_goto, false, 0});
	}
	if (code == action_code_goto_frame_2)
		return read_goto_frame_2(reader, body, top);
	skip_action(reader, code);
	return true;
}

/*
 * read_actions --
 *	Reads the action records in bits up to the end action or the end of
 *	the bytes, keeping those that are run in the current timeline's
 *	current frame. Returns false with ctx.error when the movie holds too
 *	many actions.
 */
static bool read_actions(read_context &ctx, swf_bits &bits)
{
	action_reader reader{};
	reader.ctx = &ctx;
	while (bits.bytes_left() > 0) {
		uint8_t code = bits.u8();
		if (code == 0)
			break;
		size_t length = code >= 0x80 ? bits.u16() : 0;
		if (bits.failed || length > bits.bytes_left())
			break; // cut short: what came before stays
		swf_bits body{bits.data + bits.pos, length};
		bits.pos += length;
		if (reader.skip_bytes > 0) {
			// Inside a body that is not run now; its actions are not counted.
			reader.skip_bytes = reader.skip_bytes > length + 1 + (code >= 0x80 ? 2 : 0)
			                        ? reader.skip_bytes - (length + 1 + (code >= 0x80 ? 2 : 0))
			                        : 0;
			continue;
		}
		if (!read_action(reader, code, body))
			return false;
	}
	return true;
}

bool read_do_action(read_context &ctx, swf_bits &tag)
{
	return read_actions(ctx, tag);
}

// DoInitAction: a sprite's id, then actions run once before the frame
// that holds the tag; they are run with that frame's actions.
bool read_do_init_action(read_context &ctx, swf_bits &tag)
{
	tag.u16();
	if (tag.failed)
		return true;
	return read_actions(ctx, tag);
}

bool read_frame_label(read_context &ctx, swf_bits &tag)
{
	std::string label = read_string(tag);
	uint32_t frame = static_cast<uint32_t>(ctx.timeline->frame_starts.size() - 1);
	ctx.labels->frames.push_back({label, frame});
	return true;
}

void finish_timeline(swf_timeline *timeline, const timeline_labels &labels, bool whole_without_frames)
{
	if (timeline->frame_starts.size() == 1 && whole_without_frames) {
		timeline->frame_starts.push_back(static_cast<uint32_t>(timeline->controls.size()));
		timeline->action_starts.push_back(static_cast<uint32_t>(timeline->actions.size()));
	}
	timeline->controls.resize(timeline->frame_starts.back());
	timeline->actions.resize(timeline->action_starts.back());
	if (timeline->frame_starts.size() == 1) {
		timeline->frame_starts.push_back(0);
		timeline->action_starts.push_back(0);
	}
	uint32_t last = static_cast<uint32_t>(timeline->frame_starts.size() - 2);
	for (const label_jump &jump : labels.jumps) {
		if (jump.action >= timeline->actions.size())
			continue;
		swf_action &action = timeline->actions[jump.action];
		action.kind = action_none;
		// Labels are matched without regard to case; the first one wins.
		for (const auto &label : labels.frames) {
			if (strcasecmp(label.first.c_str(), jump.label.c_str()) == 0) {
				action.kind = action_goto;
				action.frame = label.second;
				break;
			}
		}
	}
	for (swf_action &action : timeline->actions)
		if (action.kind == action_goto && action.frame > last)
			action.frame = last;
}
