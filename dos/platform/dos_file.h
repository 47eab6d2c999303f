// dos_file.h - console and file calls of the kit's DOS programs, made
// through interrupt 21h in real mode (the host's interrupt 31h, function
// 0300h). Data passes through a conventional-memory transfer buffer, so
// reads and writes of any length are split into chunks that fit it; file
// names are copied there too.
//
// Every call returns a negative value on failure: minus the DOS error code
// (2 = file not found, 3 = path not found, 4 = no handles left, 5 = access
// denied, 6 = bad handle), or DOS_ERROR_NO_BUFFER when no conventional
// memory was left for the transfer buffer, DOS_ERROR_NAME when the name
// is too long for it, or DOS_ERROR_HOST when the host refused the call;
// the whole-file calls add DOS_ERROR_NO_MEMORY, DOS_ERROR_TOO_BIG and
// DOS_ERROR_DISK_FULL.
//
// The header compiles as C and as C++.
#ifndef QUADREL_DOS_FILE_H
#define QUADREL_DOS_FILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DOS_ERROR_NO_BUFFER (-1000)
#define DOS_ERROR_NAME (-1001)
#define DOS_ERROR_HOST (-1002)
#define DOS_ERROR_NO_MEMORY (-1003) // the heap has no block that large now
#define DOS_ERROR_TOO_BIG (-1004)   // larger than the whole heap, or 2 GB and more
#define DOS_ERROR_DISK_FULL (-1005) // DOS wrote fewer bytes than asked

// Open modes for dos_open (the access bits of interrupt 21h AH = 3Dh).
#define DOS_OPEN_READ 0
#define DOS_OPEN_WRITE 1
#define DOS_OPEN_READ_WRITE 2

// Origins for dos_seek (AL of interrupt 21h AH = 42h).
#define DOS_SEEK_SET 0
#define DOS_SEEK_CUR 1
#define DOS_SEEK_END 2

// Writes length bytes of text to standard output (handle 1), so that a
// batch file's redirection catches it. Line ends are written as given.
void dos_console_write(const char *text, uint32_t length);
// The same for a zero-terminated string.
void dos_console_print(const char *text);

// Opens an existing file; returns its handle.
int32_t dos_open(const char *name, uint32_t mode);
// Creates a file (or truncates an existing one) for reading and writing;
// returns its handle.
int32_t dos_create(const char *name);
// Reads up to length bytes; returns the number read (less at the file's end).
int32_t dos_read(int32_t handle, void *buffer, uint32_t length);
// Writes length bytes; returns the number written (less when the disk is full).
int32_t dos_write(int32_t handle, const void *buffer, uint32_t length);
// Closes a handle; returns 0.
int32_t dos_close(int32_t handle);
// Moves the file position; returns the new position from the file's start.
int32_t dos_seek(int32_t handle, int32_t offset, uint32_t origin);
// Deletes a file; returns 0.
int32_t dos_delete(const char *name);

// Reads a whole file into a block from malloc, which the caller frees:
// stores it and its size (a file of 0 bytes gives a block of 1 byte) and
// returns 0. DOS_ERROR_TOO_BIG when the file could never fit the heap,
// DOS_ERROR_NO_MEMORY when the heap has no room for it now.
int32_t dos_file_load(const char *name, uint8_t **data, uint32_t *size);
// Creates (or empties) a file and writes size bytes into it; returns 0, or
// DOS_ERROR_DISK_FULL when DOS took fewer bytes (the file is then left as
// far as it was written).
int32_t dos_file_save(const char *name, const void *data, uint32_t size);

#ifdef __cplusplus
} // extern "C"
#endif

#endif // QUADREL_DOS_FILE_H
