// dos_keyboard.h - the keyboard through the BIOS (interrupt 16h in real
// mode): whether a key is waiting, the next key, and emptying the BIOS's
// key buffer. The enhanced functions are used (10h, 11h), so F11, F12 and
// the keys of the separate cursor block are seen too: those give E0h as
// their character.
//
// A key is its scan code in the high byte and its character in the low
// byte (0 for keys with none, such as F1: 3B00h; Enter is 1C0Dh, Esc 011Bh).
//
// The header compiles as C and as C++.
#ifndef QUADREL_DOS_KEYBOARD_H
#define QUADREL_DOS_KEYBOARD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// 1 when a key is waiting in the BIOS's buffer, else 0; the key stays there.
int32_t dos_key_waiting(void);
// The next key, waiting for one if none is there.
uint16_t dos_key_read(void);
// Takes every waiting key out of the buffer, so that the next read waits
// for a key pressed from now on.
void dos_key_flush(void);
// Puts a key at the end of the BIOS's buffer as if it had been typed
// (function 05h); 0, or -1 when the buffer is full.
int32_t dos_key_push(uint16_t key);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_DOS_KEYBOARD_H
