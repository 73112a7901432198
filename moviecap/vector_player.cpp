// The vector player: plays a SWF movie drawn by its tags. Each timeline
// (the movie's root and every placed sprite) keeps a display list of
// objects by depth and its own frame; a tick moves every timeline one
// frame on, each looping on its own, and applies that frame's places and
// removals. Drawing is in swf_draw.cpp.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "movie_player.h"
#include "swf_player.h"

// Used when a movie says 0 frames per second: the usual authoring rate.
constexpr double fallback_swf_frame_rate = 12;
// Files larger than this cannot hold a movie of max_swf_bytes.
constexpr size_t max_swf_file_bytes = max_swf_bytes + 65536;

struct movie_player {
	std::string path;
	host_window *host;
	swf_movie movie;
	swf_stage stage;
	int32_t step;  // pictures shown since the start, from 0
	bool animated; // some timeline has more than one frame
};

static std::string quoted(const std::string &path)
{
	return "\"" + path + "\"";
}

/*
 * read_whole_file --
 *	Reads the regular file at path into bytes. Returns false with *error
 *	(the reason alone) when it cannot be read or is too large.
 */
static bool read_whole_file(const char *path, std::vector<uint8_t> *bytes, std::string *error)
{
	FILE *file = std::fopen(path, "rb");
	if (file == nullptr) {
		*error = std::strerror(errno);
		return false;
	}
	struct stat info;
	if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
		std::fclose(file);
		*error = "not a regular file";
		return false;
	}
	if (static_cast<uint64_t>(info.st_size) > max_swf_file_bytes) {
		std::fclose(file);
		*error = "the file has " + std::to_string(info.st_size) + " bytes, more than a movie of "
		         + std::to_string(max_swf_bytes >> 20) + " MiB can take";
		return false;
	}
	bytes->resize(static_cast<size_t>(info.st_size));
	size_t got = std::fread(bytes->data(), 1, bytes->size(), file);
	bool failed = std::ferror(file);
	std::fclose(file);
	bytes->resize(got);
	if (failed) {
		*error = "read error";
		return false;
	}
	return true;
}

static bool read_movie_at(const char *path, swf_movie *movie, std::string *error, bool decode_bitmaps)
{
	std::vector<uint8_t> bytes;
	return read_whole_file(path, &bytes, error)
	       && read_swf_movie(bytes.data(), bytes.size(), movie, error, decode_bitmaps);
}

movie_content sniff_movie(const char *path, std::string *swf_error)
{
	struct stat info;
	if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
		return content_other;
	FILE *file = std::fopen(path, "rb");
	if (file == nullptr)
		return content_other;
	uint8_t head[4];
	size_t got = std::fread(head, 1, sizeof head, file);
	std::fclose(file);
	if (!is_swf_signature(head, got))
		return content_other;
	auto movie = std::make_unique<swf_movie>();
	std::string reason;
	// The bitmaps are decoded once, by the player.
	if (!read_movie_at(path, movie.get(), &reason, false)) {
		*swf_error = "cannot play " + quoted(path) + ": " + reason;
		return content_other;
	}
	return !movie->has_video && !movie->frees_characters ? content_vector_swf : content_other;
}

// "1 filter", "2 filters".
static std::string count_of(size_t count, const char *one, const char *many)
{
	return std::to_string(count) + " " + (count == 1 ? one : many);
}

/*
 * report_skipped --
 *	Says once on standard error what the movie holds that is not drawn or
 *	not run: one line for a movie whose picture is made by ActionScript 3
 *	alone, one line for a movie that draws nothing, and one line naming
 *	the tags, actions, filters and blend modes left out.
 */
