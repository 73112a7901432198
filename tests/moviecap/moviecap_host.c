/*
 * A host for moviecap, written as any C program would use the library:
 * dlopen, dlsym("wmain"), one call, then read the picture. Each run checks
 * one case, because the library plays one movie per process.
 *
 *   moviecap_host LIBRARY CHECK [--break PART] [--path-length N] MOVIE [ARG]
 *
 * --break PART    breaks a part of the library before wmain (test build only)
 * --path-length N hands wmain a symbolic link to MOVIE whose path is N bytes
 *
 * Checks (see usage_text) wait for the capture thread with a generous
 * limit; only a hang reaches it. Exit status 0 means the check passed.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "moviecap.h"

enum { picture_bytes = 262144, row_bytes = 1024, picture_rows = 256 };

/* Seconds a check waits for the capture thread before it calls it hung. */
static const double wait_limit = 30.0;

/*
 * Colour tolerance, in 1/255 steps per channel: the movies pass through
 * 4:2:0 YUV and lossy video codecs, which move flat colours by a few steps
 * (FFmpeg's own decoding of the quadrant movies gives 254 for 255). A wrong
 * channel order or a wrong row is off by about 255.
 */
static const int color_tolerance = 12;

typedef void *(*wmain_function)(const char *path);
typedef void (*progress_function)(long *messages, long *draws, int *result);
typedef int (*break_function)(const char *part);
typedef int (*quit_function)(int result);
typedef int (*draw_frame_function)(const char *path, int ticks, unsigned char *pixels, char *error,
                                   size_t error_size);

typedef void (*status_function)(struct moviecap_status *status);

static wmain_function movie_wmain;
static status_function movie_status;     /* the library's own export */
static progress_function movie_progress; /* null in the shipped library */
static break_function movie_break;
static quit_function movie_quit;
static draw_frame_function movie_draw_frame;

static int check_failures;
static FILE *captured_stderr; /* the library's messages, read back by checks */
static int real_stderr = -1;
static char temp_dir[64]; /* links and fifos made by this run */
static char temp_file[512];

static const char usage_text[] =
    "usage: moviecap_host LIBRARY CHECK [--break PART] [--path-length N] MOVIE [ARG]\n"
    "checks:\n"
    "  play MOVIE           the movie is drawn: picture stops being all zero\n"
    "  corners MOVIE        quadrant movie: each corner's colour in its place\n"
    "  reference MOVIE RAW  still movie matches FFmpeg's bottom-up bgr0 decoding RAW\n"
    "  advance MOVIE        grey-per-frame movie: frames go forward and loop\n"
    "  still MOVIE          one-frame movie is drawn exactly once\n"
    "  fifo MOVIE           zero picture at once, drawn once the movie arrives\n"
    "  fail MOVIE TEXT      zero picture, thread ends with 1, message has TEXT\n"
    "  no-picture MOVIE TEXT  wmain returns null, message has TEXT\n"
    "  quit MOVIE           a quit message ends playback; the picture stays\n"
    "  again MOVIE OTHER    a second wmain returns the same picture\n"
    "  again-after-null MOVIE  wmain(NULL), then wmain(MOVIE) says no movie plays\n"
    "  shipped MOVIE        library exports no test hooks and draws the movie\n"
    "  rate MOVIE FPS       a movie whose picture changes every frame is drawn about FPS times a second\n"
    "  warn MOVIE TEXT      the movie is drawn, and a message has TEXT\n"
    "  vector MOVIE DIR     vector movie: the picture after N ticks matches DIR/frame-NN.png,\n"
    "                       and playback shows every one of those pictures\n";

static void fail(const char *format, const char *detail, long value)
{
	printf("FAIL: ");
	printf(format, detail, value);
	printf("\n");
	fflush(stdout);
	check_failures++;
}

