// The video player: plays any movie FFmpeg can read. It opens the movie,
// shows its first frame, then moves one frame ahead on every tick and
// starts over at the end. Frame numbers count from 0 at the start of the
// movie. draw scales the current frame into a capture surface.

#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include "movie_player.h"

// Used when a movie does not tell its frame rate.
constexpr AVRational fallback_frame_rate = {25, 1};
// Why a file that ends inside its own header cannot be played.
constexpr const char *cut_short_reason =
    "the file is truncated or damaged: it ends before its header does, so its video cannot be read";

struct movie_player {
	std::string path;
	std::string error; // what the last failure was

	// The open movie; all null when none is open.
	AVFormatContext *format;
	AVCodecContext *decoder;
	int stream_index;
	AVPacket *packet;
	AVFrame *decoded; // scratch frame for the decoder

	AVFrame *shown;       // the current frame; stays across reopening
	int32_t frame_number; // number of shown, from 0
	SwsContext *scaler;
};

// Records a failure as "<what> "<path>": <FFmpeg's reason>" and returns status_failed.
static int fail_with(movie_player *vp, const char *what, int av_status)
{
	char reason[AV_ERROR_MAX_STRING_SIZE];
	av_strerror(av_status, reason, sizeof reason);
	vp->error = std::string(what) + " \"" + vp->path + "\": " + reason;
	return status_failed;
}

static int fail_with(movie_player *vp, const char *what, const char *reason)
{
	vp->error = std::string(what) + " \"" + vp->path + "\": " + reason;
	return status_failed;
}

// Closes the open movie, if any. The shown frame stays.
static void close_movie(movie_player *vp)
{
	avcodec_free_context(&vp->decoder);
	avformat_close_input(&vp->format);
	av_packet_free(&vp->packet);
	av_frame_free(&vp->decoded);
	vp->stream_index = -1;
}

/*
 * open_movie --
 *	Opens vp->path and the decoder of its best video stream.
 *	Returns status_ok, or status_failed with vp->error set and nothing open.
 */
