/* Preloaded into an engine by the process benchmark: notes when the first frame reaches the
 * window. Whichever present call of SDL 2 or SDL 1.2 the program makes first writes the
 * CLOCK_MONOTONIC time in nanoseconds to the file named by PRESENT_PROBE_FILE; every call then
 * goes on to SDL unchanged. Pointers stand for the SDL types, so no SDL header is needed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int noted;

static void NoteFirstPresent(void)
{
    if (noted) {
        return;
    }
    noted = 1;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = getenv("PRESENT_PROBE_FILE");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (out) {
        fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fclose(out);
    }
}

#define NEXT(name, type) ((type)dlsym(RTLD_NEXT, name))

int SDL_UpdateWindowSurface(void* window)
{
    NoteFirstPresent();
    return NEXT("SDL_UpdateWindowSurface", int (*)(void*))(window);
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count)
{
    NoteFirstPresent();
    return NEXT("SDL_UpdateWindowSurfaceRects", int (*)(void*, const void*, int))(window, rects, count);
}

void SDL_RenderPresent(void* renderer)
{
    NoteFirstPresent();
    NEXT("SDL_RenderPresent", void (*)(void*))(renderer);
}

void SDL_GL_SwapWindow(void* window)
{
    NoteFirstPresent();
    NEXT("SDL_GL_SwapWindow", void (*)(void*))(window);
}

int SDL_Flip(void* screen)
{
    NoteFirstPresent();
    return NEXT("SDL_Flip", int (*)(void*))(screen);
}

void SDL_UpdateRect(void* screen, int x, int y, unsigned w, unsigned h)
{
    NoteFirstPresent();
    NEXT("SDL_UpdateRect", void (*)(void*, int, int, unsigned, unsigned))(screen, x, y, w, h);
}

void SDL_UpdateRects(void* screen, int count, void* rects)
{
    NoteFirstPresent();
    NEXT("SDL_UpdateRects", void (*)(void*, int, void*))(screen, count, rects);
}