static double now_seconds(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void sleep_ms(int ms)
{
	struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
	nanosleep(&ts, NULL);
}

/* ---- the library's messages ---------------------------------------- */

static void capture_stderr(void)
{
	fflush(stderr);
	captured_stderr = tmpfile();
	real_stderr = dup(2);
	if (captured_stderr == NULL || real_stderr < 0) {
		perror("moviecap_host: cannot capture standard error");
		exit(2);
	}
	dup2(fileno(captured_stderr), 2);
}

/* Returns whether the library has written text to standard error. */
static int stderr_contains(const char *text)
{
	static char seen[8192];
	fflush(stderr);
	size_t length = (size_t)pread(fileno(captured_stderr), seen, sizeof seen - 1, 0);
	seen[length < sizeof seen ? length : 0] = '\0';
	return strstr(seen, text) != NULL;
}

/* Copies what the library wrote to the real standard error, for ctest's log. */
static void release_stderr(void)
{
	char block[4096];
	ssize_t length;
	off_t offset = 0;
	fflush(stderr);
	while ((length = pread(fileno(captured_stderr), block, sizeof block, offset)) > 0) {
		if (write(real_stderr, block, (size_t)length) != length)
			break;
		offset += length;
	}
	dup2(real_stderr, 2);
}

static void remove_temp_files(void)
{
	if (temp_file[0] != '\0')
		unlink(temp_file);
	if (temp_dir[0] != '\0')
		rmdir(temp_dir);
}

static void make_temp_dir(void)
{
	strcpy(temp_dir, "/tmp/moviecap-XXXXXX");
	if (mkdtemp(temp_dir) == NULL) {
		perror("moviecap_host: mkdtemp");
		exit(2);
	}
	atexit(remove_temp_files);
}

/* Returns a symbolic link to movie whose path is exactly length bytes. */
static const char *link_of_length(const char *movie, size_t length)
{
	char target[PATH_MAX];
	if (realpath(movie, target) == NULL) {
		perror(movie);
		exit(2);
	}
	make_temp_dir();
	size_t prefix = strlen(temp_dir) + 1;
	if (length <= prefix + 4 || length >= sizeof temp_file || length - prefix > 255) {
		fprintf(stdout, "moviecap_host: cannot make a path of %zu bytes\n", length);
		exit(2);
	}
	snprintf(temp_file, sizeof temp_file, "%s/", temp_dir);
	memset(temp_file + prefix, 'm', length - prefix);
	temp_file[length] = '\0';
	if (symlink(target, temp_file) != 0) {
		perror("moviecap_host: symlink");
		exit(2);
	}
	return temp_file;
}

/* ---- the picture and the capture thread --------------------------- */

/* The pixel x from the left, y rows up from the bottom: blue, green, red, fourth byte. */
static const unsigned char *pixel_at(const unsigned char *picture, int x, int y)
{
	return picture + (size_t)y * row_bytes + (size_t)x * 4;
}

static int near_color(const unsigned char *pixel, int red, int green, int blue)
{
	return abs(pixel[0] - blue) <= color_tolerance && abs(pixel[1] - green) <= color_tolerance
	       && abs(pixel[2] - red) <= color_tolerance;
}

static int all_zero(const unsigned char *picture)
{
	for (size_t i = 0; i < picture_bytes; i++)
		if (picture[i] != 0)
			return 0;
	return 1;
}

static long progress_draws(void)
{
	long messages, draws;
	int result;
	movie_progress(&messages, &draws, &result);
	return draws;
}

static long progress_messages(void)
{
	long messages, draws;
	int result;
	movie_progress(&messages, &draws, &result);
	return messages;
}

static int progress_result(void)
{
	long messages, draws;
	int result;
	movie_progress(&messages, &draws, &result);
	return result;
}

/* Waits until the thread has completed at least count draws; false on a hang or an early end. */
static int wait_for_draws(long count)
{
	double deadline = now_seconds() + wait_limit;
	while (progress_draws() < count) {
		if (progress_result() != -1 || now_seconds() > deadline) {
			fail("%s: waited for draw %ld", progress_result() != -1 ? "thread ended" : "timed out", count);
			return 0;
		}
		sleep_ms(1);
	}
	return 1;
}

/* Waits until the capture thread has ended and returns its result. */
static int wait_for_result(void)
{
	double deadline = now_seconds() + wait_limit;
	while (progress_result() == -1) {
		if (now_seconds() > deadline) {
			fail("%s: the capture thread did not end", "timed out", 0);
			return -1;
		}
		sleep_ms(1);
	}
	return progress_result();
}

static unsigned char *call_wmain(const char *movie)
{
	unsigned char *picture = movie_wmain(movie);
	if (picture == NULL)
		fail("wmain(\"%s\") returned null", movie, 0);
	return picture;
}

/* The frame number of the grey-per-frame movie shown by a pixel, or -1. */
static int frame_of_grey(const unsigned char *pixel)
{
	int grey = pixel[1];
	if (!near_color(pixel, grey, grey, grey) || grey < 10 || grey > 210)
		return -1;
	return (grey - 10) / 20;
}

/* ---- the checks ----------------------------------------------------- */

/* The library's status must say state, with at least min_frames shown. */
static void expect_status(int state, long min_frames)
{
	struct moviecap_status status;
	movie_status(&status);
	if (status.state != state)
		fail("the status says state %s%ld", "", status.state);
	if (status.frames_shown < min_frames)
		fail("the status says %s%ld frames shown", "", status.frames_shown);
	if ((state == MOVIECAP_FAILED) != (status.message[0] != '\0'))
		fail("the status message is \"%s\"", status.message, 0);
}

static void check_play(const char *movie)
{
	expect_status(MOVIECAP_STARTING, 0);
	unsigned char *picture = call_wmain(movie);
	if (picture != NULL && wait_for_draws(1) && all_zero(picture))
		fail("%s: still all zero after the first draw", movie, 0);
	expect_status(MOVIECAP_PLAYING, 1);
}

struct corner {
	const char *name;
	size_t offset;        /* byte offset of the pixel in the returned memory */
	int red, green, blue; /* the quadrant colour that must be there */
};

/* Memory starts with the bottom row; byte 1,020 of a row is its right-most pixel. */
static const struct corner corners[] = {
    {"bottom-left (blue)", 0, 0, 0, 255},
    {"bottom-right (yellow)", 1020, 255, 255, 0},
    {"top-left (red)", 255 * 1024, 255, 0, 0},
    {"top-right (green)", 255 * 1024 + 1020, 0, 255, 0},
};

static void check_corners(const char *movie)
{
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	for (size_t i = 0; i < sizeof corners / sizeof corners[0]; i++) {
		const unsigned char *p = picture + corners[i].offset;
		if (!near_color(p, corners[i].red, corners[i].green, corners[i].blue)) {
			printf("  pixel at byte %zu is blue %d green %d red %d\n", corners[i].offset, p[0], p[1], p[2]);
			fail("%s pixel has the wrong colour", corners[i].name, 0);
		}
	}
}

static void check_reference(const char *movie, const char *raw_path)
{
	static unsigned char reference[picture_bytes];
	FILE *raw = fopen(raw_path, "rb");
	if (raw == NULL || fread(reference, 1, picture_bytes, raw) != picture_bytes) {
		fail("cannot read %s", raw_path, 0);
		return;
	}
	fclose(raw);
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	long off = 0;
	int worst = 0;
	for (size_t i = 0; i < picture_bytes; i++) {
		if (i % 4 == 3)
			continue; /* the fourth byte is undefined */
		int difference = abs(picture[i] - reference[i]);
		if (difference > worst)
			worst = difference;
		if (difference > color_tolerance)
			off++;
	}
	printf("largest channel difference from FFmpeg's decoding: %d/255\n", worst);
	if (off > 0)
		fail("%s: %ld channels differ by more than the tolerance", movie, off);
}

/*
 * Watches the centre pixel of the grey-per-frame movie (frames 0 to 9).
 * Each change must go to a later frame, or wrap from near the end back to
 * near the start; polling may miss frames, never reorder them. Two wraps
 * show that looping restarts the movie more than once.
 */
static void check_advance(const char *movie)
{
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	int shown = -1, changes = 0, wraps = 0;
	double deadline = now_seconds() + wait_limit;
	while (wraps < 2) {
		if (now_seconds() > deadline) {
			fail("%s: saw %ld frame changes but not two loops", movie, changes);
			return;
		}
		int frame = frame_of_grey(pixel_at(picture, 128, 128));
		if (frame >= 0 && frame != shown) {
			if (shown >= 0 && frame < shown && shown - frame < 3) {
				printf("  frame %d followed frame %d\n", frame, shown);
				fail("%s: the picture went back a frame", movie, 0);
				return;
			}
			if (shown >= 0 && frame < shown)
				wraps++;
			shown = frame;
			changes++;
		}
		sleep_ms(2);
	}
	if (progress_draws() < changes)
		fail("%s: fewer draws than picture changes (%ld)", movie, changes);
}

/* A one-frame movie keeps its timer ticking; no tick may redraw it. */
static void check_still(const char *movie)
{
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	double deadline = now_seconds() + wait_limit;
	while (progress_messages() < 25 && now_seconds() < deadline)
		sleep_ms(5);
	if (progress_messages() < 25)
		fail("%s: only %ld messages were dispatched", movie, progress_messages());
	if (progress_draws() != 1)
		fail("%s: drawn %ld times", movie, progress_draws());
	if (all_zero(picture))
		fail("%s: nothing was drawn", movie, 0);
	expect_status(MOVIECAP_PLAYING, 1);
}

static void *feed_fifo(void *movie)
{
	FILE *in = fopen(movie, "rb");
	int out = open(temp_file, O_WRONLY);
	char block[4096];
	size_t length;
	while (in != NULL && out >= 0 && (length = fread(block, 1, sizeof block, in)) > 0)
		if (write(out, block, length) != (ssize_t)length)
			break;
	if (in != NULL)
		fclose(in);
	if (out >= 0)
		close(out);
	return NULL;
}

/*
 * The movie comes through a fifo that this host fills only after wmain
 * has returned, so nothing can have been drawn yet when the picture is
 * first read: it must be valid and all zero at once.
 */
static void check_fifo(const char *movie)
{
	make_temp_dir();
	snprintf(temp_file, sizeof temp_file, "%s/movie.swf", temp_dir);
	if (mkfifo(temp_file, 0600) != 0) {
		fail("cannot make fifo %s", temp_file, 0);
		return;
	}
	unsigned char *picture = call_wmain(temp_file);
	if (picture == NULL)
		return;
	if (!all_zero(picture))
		fail("%s: picture not all zero before the movie arrived", movie, 0);
	if (progress_draws() != 0)
		fail("%s: drawn before the movie arrived", movie, 0);

	pthread_t feeder;
	pthread_create(&feeder, NULL, feed_fifo, (void *)movie);
	pthread_detach(feeder);
	if (!wait_for_draws(1))
		return;
	int frame = frame_of_grey(pixel_at(picture, 128, 128));
	if (progress_draws() == 1 && frame != 0)
		fail("%s: first draw shows frame %ld, not frame 0", movie, frame);
}

static void check_fail(const char *movie, const char *text)
{
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL)
		return;
	if (!all_zero(picture))
		fail("%s: picture not all zero at once", movie, 0);
	int result = wait_for_result();
	if (result != 1)
		fail("%s: capture thread ended with %ld, not 1", movie, result);
	/* The thread has ended: the memory must still be there, still zero. */
	if (!all_zero(picture))
		fail("%s: picture not all zero after the thread ended", movie, 0);
	if (progress_draws() != 0)
		fail("%s: drawn %ld times", movie, progress_draws());
	if (!stderr_contains(text))
		fail("no message containing \"%s\"", text, 0);
	/* The status holds the same message, without the "Error: " of the console. */
	expect_status(MOVIECAP_FAILED, 0);
	struct moviecap_status status;
	movie_status(&status);
	const char *bare = strncmp(text, "Error: ", 7) == 0 ? text + 7 : text;
	if (strstr(status.message, bare) == NULL)
		fail("the status message \"%s\" lacks the reason", status.message, 0);
}

