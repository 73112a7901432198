/*
 * A console host for libmoviecap.so: plays a movie for a while and writes
 * every new picture it sees as a PPM file, with a line on the console.
 *
 *   moviecap_example MOVIE [SECONDS [FOLDER]]
 *
 * Build: cc -o moviecap_example example_host.c -ldl
 * (the library is looked up beside the program, then on the usual path).
 */
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "moviecap.h"

enum { width = 256, height = 256, picture_bytes = width * height * 4 };

/* Opens libmoviecap.so from the program's own folder, else by name. */
static void *open_library(void)
{
	char path[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", path, sizeof path - 32);
	if (length > 0) {
		path[length] = '\0';
		strcpy(strrchr(path, '/') + 1, "libmoviecap.so");
		void *library = dlopen(path, RTLD_NOW);
		if (library != NULL)
			return library;
	}
	return dlopen("libmoviecap.so", RTLD_NOW);
}

/* Writes the picture as a binary PPM, top row first. */
static int write_ppm(const char *path, const unsigned char *picture)
{
	FILE *out = fopen(path, "wb");
	if (out == NULL)
		return -1;
	fprintf(out, "P6\n%d %d\n255\n", width, height);
	for (int row = height - 1; row >= 0; row--) /* memory holds the bottom row first */
		for (int x = 0; x < width; x++) {
			const unsigned char *pixel = picture + (row * width + x) * 4; /* blue, green, red, unused */
			unsigned char rgb[3] = {pixel[2], pixel[1], pixel[0]};
			fwrite(rgb, 1, 3, out);
		}
	return fclose(out);
}

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s MOVIE [SECONDS [FOLDER]]\n", argv[0]);
		return 2;
	}
	double seconds = argc > 2 ? atof(argv[2]) : 5;
	const char *folder = argc > 3 ? argv[3] : ".";
	void *library = open_library();
	if (library == NULL) {
		fprintf(stderr, "%s\n", dlerror());
		return 1;
	}
	void *(*movie_wmain)(const char *) = (void *(*)(const char *))dlsym(library, "wmain");
	const unsigned char *picture = movie_wmain(argv[1]);
	if (picture == NULL)
		return 1;

	static unsigned char last[picture_bytes]; /* all zero, as the picture starts */
	static unsigned char copy[picture_bytes];
	int frames = 0;
	struct timespec pause = {0, 5000000}, start, now; /* 5 ms between looks */
	clock_gettime(CLOCK_MONOTONIC, &start);
	for (double waited = 0; waited < seconds;) {
		nanosleep(&pause, NULL);
		clock_gettime(CLOCK_MONOTONIC, &now);
		waited = (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) * 1e-9;
		/* Redrawing is not locked: take a copy that stays the same twice. */
		memcpy(copy, picture, picture_bytes);
		if (memcmp(copy, last, picture_bytes) == 0 || memcmp(copy, picture, picture_bytes) != 0)
			continue;
		memcpy(last, copy, picture_bytes);
		char path[PATH_MAX];
		snprintf(path, sizeof path, "%s/frame-%04d.ppm", folder, frames);
		if (write_ppm(path, copy) != 0) {
			perror(path);
			return 1;
		}
		const unsigned char *centre = copy + (height / 2 * width + width / 2) * 4;
		printf("picture %d after %.2f s: %s (centre red %d green %d blue %d)\n", frames, waited, path,
		       centre[2], centre[1], centre[0]);
		fflush(stdout);
		frames++;
	}
	printf("%d pictures in %.1f s\n", frames, seconds);
	/* The library's own view: whether the movie plays, and its pictures. */
	void (*get_status)(struct moviecap_status *) =
	    (void (*)(struct moviecap_status *))dlsym(library, "moviecap_get_status");
	if (get_status != NULL) {
		static const char *const states[] = {"starting", "playing", "failed", "ended"};
		struct moviecap_status status;
		get_status(&status);
		printf("status: %s, %ld frames shown%s%s\n",
		       status.state >= 0 && status.state <= 3 ? states[status.state] : "unknown", status.frames_shown,
		       status.message[0] != '\0' ? ": " : "", status.message);
	}
	return frames > 0 ? 0 : 1;
}
