// The movie control: a player for any movie FFmpeg can read, hosted in a
// host_window. It opens the movie given to put_movie, shows its first
// frame, then moves one frame ahead on every tick of a timer that runs at
// the movie's own frame rate, and starts over at the end. Frame numbers
// count from 0 at the start of the movie. draw scales the current frame
// into a capture surface.

#include <cmath>
#include <cstdio>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include "control_interfaces.h"

// The control's single timer.
constexpr int frame_timer_id = 1;
// Used when a movie does not tell its frame rate.
constexpr AVRational fallback_frame_rate = {25, 1};
// Frame intervals are kept between these bounds (nanoseconds): a faster
// timer would only drop ticks, a slower one would look like a hang.
constexpr int64_t min_frame_interval = 1000000;
constexpr int64_t max_frame_interval = 10000000000;

struct movie_control : control {
	movie_interface movie; // handed out for movie_interface_iid
	view_interface view;   // handed out for view_interface_iid
	host_window *host;
	std::string path;      // the movie given to put_movie
	bool show_menu;        // kept for the host; a hidden control has no menu to show
	std::string error;     // what the last failure was, for error_text

	// The open movie; all null when none is open.
	AVFormatContext *format;
	AVCodecContext *decoder;
	int stream_index;
	AVPacket *packet;
	AVFrame *decoded;      // scratch frame for the decoder

	AVFrame *shown;        // the current frame; stays across reopening
	int32_t frame_number;  // number of shown, from 0
	bool failed;           // playback hit an error: no more frames, current_frame fails
	SwsContext *scaler;
};

static movie_control *movie_of(control *ctl)
{
	return static_cast<movie_control *>(ctl);
}

// Records a failure as "<what> "<path>": <FFmpeg's reason>" and returns status_failed.
static int fail_with(movie_control *mc, const char *what, int av_status)
{
	char reason[AV_ERROR_MAX_STRING_SIZE];
	av_strerror(av_status, reason, sizeof reason);
	mc->error = std::string(what) + " \"" + mc->path + "\": " + reason;
	return status_failed;
}

static int fail_with(movie_control *mc, const char *what, const char *reason)
{
	mc->error = std::string(what) + " \"" + mc->path + "\": " + reason;
	return status_failed;
}

// Closes the open movie, if any. The shown frame stays.
static void close_movie(movie_control *mc)
{
	avcodec_free_context(&mc->decoder);
	avformat_close_input(&mc->format);
	av_packet_free(&mc->packet);
	av_frame_free(&mc->decoded);
	mc->stream_index = -1;
}

/*
 * open_movie --
 *	Opens mc->path and the decoder of its best video stream.
 *	Returns status_ok, or status_failed with mc->error set and nothing open.
 */
