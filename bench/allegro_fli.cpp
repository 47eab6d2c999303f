// allegro_fli.cpp - Allegro 4's FLI/FLC player as a baseline.
#define ALLEGRO_NO_MAGIC_MAIN
#include <allegro.h>

#include "allegro_fli.h"
#include "allegro_peer.h"

#include <cstring>

namespace allegro_peer {

namespace {

// A timer driver without a thread or a tick: the player installs its
// frame timer when it opens an animation, but decoding never waits on it.
int TimerInit() {
    return 0;
}
void TimerExit() {}
int TimerInstall(void (*)(), long) {
    return 0;
}
void TimerRemove(void (*)()) {}
int TimerInstallParam(void (*)(void *), void *, long) {
    return 0;
}
void TimerRemoveParam(void (*)(void *), void *) {}

TIMER_DRIVER g_quiet_timer = {
    AL_ID('Q', 'U', 'I', 'T'),
    "quiet",
    "quiet",
    "quiet",
    TimerInit,
    TimerExit,
    TimerInstall,
    TimerRemove,
    TimerInstallParam,
    TimerRemoveParam,
    nullptr,
    nullptr,
    nullptr,
};
_DRIVER_INFO g_timer_list[] = {{AL_ID('Q', 'U', 'I', 'T'), &g_quiet_timer, TRUE}, {0, nullptr, 0}};

_DRIVER_INFO *TimerDrivers() {
    return g_timer_list;
}

// One thread only: the locks have nothing to guard.
int g_mutex;
void *CreateMutex() {
    return &g_mutex;
}
void NoMutex(void *) {}

} // namespace

bool StartFli() {
    system_none.timer_drivers = TimerDrivers;
    system_none.create_mutex = CreateMutex;
    system_none.destroy_mutex = NoMutex;
    system_none.lock_mutex = NoMutex;
    system_none.unlock_mutex = NoMutex;
    return Start() && install_timer() == 0;
}

int32_t PlayFli(const uint8_t *file, int32_t frames, const uint8_t *pictures, int32_t width,
                int32_t height) {
    if (open_memory_fli(const_cast<uint8_t *>(file)) != FLI_OK) {
        return -1;
    }
    int32_t done = 0;
    for (; done < frames; done++) {
        if (next_fli_frame(0) != FLI_OK) {
            break;
        }
        if (pictures) {
            if (!fli_bitmap || fli_bitmap->w != width || fli_bitmap->h != height) {
                break;
            }
            const uint8_t *want = pictures + size_t(done) * size_t(width) * size_t(height);
            bool same = true;
            for (int32_t y = 0; same && y < height; y++) {
                same = std::memcmp(fli_bitmap->line[y], want + size_t(y) * size_t(width),
                                   size_t(width)) == 0;
            }
            if (!same) {
                break;
            }
        }
    }
    close_fli();
    return done == frames ? done : -1;
}

} // namespace allegro_peer
