#include "platform/IntroMovie.h"

int PlayIntroMovie(const char*) {
    // No decoder: the "could not be played" answer, which lets start-up go on.
    return 1;
}