/*
 * Counts the draws of a movie whose every frame differs over two seconds.
 * The bounds are wide, since a loaded machine delays ticks (and the timer
 * drops what it cannot keep up with), but a movie played at another rate,
 * twice as fast or at the fallback rate, falls outside them.
 */
static void check_rate(const char *movie, const char *fps_text)
{
	double fps = atof(fps_text), seconds = 2.0;
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	long first = progress_draws();
	double start = now_seconds();
	sleep_ms((int)(seconds * 1000));
	double rate = (progress_draws() - first) / (now_seconds() - start);
	printf("drawn %.1f times a second; the movie says %.1f\n", rate, fps);
	if (rate < 0.5 * fps || rate > 1.4 * fps)
		fail("%s: drawn %ld times a second", movie, (long)rate);
}

static void check_warn(const char *movie, const char *text)
{
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	if (all_zero(picture))
		fail("%s: still all zero after the first draw", movie, 0);
	if (!stderr_contains(text))
		fail("no message containing \"%s\"", text, 0);
}

static void check_no_picture(const char *movie, const char *text)
{
	unsigned char *picture = movie_wmain(movie);
	if (picture != NULL)
		fail("%s: wmain returned a picture", movie, 0);
	if (wait_for_result() != 1)
		fail("%s: capture thread did not end with 1", movie, 0);
	if (!stderr_contains(text))
		fail("no message containing \"%s\"", text, 0);
}

