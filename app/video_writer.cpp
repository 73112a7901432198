// A video file written frame by frame with libavformat, libavcodec and
// libswscale: RGB frames are converted to the encoder's 4:2:0 format and
// stamped 0, 1, 2, ... in a time base of one frame.

#include "app/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <strings.h>

struct video_writer {
    AVFormatContext *format;
    AVCodecContext *encoder;
    AVStream *stream;
    AVFrame *frame;  // the encoder's picture, reused for every frame
    AVPacket *packet;
    SwsContext *scaler;
    int64_t next_pts;
};

// An encoder to try for a container, with the settings that make it fast
// enough to keep up with the renderer at a good quality.
struct encoder_choice {
    const char *encoder;
    const char *description;
    const char *options;  // "key=value:key=value" for avcodec_open2
};

static const encoder_choice mp4_encoders[] = {
    {"libx264", "H.264 (libx264)", "preset=fast:crf=20"},
    {"mpeg4", "MPEG-4 part 2", "qscale=3"},
    {nullptr, nullptr, nullptr},
};
static const encoder_choice webm_encoders[] = {
    {"libvpx-vp9", "VP9 (libvpx-vp9)", "crf=32:b=0:deadline=good:cpu-used=5:row-mt=1"},
    {"libvpx", "VP8 (libvpx)", "crf=10:b=2000000:deadline=good:cpu-used=4"},
    {nullptr, nullptr, nullptr},
};

// The containers by extension, each with its encoders in order of choice.
static const struct {
    const char *extension;
    const encoder_choice *encoders;
} containers[] = {
    {".mp4", mp4_encoders},
    {".mkv", mp4_encoders},
    {".webm", webm_encoders},
};

static const encoder_choice *encoders_for(const char *path)
{
    const char *dot = std::strrchr(path, '.');
    if (!dot) return nullptr;
    for (const auto &c : containers) {
        if (strcasecmp(dot, c.extension) == 0) return c.encoders;
    }
    return nullptr;
}

int is_video_path(const char *path) { return encoders_for(path) != nullptr; }

