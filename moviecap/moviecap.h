/*
 * moviecap.h: what libmoviecap.so exports (see README.md beside it).
 *
 * wmain plays a movie off-screen and returns the address of its picture;
 * moviecap_get_status tells the host how playback goes. Both may be
 * looked up with dlsym or linked directly (-lmoviecap).
 */
#ifndef MOVIECAP_H
#define MOVIECAP_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Starts playing the movie at path on a thread of the library's own and
 * returns its 256 x 256 picture: 262,144 bytes, rows of 1,024 bytes with
 * the bottom row first, pixels of blue, green, red and an unused byte.
 * Null only when no picture can be made at all.
 */
void *wmain(const char *path);

/* Where playback is. */
enum moviecap_state {
	MOVIECAP_STARTING = 0, /* wmain has not been called, or the movie is being opened */
	MOVIECAP_PLAYING = 1,  /* the movie opened and plays (a stopped movie holds its picture) */
	MOVIECAP_FAILED = 2,   /* the movie could not be opened or played on: see message */
	MOVIECAP_ENDED = 3     /* playback ended without a failure (a quit message) */
};

struct moviecap_status {
	int state;         /* an enum moviecap_state */
	long frames_shown; /* pictures drawn into the memory wmain returned so far */
	char message[512]; /* with MOVIECAP_FAILED: what went wrong, as said on standard error; else "" */
};

/*
 * Fills *status with the state of playback now. It may be called from any
 * thread at any time, also before wmain and after playback has ended.
 */
void moviecap_get_status(struct moviecap_status *status);

#ifdef __cplusplus
}
#endif

#endif