/*
 * A quit message ends a playing thread with the message's result. The
 * control is gone then: the picture stays readable and stops changing.
 */
static void check_quit(const char *movie)
{
	static unsigned char last[picture_bytes];
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL || !wait_for_draws(1))
		return;
	expect_status(MOVIECAP_PLAYING, 1);
	movie_quit(7);
	int result = wait_for_result();
	if (result != 7)
		fail("%s: capture thread ended with %ld, not the quit result 7", movie, result);
	expect_status(MOVIECAP_ENDED, progress_draws());
	memcpy(last, picture, picture_bytes);
	long draws = progress_draws();
	sleep_ms(500); /* five frames of the movie */
	if (memcmp(last, picture, picture_bytes) != 0 || progress_draws() != draws)
		fail("%s: picture changed after the thread ended", movie, 0);
	if (all_zero(picture))
		fail("%s: nothing was drawn", movie, 0);
}

static void check_again(const char *movie, const char *other)
{
	unsigned char *first = call_wmain(movie);
	unsigned char *second = movie_wmain(other);
	if (first == NULL)
		return;
	if (second != first)
		fail("%s: second wmain returned another address", other, 0);
	if (!stderr_contains("called again"))
		fail("no message about the second call%s", "", 0);
	/* The first movie keeps playing into the same picture. */
	if (wait_for_draws(3) && frame_of_grey(pixel_at(first, 128, 128)) < 0)
		fail("%s: picture does not show the first movie", movie, 0);
}