static std::string av_error_text(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

static void free_writer(video_writer *video)
{
    if (video->format && !(video->format->oformat->flags & AVFMT_NOFILE) && video->format->pb) {
        avio_closep(&video->format->pb);
    }
    avformat_free_context(video->format);
    avcodec_free_context(&video->encoder);
    av_frame_free(&video->frame);
    av_packet_free(&video->packet);
    sws_freeContext(video->scaler);
    delete video;
}

// Opens the encoder of one choice for the writer's size and rate; returns
// 0 (and frees what it made) when the build lacks it or it refuses.
static int open_encoder(video_writer *video, const encoder_choice *choice, int width, int height,
                        AVRational frame_rate, std::string *error)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(choice->encoder);
    if (!codec) return 0;
    AVCodecContext *encoder = avcodec_alloc_context3(codec);
    if (!encoder) return 0;
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = av_inv_q(frame_rate);
    encoder->framerate = frame_rate;
    encoder->gop_size = 60;
    if (std::strcmp(choice->encoder, "mpeg4") == 0) {
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * 3;
    }
    if (video->format->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary *options = nullptr;
    av_dict_parse_string(&options, choice->options, "=", ":", 0);
    int code = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (code < 0) {
        *error = std::string(choice->encoder) + " refused: " + av_error_text(code);
        avcodec_free_context(&encoder);
        return 0;
    }
    video->encoder = encoder;
    return 1;
}

video_writer *open_video(const char *path, int width, int height, double fps, std::string *codec,
                         std::string *error)
{
    const encoder_choice *choices = encoders_for(path);
    if (!choices) {
        *error = std::string(path) + ": a video must end in .mp4, .mkv or .webm";
        return nullptr;
    }
    width &= ~1;
    height &= ~1;
    if (width < 2 || height < 2) {
        *error = "a video needs a picture of at least 2 x 2 pixels";
        return nullptr;
    }
    av_log_set_level(AV_LOG_ERROR);
    video_writer *video = new video_writer{};
    int code = avformat_alloc_output_context2(&video->format, nullptr, nullptr, path);
    if (code < 0 || !video->format) {
        *error = std::string(path) + ": " + av_error_text(code);
        free_writer(video);
        return nullptr;
    }
    AVRational frame_rate = av_d2q(fps, 1000000);
    std::string refusal;
    for (const encoder_choice *choice = choices; choice->encoder && !video->encoder; choice++) {
        if (open_encoder(video, choice, width, height, frame_rate, &refusal)) {
            *codec = choice->description;
        }
    }
    if (!video->encoder) {
        *error = std::string(path) + ": no encoder for this container in this build" +
                 (refusal.empty() ? "" : " (" + refusal + ")");
        free_writer(video);
        return nullptr;
    }
    video->stream = avformat_new_stream(video->format, nullptr);
    video->frame = av_frame_alloc();
    video->packet = av_packet_alloc();
    if (!video->stream || !video->frame || !video->packet) {
        *error = "out of memory opening " + std::string(path);
        free_writer(video);
        return nullptr;
    }
    video->stream->time_base = video->encoder->time_base;
    video->stream->avg_frame_rate = frame_rate;
    avcodec_parameters_from_context(video->stream->codecpar, video->encoder);
    video->frame->format = AV_PIX_FMT_YUV420P;
    video->frame->width = width;
    video->frame->height = height;
    // Written as it goes, so that a capture killed hard keeps its frames: MP4
    // in fragments, one from each key frame (every gop_size frames), after
    // an empty index; Matroska and WebM in clusters of at most a second,
    // each sent to the file as soon as it is complete (their index of key
    // frames, the cues, still comes at the end).
    AVDictionary *muxer_options = nullptr;
    av_dict_set(&muxer_options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&muxer_options, "cluster_time_limit", "1000", 0);
    av_dict_set(&muxer_options, "flush_packets", "1", 0);
    if ((code = av_frame_get_buffer(video->frame, 0)) < 0 ||
        (code = avio_open(&video->format->pb, path, AVIO_FLAG_WRITE)) < 0 ||
        (code = avformat_write_header(video->format, &muxer_options)) < 0) {
        av_dict_free(&muxer_options);
        *error = "cannot write " + std::string(path) + ": " + av_error_text(code);
        free_writer(video);
        return nullptr;
    }
    av_dict_free(&muxer_options);
    return video;
}

// Hands the encoder a frame (null: flush) and writes every packet it has
// ready.  Returns 0 with the reason in *error.
static int encode(video_writer *video, AVFrame *frame, std::string *error)
{
    int code = avcodec_send_frame(video->encoder, frame);
    if (code < 0) {
        *error = "encoding failed: " + av_error_text(code);
        return 0;
    }
    for (;;) {
        code = avcodec_receive_packet(video->encoder, video->packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return 1;
        if (code < 0) {
            *error = "encoding failed: " + av_error_text(code);
            return 0;
        }
        av_packet_rescale_ts(video->packet, video->encoder->time_base, video->stream->time_base);
        video->packet->stream_index = video->stream->index;
        code = av_interleaved_write_frame(video->format, video->packet);
        if (code < 0) {
            *error = "cannot write the video: " + av_error_text(code);
            return 0;
        }
    }
}

int write_video_frame(video_writer *video, const uint8_t *rgb, int width, int height,
                      std::string *error)
{
    // A picture one column or row larger than the video is its odd-sized
    // original: cut, not scaled, so the pixels stay sharp.
    int fw = video->frame->width, fh = video->frame->height;
    int source_w = (width & ~1) == fw ? fw : width;
    int source_h = (height & ~1) == fh ? fh : height;
    video->scaler = sws_getCachedContext(
        video->scaler, source_w, source_h, AV_PIX_FMT_RGB24, video->frame->width,
        video->frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!video->scaler) {
        *error = "cannot convert the frame for the video";
        return 0;
    }
    // The encoder may still hold the previous picture's buffer.
    int code = av_frame_make_writable(video->frame);
    if (code < 0) {
        *error = "encoding failed: " + av_error_text(code);
        return 0;
    }
    const uint8_t *planes[1] = {rgb};
    const int strides[1] = {width * 3};
    sws_scale(video->scaler, planes, strides, 0, source_h, video->frame->data,
              video->frame->linesize);
    video->frame->pts = video->next_pts++;
    return encode(video, video->frame, error);
}

int close_video(video_writer *video, std::string *error)
{
    int ok = encode(video, nullptr, error);
    int code = av_write_trailer(video->format);
    if (ok && code < 0) {
        *error = "cannot finish the video: " + av_error_text(code);
        ok = 0;
    }
    if (ok && (code = avio_closep(&video->format->pb)) < 0) {
        *error = "cannot finish the video: " + av_error_text(code);
        ok = 0;
    }
    free_writer(video);
    return ok;
}
