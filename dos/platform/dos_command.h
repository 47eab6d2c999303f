// dos_command.h - the words of a DOS program's command tail (the text that
// dos_main receives): blank-separated words read one at a time, and a
// comparison of a word with an option name as DOS compares names, without
// regard to the case of letters.
//
//   char word[80];
//   while (dos_command_word(&tail, word, sizeof word) != 0) {
//       if (dos_command_is(word, "/NOWAIT")) ...
//   }
//
// The header compiles as C and as C++.
#ifndef QUADREL_DOS_COMMAND_H
#define QUADREL_DOS_COMMAND_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies the next word of *tail (blanks and tabs separate words) into word,
// cut to size - 1 characters and zero-terminated, and moves *tail past it.
// Returns the word's whole length (more than size - 1 when it was cut), 0
// when no word is left. size must be at least 1.
static inline uint32_t dos_command_word(const char **tail, char *word, uint32_t size) {
    const char *p = *tail;
    while (*p == ' ' || *p == '\t') {
        p++;
    }
    uint32_t length = 0;
    for (; *p != 0 && *p != ' ' && *p != '\t'; p++, length++) {
        if (length + 1 < size) {
            word[length] = *p;
        }
    }
    word[length + 1 < size ? length : size - 1] = 0;
    *tail = p;
    return length;
}

// Whether word is name (given in upper case), letters of either case.
static inline int dos_command_is(const char *word, const char *name) {
    for (;; word++, name++) {
        const char c = *word >= 'a' && *word <= 'z' ? (char)(*word - 'a' + 'A') : *word;
        if (c != *name) {
            return 0;
        }
        if (c == 0) {
            return 1;
        }
    }
}

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_DOS_COMMAND_H