/* After a first call without a movie, a second call says that none plays. */
static void check_again_after_null(const char *movie)
{
	unsigned char *first = movie_wmain(NULL);
	unsigned char *second = movie_wmain(movie);
	if (first == NULL || second != first)
		fail("%s: the second wmain did not return the first picture", movie, 0);
	if (!stderr_contains("first call was given no movie"))
		fail("no message that no movie plays%s", "", 0);
	if (stderr_contains("keeps playing"))
		fail("the message says a movie keeps playing%s", "", 0);
}

static void check_shipped(void *library, const char *movie)
{
	if (dlsym(library, "moviecap_test_progress") != NULL || dlsym(library, "moviecap_test_break") != NULL
	    || dlsym(library, "moviecap_test_quit") != NULL)
		fail("the shipped library exports test hooks%s", "", 0);
	unsigned char *picture = call_wmain(movie);
	if (picture == NULL)
		return;
	double deadline = now_seconds() + wait_limit;
	while (all_zero(picture) && now_seconds() < deadline)
		sleep_ms(5);
	if (all_zero(picture))
		fail("%s: picture still all zero", movie, 0);
	struct moviecap_status status;
	deadline = now_seconds() + wait_limit;
	do
		movie_status(&status);
	while (status.frames_shown < 1 && now_seconds() < deadline);
	if (status.state != MOVIECAP_PLAYING || status.frames_shown < 1)
		fail("%s: the status says state %ld", movie, status.state);
}