static void report_skipped(movie_player *player)
{
	const swf_movie &movie = player->movie;
	if (!movie.draws_vectors) {
		std::string why = movie.has_abc
		                      ? ": nothing to draw: its picture is made by ActionScript 3, which is not run"
		                      : ": the movie draws nothing: only its background is shown";
		std::string line = quoted(player->path) + why;
		show_message_box(player->host, line.c_str(), "Warning");
	}
	std::string text;
	auto add = [&](const std::string &item) { text += (text.empty() ? "" : ", ") + item; };
	for (uint32_t code = 0; code < movie.skipped_tags.size(); code++)
		if (movie.skipped_tags[code] > 0)
			add(std::to_string(movie.skipped_tags[code]) + " " + swf_tag_name(code));
	if (movie.has_abc && movie.draws_vectors)
		add("ActionScript 3 (DoABC)");
	if (movie.bitmap_fills > 0)
		add(count_of(movie.bitmap_fills, "fill of a bitmap the movie lacks",
		             "fills of bitmaps the movie lacks"));
	if (movie.undecoded_bitmaps > 0)
		add(count_of(movie.undecoded_bitmaps, "bitmap", "bitmaps") + " (" + movie.bitmap_problem + ")");
	if (movie.device_texts > 0)
		add(count_of(movie.device_texts, "text field in a device font (drawn in a fallback font)",
		             "text fields in device fonts (drawn in a fallback font)"));
	if (movie.missing_glyphs > 0)
		add(count_of(movie.missing_glyphs, "character its font has no glyph for",
		             "characters their fonts have no glyphs for"));
	if (movie.filters > 0)
		add(count_of(movie.filters, "filter", "filters"));
	if (movie.blend_modes > 0)
		add(count_of(movie.blend_modes, "blend mode", "blend modes"));
	std::string actions;
	for (uint32_t code = 0; code < movie.skipped_actions.size(); code++)
		if (movie.skipped_actions[code] > 0)
			actions += (actions.empty() ? "" : ", ") + std::to_string(movie.skipped_actions[code]) + " "
			           + swf_action_name(code);
	if (!actions.empty())
		add("actions not run: " + actions);
	if (!text.empty()) {
		text = quoted(player->path) + ": not drawn: " + text;
		show_message_box(player->host, text.c_str(), "Warning");
	}
	if (player->movie.cut_short) {
		std::string cut = quoted(player->path) + " is cut short: playing the "
		                  + std::to_string(player->movie.root.frame_starts.size() - 1)
		                  + " frames it completes";
		show_message_box(player->host, cut.c_str(), "Warning");
	}
}

// Whether some timeline has more than one frame.
static bool any_animated(const swf_movie &movie)
{
	if (movie.root.frame_starts.size() > 2)
		return true;
	for (const swf_timeline &sprite : movie.sprites)
		if (sprite.frame_starts.size() > 2)
			return true;
	return false;
}

static movie_player *open_vector(const char *path, host_window *host, std::string *error)
{
	auto player = std::make_unique<movie_player>();
	player->path = path;
	player->host = host;
	std::string reason;
	if (!read_movie_at(path, &player->movie, &reason, true)) {
		*error = "cannot play " + quoted(path) + ": " + reason;
		return nullptr;
	}
	report_skipped(player.get());
	player->animated = any_animated(player->movie);
	start_stage(&player->stage, &player->movie);
	return player.release();
}

static void report_stage_notices(movie_player *player)
{
	std::string notice;
	while (take_stage_notice(&player->stage, &notice)) {
		std::string text = quoted(player->path) + ": " + notice;
		show_message_box(player->host, text.c_str(), "Warning");
	}
}

static bool advance_vector(movie_player *player, std::string *)
{
	if (!player->animated)
		return true;
	if (advance_stage(&player->stage))
		player->step = player->step == INT32_MAX ? 1 : player->step + 1;
	report_stage_notices(player);
	return true;
}

static int32_t vector_frame(movie_player *player)
{
	return player->step;
}

static int64_t vector_frame_interval(movie_player *player)
{
	double rate = player->movie.frame_rate > 0 ? player->movie.frame_rate : fallback_swf_frame_rate;
	double interval = 1e9 / rate;
	return std::clamp(static_cast<int64_t>(std::lround(interval)), min_frame_interval, max_frame_interval);
}

static bool draw_vector(movie_player *player, const capture_surface *surface, const surface_rect *bounds,
                        std::string *error)
{
	int32_t width = bounds->right - bounds->left;
	int32_t height = bounds->bottom - bounds->top;
	if (bounds->left < 0 || bounds->top < 0 || width <= 0 || height <= 0 || bounds->right > surface->width
	    || bounds->bottom > surface->height) {
		*error = "cannot draw " + quoted(player->path) + ": the bounds lie outside the surface";
		return false;
	}
	std::string reason;
	bool drawn = draw_stage(&player->stage, surface, bounds, &reason);
	report_stage_notices(player);
	if (!drawn)
		*error = "cannot draw " + quoted(player->path) + ": " + reason;
	return drawn;
}

static void close_vector(movie_player *player)
{
	delete player;
}

const player_kind vector_player_kind = {
    "vector", open_vector, advance_vector, vector_frame, vector_frame_interval, draw_vector, close_vector,
};