static int open_movie(movie_player *vp)
{
	int av_status = avformat_open_input(&vp->format, vp->path.c_str(), nullptr, nullptr);
	if (av_status == AVERROR_EOF)
		return fail_with(vp, "cannot open", cut_short_reason);
	if (av_status < 0)
		return fail_with(vp, "cannot open", av_status);
	av_status = avformat_find_stream_info(vp->format, nullptr);
	if (av_status < 0) {
		close_movie(vp);
		return fail_with(vp, "cannot read the streams of", av_status);
	}
	const AVCodec *codec = nullptr;
	av_status = av_find_best_stream(vp->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
	if (av_status < 0) {
		// A file whose header the demuxer read up to its end (an mp4 cut
		// short inside its index) shows streams it cannot name: it is not
		// a file without video.
		bool ended_early = avio_feof(vp->format->pb);
		close_movie(vp);
		if (ended_early)
			return fail_with(vp, "cannot read", cut_short_reason);
		if (av_status == AVERROR_STREAM_NOT_FOUND)
			return fail_with(vp, "no video in", "the file has no video stream");
		return fail_with(vp, "no video decoder for", av_status);
	}
	vp->stream_index = av_status;
	vp->decoder = avcodec_alloc_context3(codec);
	vp->packet = av_packet_alloc();
	vp->decoded = av_frame_alloc();
	if (vp->decoder == nullptr || vp->packet == nullptr || vp->decoded == nullptr) {
		close_movie(vp);
		return fail_with(vp, "cannot decode", AVERROR(ENOMEM));
	}
	AVStream *stream = vp->format->streams[vp->stream_index];
	av_status = avcodec_parameters_to_context(vp->decoder, stream->codecpar);
	if (av_status >= 0)
		av_status = avcodec_open2(vp->decoder, codec, nullptr);
	if (av_status < 0) {
		close_movie(vp);
		return fail_with(vp, "cannot decode", av_status);
	}
	return status_ok;
}

/*
 * decode_next_frame --
 *	Decodes the next frame of the open movie and makes it the shown one.
 *	Packets the decoder rejects are skipped, as players do with a damaged
 *	stretch of a movie.
 *	Returns 1 for a new frame, 0 at the end of the movie (the shown frame
 *	stays), or status_failed with vp->error set.
 */
static int decode_next_frame(movie_player *vp)
{
	for (;;) {
		int av_status = avcodec_receive_frame(vp->decoder, vp->decoded);
		if (av_status >= 0) {
			av_frame_unref(vp->shown);
			av_frame_move_ref(vp->shown, vp->decoded);
			return 1;
		}
		if (av_status == AVERROR_EOF)
			return 0;
		if (av_status != AVERROR(EAGAIN))
			return fail_with(vp, "cannot decode", av_status);

		av_status = av_read_frame(vp->format, vp->packet);
		if (av_status == AVERROR_EOF) {
			avcodec_send_packet(vp->decoder, nullptr); // drain the frames still held back
			continue;
		}
		if (av_status < 0)
			return fail_with(vp, "cannot read", av_status);
		if (vp->packet->stream_index == vp->stream_index)
			avcodec_send_packet(vp->decoder, vp->packet);
		av_packet_unref(vp->packet);
	}
}

/*
 * start_movie --
 *	Opens the movie and shows its first frame as frame 0. Formats that
 *	cannot seek (swf) can only be restarted this way, so looping uses it too.
 *	Returns status_ok or status_failed with vp->error set.
 */
static int start_movie(movie_player *vp)
{
	close_movie(vp);
	if (open_movie(vp) < 0)
		return status_failed;
	int got = decode_next_frame(vp);
	if (got < 0)
		return status_failed;
	if (got == 0)
		return fail_with(vp, "no picture in", "the video stream holds no decodable frame");
	vp->frame_number = 0;
	return status_ok;
}

// The time between two frames of the open movie, in nanoseconds.
static int64_t frame_interval(movie_player *vp)
{
	AVStream *stream = vp->format->streams[vp->stream_index];
	AVRational rate = av_guess_frame_rate(vp->format, stream, nullptr);
	if (rate.num <= 0 || rate.den <= 0)
		rate = fallback_frame_rate;
	double interval = 1e9 * rate.den / rate.num;
	if (interval < min_frame_interval)
		return min_frame_interval;
	if (interval > max_frame_interval)
		return max_frame_interval;
	return static_cast<int64_t>(std::lround(interval));
}

/*
 * draw --
 *	Scales the shown frame to fill bounds on surface, converting it to the
 *	surface's bottom-up blue, green, red, fourth-byte pixels.
 *	Returns status_failed (with the reason in vp->error) when there is no
 *	frame, when bounds do not lie inside the surface, or when the frame's
 *	pixel format cannot be converted.
 */
static int draw(movie_player *vp, const capture_surface *surface, const surface_rect *bounds)
{
	if (vp->shown->data[0] == nullptr)
		return fail_with(vp, "nothing to draw of", "no frame has been decoded");
	int32_t width = bounds->right - bounds->left;
	int32_t height = bounds->bottom - bounds->top;
	if (bounds->left < 0 || bounds->top < 0 || width <= 0 || height <= 0 || bounds->right > surface->width
	    || bounds->bottom > surface->height)
		return fail_with(vp, "cannot draw", "the bounds lie outside the surface");

	AVFrame *frame = vp->shown;
	vp->scaler = sws_getCachedContext(vp->scaler, frame->width, frame->height,
	                                  static_cast<AVPixelFormat>(frame->format), width, height,
	                                  AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
	if (vp->scaler == nullptr)
		return fail_with(vp, "cannot convert the pictures of", "unsupported pixel format");

	// Rows go bottom-up in memory, so the top row of bounds is the highest
	// in memory and the scaler walks down with a negative stride.
	int row_bytes = surface->width * 4;
	uint8_t *top_row = surface->pixels + static_cast<size_t>(surface->height - 1 - bounds->top) * row_bytes
	                   + static_cast<size_t>(bounds->left) * 4;
	int stride = -row_bytes;
	sws_scale(vp->scaler, frame->data, frame->linesize, 0, frame->height, &top_row, &stride);
	return status_ok;
}

/*
 * advance_video --
 *	One timer tick: show the next frame, or at the end of the movie start
 *	over from frame 0. A movie of one frame stays on it without reopening.
 *	On an error the movie is closed and the last frame stays shown.
 */
static bool advance_video(movie_player *vp, std::string *error)
{
	if (vp->format == nullptr) {
		*error = vp->error;
		return false;
	}
	int got = decode_next_frame(vp);
	if (got > 0) {
		vp->frame_number++;
		return true;
	}
	if (got == 0 && (vp->frame_number == 0 || start_movie(vp) == status_ok))
		return true;
	close_movie(vp);
	*error = vp->error;
	return false;
}

static void close_video(movie_player *vp)
{
	close_movie(vp);
	av_frame_free(&vp->shown);
	sws_freeContext(vp->scaler);
	delete vp;
}

static movie_player *open_video(const char *path, host_window *, std::string *error)
{
	// Decoders warn about every damaged frame; only errors are worth a line.
	if (av_log_get_level() > AV_LOG_ERROR)
		av_log_set_level(AV_LOG_ERROR);
	movie_player *vp = new movie_player{};
	vp->stream_index = -1;
	vp->path = path;
	vp->shown = av_frame_alloc();
	if (vp->shown == nullptr) {
		fail_with(vp, "cannot open", AVERROR(ENOMEM));
		*error = vp->error;
		close_video(vp);
		return nullptr;
	}
	if (start_movie(vp) < 0) {
		*error = vp->error;
		close_video(vp);
		return nullptr;
	}
	return vp;
}

static int32_t video_frame(movie_player *vp)
{
	return vp->frame_number;
}

static bool draw_video(movie_player *vp, const capture_surface *surface, const surface_rect *bounds,
                       std::string *error)
{
	if (draw(vp, surface, bounds) == status_ok)
		return true;
	*error = vp->error;
	return false;
}

const player_kind video_player_kind = {
    "video", open_video, advance_video, video_frame, frame_interval, draw_video, close_video,
};