/* ---- vector movies against reference pictures ---------------------- */

enum { max_references = 64 };

/*
 * Picture tolerance. Java2D, the fixture script and Cairo cover the pixels
 * on an edge differently (the script not at all: it samples pixel centres),
 * so each pixel is compared with the range of its 3 x 3 neighbourhood in
 * the other picture: an edge may sit up to one pixel away and its pixels
 * may take any mix of the colours beside it. Within that range each
 * channel may differ by reference_tolerance steps of 255 (gradients are
 * interpolated a little differently). The check runs both ways, so a line
 * one pixel wide that is missing, or added, is caught.
 */
static const int reference_tolerance = 24;

struct reference {
	unsigned char rgb[picture_rows][256][3]; /* top row first */
};

static struct reference references[max_references];
static char dump_dir[512];

/* Reads DIR/frame-NN.png for NN = 0, 1, ... until one is missing; returns the count. */
static int load_references(const char *dir)
{
	int count = 0;
	for (; count < max_references; count++) {
		char path[1024];
		snprintf(path, sizeof path, "%s/frame-%02d.png", dir, count);
		png_image image;
		memset(&image, 0, sizeof image);
		image.version = PNG_IMAGE_VERSION;
		if (!png_image_begin_read_from_file(&image, path))
			break;
		image.format = PNG_FORMAT_RGB;
		if (image.width != 256 || image.height != picture_rows
		    || !png_image_finish_read(&image, NULL, references[count].rgb, 0, NULL)) {
			png_image_free(&image);
			fail("%s: not a readable 256 x 256 picture", path, 0);
			return 0;
		}
	}
	return count;
}

/* The channel c (0 red, 1 green, 2 blue) of picture pixel x, y (y from the top). */
static int picture_channel(const unsigned char *picture, int x, int y, int c)
{
	return pixel_at(picture, x, picture_rows - 1 - y)[2 - c];
}

/* Counts the pixels of a (or b) outside the neighbourhood range of b (or a). */
static long count_mismatches(const unsigned char *picture, const struct reference *ref, int *first_x,
                             int *first_y)
{
	long off = 0;
	for (int y = 0; y < picture_rows; y++)
		for (int x = 0; x < 256; x++)
			for (int c = 0; c < 3; c++) {
				int lo[2] = {255, 255}, hi[2] = {0, 0}; /* [0]: reference's range, [1]: picture's */
				for (int ny = y - 1; ny <= y + 1; ny++)
					for (int nx = x - 1; nx <= x + 1; nx++) {
						if (nx < 0 || ny < 0 || nx > 255 || ny >= picture_rows)
							continue;
						int r = ref->rgb[ny][nx][c], p = picture_channel(picture, nx, ny, c);
						lo[0] = r < lo[0] ? r : lo[0];
						hi[0] = r > hi[0] ? r : hi[0];
						lo[1] = p < lo[1] ? p : lo[1];
						hi[1] = p > hi[1] ? p : hi[1];
					}
				int p = picture_channel(picture, x, y, c), r = ref->rgb[y][x][c];
				if (p < lo[0] - reference_tolerance || p > hi[0] + reference_tolerance
				    || r < lo[1] - reference_tolerance || r > hi[1] + reference_tolerance) {
					if (off++ == 0) {
						*first_x = x;
						*first_y = y;
					}
					break;
				}
			}
	return off;
}