static int open_movie(movie_control *mc)
{
	int av_status = avformat_open_input(&mc->format, mc->path.c_str(), nullptr, nullptr);
	if (av_status < 0)
		return fail_with(mc, "cannot open", av_status);
	av_status = avformat_find_stream_info(mc->format, nullptr);
	if (av_status < 0) {
		close_movie(mc);
		return fail_with(mc, "cannot read the streams of", av_status);
	}
	const AVCodec *codec = nullptr;
	av_status = av_find_best_stream(mc->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
	if (av_status < 0) {
		close_movie(mc);
		if (av_status == AVERROR_STREAM_NOT_FOUND)
			return fail_with(mc, "no video in", "the file has no video stream");
		return fail_with(mc, "no video decoder for", av_status);
	}
	mc->stream_index = av_status;
	mc->decoder = avcodec_alloc_context3(codec);
	mc->packet = av_packet_alloc();
	mc->decoded = av_frame_alloc();
	if (mc->decoder == nullptr || mc->packet == nullptr || mc->decoded == nullptr) {
		close_movie(mc);
		return fail_with(mc, "cannot decode", AVERROR(ENOMEM));
	}
	AVStream *stream = mc->format->streams[mc->stream_index];
	av_status = avcodec_parameters_to_context(mc->decoder, stream->codecpar);
	if (av_status >= 0)
		av_status = avcodec_open2(mc->decoder, codec, nullptr);
	if (av_status < 0) {
		close_movie(mc);
		return fail_with(mc, "cannot decode", av_status);
	}
	return status_ok;
}

/*
 * decode_next_frame --
 *	Decodes the next frame of the open movie and makes it the shown one.
 *	Packets the decoder rejects are skipped, as players do with a damaged
 *	stretch of a movie.
 *	Returns 1 for a new frame, 0 at the end of the movie (the shown frame
 *	stays), or status_failed with mc->error set.
 */
static int decode_next_frame(movie_control *mc)
{
	for (;;) {
		int av_status = avcodec_receive_frame(mc->decoder, mc->decoded);
		if (av_status >= 0) {
			av_frame_unref(mc->shown);
			av_frame_move_ref(mc->shown, mc->decoded);
			return 1;
		}
		if (av_status == AVERROR_EOF)
			return 0;
		if (av_status != AVERROR(EAGAIN))
			return fail_with(mc, "cannot decode", av_status);

		av_status = av_read_frame(mc->format, mc->packet);
		if (av_status == AVERROR_EOF) {
			avcodec_send_packet(mc->decoder, nullptr); // drain the frames still held back
			continue;
		}
		if (av_status < 0)
			return fail_with(mc, "cannot read", av_status);
		if (mc->packet->stream_index == mc->stream_index)
			avcodec_send_packet(mc->decoder, mc->packet);
		av_packet_unref(mc->packet);
	}
}

/*
 * start_movie --
 *	Opens the movie and shows its first frame as frame 0. Formats that
 *	cannot seek (swf) can only be restarted this way, so looping uses it too.
 *	Returns status_ok or status_failed with mc->error set.
 */
static int start_movie(movie_control *mc)
{
	close_movie(mc);
	if (open_movie(mc) < 0)
		return status_failed;
	int got = decode_next_frame(mc);
	if (got < 0)
		return status_failed;
	if (got == 0)
		return fail_with(mc, "no picture in", "the video stream holds no decodable frame");
	mc->frame_number = 0;
	return status_ok;
}

// The time between two frames of the open movie, in nanoseconds.
static int64_t frame_interval(movie_control *mc)
{
	AVStream *stream = mc->format->streams[mc->stream_index];
	AVRational rate = av_guess_frame_rate(mc->format, stream, nullptr);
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
 * advance_frame --
 *	One timer tick: show the next frame, or at the end of the movie start
 *	over from frame 0. A movie of one frame stays on it without reopening.
 *	On an error playback stops, the last frame stays shown and the next
 *	current_frame call reports the error.
 */
static void advance_frame(movie_control *mc)
{
	if (mc->failed || mc->format == nullptr)
		return;
	int got = decode_next_frame(mc);
	if (got > 0) {
		mc->frame_number++;
		return;
	}
	if (got == 0 && (mc->frame_number == 0 || start_movie(mc) == status_ok))
		return;
	mc->failed = true;
	close_movie(mc);
	kill_timer(mc->host, frame_timer_id);
}

static int put_movie(control *ctl, const char *path)
{
	movie_control *mc = movie_of(ctl);
	kill_timer(mc->host, frame_timer_id);
	mc->path = path;
	mc->failed = false;
	if (start_movie(mc) < 0) {
		mc->failed = true;
		close_movie(mc);
		return status_failed;
	}
	if (!set_timer(mc->host, frame_timer_id, frame_interval(mc))) {
		mc->failed = true;
		close_movie(mc);
		return fail_with(mc, "no timer to play", "the host window's timer table is full");
	}
	invalidate_window(mc->host); // the first frame is ready to be drawn
	return status_ok;
}

static int put_menu(control *ctl, bool show)
{
	movie_of(ctl)->show_menu = show;
	return status_ok;
}

static int current_frame(control *ctl, int32_t *frame)
{
	movie_control *mc = movie_of(ctl);
	if (mc->failed)
		return status_failed;
	*frame = mc->frame_number;
	return status_ok;
}

static const char *error_text(control *ctl)
{
	return movie_of(ctl)->error.c_str();
}

/*
 * draw --
 *	Scales the shown frame to fill bounds on surface, converting it to the
 *	surface's bottom-up blue, green, red, fourth-byte pixels.
 *	Returns status_failed (with the reason in error_text) when there is no
 *	frame, when bounds do not lie inside the surface, or when the frame's
 *	pixel format cannot be converted.
 */
static int draw(control *ctl, const capture_surface *surface, const surface_rect *bounds)
{
	movie_control *mc = movie_of(ctl);
	if (mc->shown->data[0] == nullptr)
		return fail_with(mc, "nothing to draw of", "no frame has been decoded");
	int32_t width = bounds->right - bounds->left;
	int32_t height = bounds->bottom - bounds->top;
	if (bounds->left < 0 || bounds->top < 0 || width <= 0 || height <= 0
	    || bounds->right > surface->width || bounds->bottom > surface->height)
		return fail_with(mc, "cannot draw", "the bounds lie outside the surface");

	AVFrame *frame = mc->shown;
	mc->scaler = sws_getCachedContext(mc->scaler, frame->width, frame->height,
	                                  static_cast<AVPixelFormat>(frame->format), width, height,
	                                  AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
	if (mc->scaler == nullptr)
		return fail_with(mc, "cannot convert the pictures of", "unsupported pixel format");

	// Rows go bottom-up in memory, so the top row of bounds is the highest
	// in memory and the scaler walks down with a negative stride.
	int row_bytes = surface->width * 4;
	uint8_t *top_row = surface->pixels
	                   + static_cast<size_t>(surface->height - 1 - bounds->top) * row_bytes
	                   + static_cast<size_t>(bounds->left) * 4;
	int stride = -row_bytes;
	sws_scale(mc->scaler, frame->data, frame->linesize, 0, frame->height, &top_row, &stride);
	return status_ok;
}

static control *create_movie_control(host_window *host)
{
	// Decoders warn about every damaged frame; only errors are worth a line.
	if (av_log_get_level() > AV_LOG_ERROR)
		av_log_set_level(AV_LOG_ERROR);
	movie_control *mc = new movie_control{};
	mc->shown = av_frame_alloc();
	if (mc->shown == nullptr) {
		delete mc;
		return nullptr;
	}
	mc->movie = movie_interface{mc, put_movie, put_menu, current_frame, error_text};
	mc->view = view_interface{mc, draw};
	mc->host = host;
	mc->stream_index = -1;
	return mc;
}

static void *query_movie_interface(control *ctl, const char *iid)
{
	movie_control *mc = movie_of(ctl);
	if (std::string(iid) == movie_interface_iid)
		return &mc->movie;
	if (std::string(iid) == view_interface_iid)
		return &mc->view;
	return nullptr;
}

static void handle_movie_message(control *ctl, const message *msg)
{
	if (msg->id == message_timer && msg->wparam == frame_timer_id)
		advance_frame(movie_of(ctl));
}

static void release_movie_control(control *ctl)
{
	movie_control *mc = movie_of(ctl);
	kill_timer(mc->host, frame_timer_id);
	close_movie(mc);
	av_frame_free(&mc->shown);
	sws_freeContext(mc->scaler);
	delete mc;
}

const control_class movie_control_class = {
	movie_control_clsid, create_movie_control, query_movie_interface,
	handle_movie_message, release_movie_control,
};