/* Writes picture as a PNG in the folder named by MOVIECAP_DUMP_DIR, if set. */
static void dump_picture(const unsigned char *picture, const char *name)
{
	if (dump_dir[0] == '\0')
		return;
	static unsigned char rgb[picture_rows][256][3];
	for (int y = 0; y < picture_rows; y++)
		for (int x = 0; x < 256; x++)
			for (int c = 0; c < 3; c++)
				rgb[y][x][c] = (unsigned char)picture_channel(picture, x, y, c);
	char path[1024];
	snprintf(path, sizeof path, "%s/%s.png", dump_dir, name);
	png_image image;
	memset(&image, 0, sizeof image);
	image.version = PNG_IMAGE_VERSION;
	image.width = 256;
	image.height = picture_rows;
	image.format = PNG_FORMAT_RGB;
	png_image_write_to_file(&image, path, 0, rgb, 0, NULL);
}

/*
 * Each reference picture N against the picture after N ticks, drawn
 * through the test hook; then the movie plays through wmain until every
 * reference has been seen, and every picture drawn must match one of them.
 */
static void check_vector(const char *movie, const char *dir)
{
	static unsigned char picture[picture_bytes];
	const char *dump = getenv("MOVIECAP_DUMP_DIR");
	snprintf(dump_dir, sizeof dump_dir, "%s", dump != NULL ? dump : "");
	int count = load_references(dir);
	if (count == 0) {
		fail("%s: no reference pictures", dir, 0);
		return;
	}
	for (int n = 0; n < count; n++) {
		char error[512], name[64];
		if (movie_draw_frame(movie, n, picture, error, sizeof error) != 0) {
			fail("cannot draw the movie: %s", error, 0);
			return;
		}
		snprintf(name, sizeof name, "frame-%02d", n);
		dump_picture(picture, name);
		int x = 0, y = 0;
		long off = count_mismatches(picture, &references[n], &x, &y);
		if (off > 0) {
			printf("  frame %d: first at x %d, y %d from the top: ours %d %d %d, reference %d %d %d\n", n, x,
			       y, picture_channel(picture, x, y, 0), picture_channel(picture, x, y, 1),
			       picture_channel(picture, x, y, 2), references[n].rgb[y][x][0], references[n].rgb[y][x][1],
			       references[n].rgb[y][x][2]);
			fail("frame %s: %ld pixels differ from the reference", name + 6, off);
		}
	}
	if (check_failures > 0)
		return;

	unsigned char *shown = call_wmain(movie);
	if (shown == NULL || !wait_for_draws(1))
		return;
	int seen[max_references] = {0}, seen_count = 0;
	long last_draw = 0;
	double deadline = now_seconds() + wait_limit;
	while (seen_count < count) {
		if (now_seconds() > deadline) {
			fail("%s: playback showed %ld of the reference pictures", movie, seen_count);
			return;
		}
		long draws = progress_draws();
		if (draws == last_draw) {
			sleep_ms(1);
			continue;
		}
		memcpy(picture, shown, picture_bytes);
		if (progress_draws() != draws)
			continue; /* redrawn while copied: look again */
		last_draw = draws;
		/* A movie that holds a picture has several references alike. */
		int matched = 0, x, y;
		for (int n = 0; n < count; n++) {
			if (count_mismatches(picture, &references[n], &x, &y) != 0)
				continue;
			matched = 1;
			if (!seen[n]) {
				seen[n] = 1;
				seen_count++;
			}
		}
		if (!matched) {
			dump_picture(picture, "unmatched");
			fail("%s: draw %ld matches no reference picture", movie, draws);
			return;
		}
	}
}

int main(int argc, char **argv)
{
	if (argc < 4) {
		fputs(usage_text, stderr);
		return 2;
	}
	const char *library_path = argv[1];
	const char *check = argv[2];
	const char *break_part = NULL;
	long path_length = 0;
	int arg = 3;
	for (; arg + 1 < argc && strncmp(argv[arg], "--", 2) == 0; arg += 2) {
		if (strcmp(argv[arg], "--break") == 0)
			break_part = argv[arg + 1];
		else if (strcmp(argv[arg], "--path-length") == 0)
			path_length = strtol(argv[arg + 1], NULL, 10);
		else
			break;
	}
	if (arg >= argc) {
		fputs(usage_text, stderr);
		return 2;
	}
	const char *movie = argv[arg];
	const char *extra = arg + 1 < argc ? argv[arg + 1] : NULL;

	void *library = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
	if (library == NULL) {
		fprintf(stderr, "moviecap_host: %s\n", dlerror());
		return 2;
	}
	movie_wmain = (wmain_function)dlsym(library, "wmain");
	movie_status = (status_function)dlsym(library, "moviecap_get_status");
	movie_progress = (progress_function)dlsym(library, "moviecap_test_progress");
	movie_break = (break_function)dlsym(library, "moviecap_test_break");
	movie_quit = (quit_function)dlsym(library, "moviecap_test_quit");
	movie_draw_frame = (draw_frame_function)dlsym(library, "moviecap_test_draw_vector_frame");
	if (movie_wmain == NULL || movie_status == NULL) {
		fprintf(stderr, "moviecap_host: %s lacks wmain or moviecap_get_status\n", library_path);
		return 2;
	}
	int shipped = strcmp(check, "shipped") == 0;
	if (!shipped
	    && (movie_progress == NULL || movie_break == NULL || movie_quit == NULL
	        || movie_draw_frame == NULL)) {
		fprintf(stderr, "moviecap_host: check %s needs the test build of the library\n", check);
		return 2;
	}
	if (break_part != NULL && movie_break(break_part) != 0) {
		fprintf(stderr, "moviecap_host: cannot break part %s\n", break_part);
		return 2;
	}
	if (path_length > 0)
		movie = link_of_length(movie, (size_t)path_length);

	capture_stderr();
	if (strcmp(check, "play") == 0)
		check_play(movie);
	else if (strcmp(check, "corners") == 0)
		check_corners(movie);
	else if (strcmp(check, "reference") == 0 && extra != NULL)
		check_reference(movie, extra);
	else if (strcmp(check, "advance") == 0)
		check_advance(movie);
	else if (strcmp(check, "still") == 0)
		check_still(movie);
	else if (strcmp(check, "fifo") == 0)
		check_fifo(movie);
	else if (strcmp(check, "fail") == 0 && extra != NULL)
		check_fail(movie, extra);
	else if (strcmp(check, "rate") == 0 && extra != NULL)
		check_rate(movie, extra);
	else if (strcmp(check, "warn") == 0 && extra != NULL)
		check_warn(movie, extra);
	else if (strcmp(check, "no-picture") == 0 && extra != NULL)
		check_no_picture(movie, extra);
	else if (strcmp(check, "quit") == 0)
		check_quit(movie);
	else if (strcmp(check, "again") == 0 && extra != NULL)
		check_again(movie, extra);
	else if (strcmp(check, "again-after-null") == 0)
		check_again_after_null(movie);
	else if (strcmp(check, "vector") == 0 && extra != NULL)
		check_vector(movie, extra);
	else if (shipped)
		check_shipped(library, movie);
	else {
		release_stderr();
		fputs(usage_text, stderr);
		return 2;
	}
	release_stderr();
	printf("%s: %s\n", check, check_failures == 0 ? "passed" : "FAILED");
	/* No dlclose: the capture thread may still be running in the library. */
	return check_failures == 0 ? 0 : 1;
}
