// stdio.cpp - the DOS runtime's streams: the console (stdin reads nothing;
// stdout and stderr both write to DOS handle 1, unbuffered, each LF sent as
// CR LF unless a CR came just before it) and up to FOPEN_MAX files, each
// over a DOS handle with a buffer of its own taken from the heap when it
// is opened. Files are always binary: "t" is not known, and nothing is
// translated.
//
// Modes: "r" reads an existing file, "w" creates or empties one for
// writing, "a" writes at its end (created when missing); "+" adds the
// other direction ("r+": read and write an existing file, "w+", "a+");
// "b" may follow anywhere and changes nothing. A stream switches between
// reading and writing by itself: no fseek or fflush is needed in between.
#include "dos_file.h"
#include "runtime_state.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The size of each file's buffer, and also the threshold for skipping it: transfers with at least
// this many bytes left, and nothing buffered, go directly between DOS and the caller.
constexpr uint32_t kBufferBytes = 4096;

DOS_STREAM *Streams() {
    return g_dos_runtime.streams;
}

// Tells the console by address alone: the first DOS_CONSOLE_STREAMS slots of the array. Their
// flags stay 0, as fopen hands out later slots.
bool IsConsole(const FILE *stream) {
    return stream >= Streams() && stream < Streams() + DOS_CONSOLE_STREAMS;
}

// The address range is tested before flags is read, so null or a foreign pointer is turned down
// without being dereferenced. A closed file fails too, since fclose zeroes its slot.
bool IsOpenFile(const FILE *stream) {
    return stream >= Streams() + DOS_CONSOLE_STREAMS &&
           stream < Streams() + DOS_CONSOLE_STREAMS + FOPEN_MAX && stream->flags != 0;
}

// Sends unbroken runs of the text and slips a CR in before each bare LF. For "a\nb" it sends "a",
// then CR, then "\nb": start stays on the LF, so the LF leads the next run. "\r\n" goes out
// unchanged.
void ConsoleWrite(DOS_STREAM *stream, const char *text, size_t length) {
    size_t start = 0;
    for (size_t i = 0; i < length; i++) {
        // The first character is compared with the end of the previous call, so a CR and an LF
        // written by separate calls, such as two fputc, still count as one pair.
        const char before = i == 0 ? stream->last : text[i - 1];
        if (text[i] == '\n' && before != '\r') {
            if (i > start) {
                dos_console_write(text + start, uint32_t(i - start));
            }
            dos_console_write("\r", 1);
            start = i;
        }
    }
    if (length > start) {
        dos_console_write(text + start, uint32_t(length - start));
    }
    if (length != 0) {
        stream->last = text[length - 1];
    }
}

// Writes the buffer's bytes out; false (and the error flag) when DOS did not
// take them all.
bool Flush(DOS_STREAM *stream) {
    if (stream->state != DOS_STREAM_WRITING) {
        return true;
    }
    bool ok = true;
    if (stream->position != 0) {
        // In append mode the end is looked up again for each flush, whatever fseek or a read did
        // to the position in between. offset follows, so that it still names the file position of
        // buffer[0].
        if ((stream->flags & DOS_STREAM_APPEND) != 0) {
            const int32_t end = dos_seek(stream->handle, 0, DOS_SEEK_END);
            if (end >= 0) {
                stream->offset = uint32_t(end);
            } else {
                ok = false;
            }
        }
        if (ok) {
            const int32_t written = dos_write(stream->handle, stream->buffer, stream->position);
            ok = written == int32_t(stream->position);
            if (written > 0) {
                stream->offset += uint32_t(written);
            }
        }
    }
    // The buffer is emptied and the state goes idle even after a failure: those bytes are not
    // tried again, and the error flag is what remains of them.
    stream->position = 0;
    stream->state = DOS_STREAM_IDLE;
    if (!ok) {
        stream->error = true;
    }
    return ok;
}

// The stream's position as the program sees it.
uint32_t Logical(const DOS_STREAM *stream) {
    return stream->offset + stream->position;
}

// Gives up what was read ahead: DOS's position goes back to the logical one.
bool DropReadAhead(DOS_STREAM *stream) {
    if (stream->state != DOS_STREAM_READING) {
        return true;
    }
    // Taken before position is cleared. If 4096 bytes were read from the file's start and the
    // program used 10, DOS stands at 4096 and is sent back to 10, where a following write belongs.
    const uint32_t logical = Logical(stream);
    stream->state = DOS_STREAM_IDLE;
    stream->position = 0;
    stream->filled = 0;
    stream->offset = logical;
    if (dos_seek(stream->handle, int32_t(logical), DOS_SEEK_SET) < 0) {
        stream->error = true;
        return false;
    }
    return true;
}

// Makes bytes available in the buffer; false at the end or on an error.
bool Fill(DOS_STREAM *stream) {
    if (stream->state == DOS_STREAM_READING && stream->position < stream->filled) {
        return true;
    }
    // Pending writes go out before the buffer is reused for reading. A stream not opened for
    // reading gets the error flag here, not the end flag.
    if (!Flush(stream) || (stream->flags & DOS_STREAM_READ) == 0) {
        stream->error = true;
        return false;
    }
    // The old buffer is used up at this point, so the next one starts where it ended: offset moves
    // by filled, and position restarts at 0 without changing the logical position.
    if (stream->state == DOS_STREAM_READING) {
        stream->offset += stream->filled;
    }
    stream->state = DOS_STREAM_READING;
    stream->position = 0;
    stream->filled = 0;
    const int32_t got = dos_read(stream->handle, stream->buffer, stream->capacity);
    if (got < 0) {
        stream->error = true;
        return false;
    }
    if (got == 0) {
        stream->end = true;
        return false;
    }
    stream->filled = uint32_t(got);
    return true;
}

// Copies what is buffered first, then chooses between a direct read and a refill. With 96 bytes
// buffered, a request for 10000 copies 96 and reads the other 9904 straight into the caller's
// memory. Returns the bytes delivered, which may be fewer than asked.
size_t ReadBytes(DOS_STREAM *stream, uint8_t *to, size_t length) {
    size_t done = 0;
    while (done < length) {
        if (stream->state == DOS_STREAM_READING && stream->position < stream->filled) {
            const uint32_t have = stream->filled - stream->position;
            const uint32_t take = length - done < have ? uint32_t(length - done) : have;
            memcpy(to + done, stream->buffer + stream->position, take);
            stream->position += take;
            done += take;
            continue;
        }
        // A long read with nothing buffered goes straight to the caller.
        if (length - done >= stream->capacity && (stream->flags & DOS_STREAM_READ) != 0 &&
            Flush(stream)) {
            // Nothing unread is left in the buffer here, so adding filled makes offset equal to
            // DOS's own position. The buffer is then marked empty, as the direct read moves the
            // file on without it.
            if (stream->state == DOS_STREAM_READING) {
                stream->offset += stream->filled;
            }
            stream->state = DOS_STREAM_IDLE;
            stream->position = 0;
            stream->filled = 0;
            // The result of dos_read is a signed 32-bit number, so one request is held to its
            // largest value; the loop asks for the rest.
            const uint32_t ask = uint32_t(length - done > 0x7FFFFFFF ? 0x7FFFFFFF : length - done);
            const int32_t got = dos_read(stream->handle, to + done, ask);
            if (got < 0) {
                stream->error = true;
                break;
            }
            stream->offset += uint32_t(got);
            done += uint32_t(got);
            if (uint32_t(got) < ask) {
                stream->end = true;
                break;
            }
            continue;
        }
        if (!Fill(stream)) {
            break;
        }
    }
    return done;
}

// Bytes collect in the buffer and go out when it is full and more arrive. With 100 bytes buffered,
// a write of 10000 copies 3996, flushes, and sends the remaining 6004 directly.
size_t WriteBytes(DOS_STREAM *stream, const uint8_t *from, size_t length) {
    // Bytes read ahead are given up before the first write, since DOS's position is beyond the
    // program's and the buffer is about to be reused.
    if ((stream->flags & DOS_STREAM_WRITE) == 0 || !DropReadAhead(stream)) {
        stream->error = true;
        return 0;
    }
    size_t done = 0;
    while (done < length) {
        if (stream->state == DOS_STREAM_WRITING && stream->position == stream->capacity &&
            !Flush(stream)) {
            break;
        }
        // A long write with nothing buffered goes straight to DOS.
        if (stream->state != DOS_STREAM_WRITING && length - done >= stream->capacity) {
            // The direct path bypasses Flush, so it has to find the end of the file for append
            // mode itself.
            if ((stream->flags & DOS_STREAM_APPEND) != 0) {
                const int32_t end = dos_seek(stream->handle, 0, DOS_SEEK_END);
                if (end < 0) {
                    stream->error = true;
                    break;
                }
                stream->offset = uint32_t(end);
            }
            const uint32_t give = uint32_t(length - done > 0x7FFFFFFF ? 0x7FFFFFFF : length - done);
            const int32_t written = dos_write(stream->handle, from + done, give);
            if (written > 0) {
                stream->offset += uint32_t(written);
                done += uint32_t(written);
            }
            if (written != int32_t(give)) {
                stream->error = true;
                break;
            }
            continue;
        }
        // Set only once bytes are about to enter the buffer. From here until the next flush,
        // position counts unwritten bytes rather than bytes read.
        stream->state = DOS_STREAM_WRITING;
        const uint32_t room = stream->capacity - stream->position;
        const uint32_t take = length - done < room ? uint32_t(length - done) : room;
        memcpy(stream->buffer + stream->position, from + done, take);
        stream->position += take;
        done += take;
    }
    return done;
}

// Parses a mode; returns the stream flags, or 0 for a mode not known.
uint8_t ModeFlags(const char *mode, char *kind) {
    *kind = mode[0];
    uint8_t flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = DOS_STREAM_READ;
        break;
    case 'w':
        flags = DOS_STREAM_WRITE;
        break;
    case 'a':
        flags = DOS_STREAM_WRITE | DOS_STREAM_APPEND;
        break;
    default:
        return 0;
    }
    // '+' and 'b' are accepted in any order and number, so "rb+" and "r+b" give the same flags.
    // Another letter refuses the whole mode. '+' leaves the append flag in place: "a+" still
    // writes at the end.
    for (const char *at = mode + 1; *at != 0; at++) {
        if (*at == '+') {
            flags |= DOS_STREAM_READ | DOS_STREAM_WRITE;
        } else if (*at != 'b') {
            return 0;
        }
    }
    return flags;
}

// Returns a DOS handle, or a negative error code. The access only matters to dos_open; for 'w' the
// stream's flags alone keep a write-only stream from being read.
int32_t OpenHandle(const char *name, char kind, uint8_t flags) {
    const bool both = (flags & DOS_STREAM_READ) != 0 && (flags & DOS_STREAM_WRITE) != 0;
    const uint32_t access = both                              ? DOS_OPEN_READ_WRITE
                            : (flags & DOS_STREAM_WRITE) != 0 ? DOS_OPEN_WRITE
                                                              : DOS_OPEN_READ;
    if (kind == 'w') {
        return dos_create(name);
    }
    int32_t handle = dos_open(name, access);
    // -2 is DOS error 2, no such file. Other errors are passed back, because creating after them
    // could empty a file that exists but did not open.
    if (kind == 'a' && handle == -2) {
        handle = dos_create(name);
    }
    return handle;
}

} // namespace

extern "C" {

FILE *const stdin = &g_dos_runtime.streams[0];
FILE *const stdout = &g_dos_runtime.streams[1];
FILE *const stderr = &g_dos_runtime.streams[2];

FILE *fopen(const char *__restrict name, const char *__restrict mode) {
    char kind = 0;
    const uint8_t flags = ModeFlags(mode, &kind);
    if (flags == 0) {
        return nullptr;
    }
    DOS_STREAM *stream = nullptr;
    for (int i = 0; i < FOPEN_MAX; i++) {
        if (Streams()[DOS_CONSOLE_STREAMS + i].flags == 0) {
            stream = &Streams()[DOS_CONSOLE_STREAMS + i];
            break;
        }
    }
    if (stream == nullptr) {
        return nullptr;
    }
    // Taken before the file is opened, so that running out of memory cannot leave a file that "w"
    // has already emptied or created.
    auto *buffer = static_cast<uint8_t *>(malloc(kBufferBytes));
    if (buffer == nullptr) {
        return nullptr;
    }
    const int32_t handle = OpenHandle(name, kind, flags);
    if (handle < 0) {
        free(buffer);
        return nullptr;
    }
    uint32_t offset = 0;
    // An append stream starts with its logical position at the end, so ftell reports the file's
    // size before anything is written.
    if (kind == 'a') {
        const int32_t end = dos_seek(handle, 0, DOS_SEEK_END);
        offset = end > 0 ? uint32_t(end) : 0;
    }
    *stream = DOS_STREAM{handle, flags, DOS_STREAM_IDLE, false, false, 0, buffer, kBufferBytes,
                         0,      0,     offset};
    return stream;
}

int fclose(FILE *stream) {
    if (IsConsole(stream)) {
        return 0;
    }
    if (!IsOpenFile(stream)) {
        return EOF;
    }
    const bool flushed = Flush(stream);
    const bool closed = dos_close(stream->handle) == 0;
    // Buffer and slot are released even if the flush or the close failed. Zeroing the slot sets
    // flags to 0, which is how fopen finds it free; the pointer must not be used afterwards.
    free(stream->buffer);
    *stream = DOS_STREAM{};
    return flushed && closed ? 0 : EOF;
}

int fflush(FILE *stream) {
    // Null flushes every open file. One failure makes the result EOF but does not stop the others
    // from being flushed.
    if (stream == nullptr) {
        int result = 0;
        for (int i = 0; i < FOPEN_MAX; i++) {
            DOS_STREAM *file = &Streams()[DOS_CONSOLE_STREAMS + i];
            if (file->flags != 0 && !Flush(file)) {
                result = EOF;
            }
        }
        return result;
    }
    if (IsConsole(stream)) {
        return 0;
    }
    if (!IsOpenFile(stream)) {
        return EOF;
    }
    // A stream that is reading has nothing to write: this succeeds and keeps its read-ahead.
    return Flush(stream) ? 0 : EOF;
}

// Counts whole items only. If 10 bytes remain and five items of 4 are asked for, 10 bytes are
// copied and consumed, but 10 / 4 gives a result of 2. The console streams yield 0.
size_t fread(void *__restrict to, size_t size, size_t count, FILE *__restrict stream) {
    if (size == 0 || count == 0 || !IsOpenFile(stream)) {
        return 0;
    }
    // Division tests for overflow without causing it: past this limit size * count would wrap to a
    // small length.
    if (count > SIZE_MAX / size) {
        stream->error = true;
        return 0;
    }
    return ReadBytes(stream, static_cast<uint8_t *>(to), size * count) / size;
}

size_t fwrite(const void *__restrict from, size_t size, size_t count, FILE *__restrict stream) {
    if (size == 0 || count == 0) {
        return 0;
    }
    if (count > SIZE_MAX / size) {
        return 0;
    }
    if (IsConsole(stream)) {
        if (stream == stdin) {
            return 0;
        }
        ConsoleWrite(stream, static_cast<const char *>(from), size * count);
        return count;
    }
    if (!IsOpenFile(stream)) {
        return 0;
    }
    return WriteBytes(stream, static_cast<const uint8_t *>(from), size * count) / size;
}

int fgetc(FILE *stream) {
    uint8_t value = 0;
    // The value is unsigned, so a byte of 0xFF returns 255 and stays distinct from EOF.
    return fread(&value, 1, 1, stream) == 1 ? value : EOF;
}

int getc(FILE *stream) {
    return fgetc(stream);
}

int fputc(int value, FILE *stream) {
    const auto byte = static_cast<uint8_t>(value);
    return fwrite(&byte, 1, 1, stream) == 1 ? byte : EOF;
}

int putc(int value, FILE *stream) {
    return fputc(value, stream);
}

int putchar(int value) {
    return fputc(value, stdout);
}

int fputs(const char *__restrict text, FILE *__restrict stream) {
    const size_t length = strlen(text);
    // fwrite returns 0 for an empty text whether or not the stream is usable, so the stream is
    // checked here instead.
    if (length == 0) {
        return IsConsole(stream) || IsOpenFile(stream) ? 0 : EOF;
    }
    return fwrite(text, 1, length, stream) == length ? 0 : EOF;
}

int puts(const char *text) {
    return fputs(text, stdout) == 0 && fputc('\n', stdout) != EOF ? 0 : EOF;
}

int fseek(FILE *stream, long offset, int origin) {
    // Pending writes go out first, while DOS's position still fits them and so that SEEK_END
    // counts them in the file's size.
    if (!IsOpenFile(stream) || !Flush(stream)) {
        return -1;
    }
    int64_t target = offset;
    if (origin == SEEK_CUR) {
        // The program's position, not DOS's, which may be a buffer ahead after reading.
        target += Logical(stream);
    } else if (origin == SEEK_END) {
        const int32_t end = dos_seek(stream->handle, 0, DOS_SEEK_END);
        if (end < 0) {
            stream->error = true;
            return -1;
        }
        target += end;
    } else if (origin != SEEK_SET) {
        return -1;
    }
    // The sum is made in 64 bits so that it cannot wrap; dos_seek takes a signed 32-bit position,
    // hence the limit.
    if (target < 0 || target > 0x7FFFFFFF) {
        return -1;
    }
    const int32_t at = dos_seek(stream->handle, int32_t(target), DOS_SEEK_SET);
    stream->state = DOS_STREAM_IDLE;
    stream->position = 0;
    stream->filled = 0;
    if (at < 0) {
        stream->error = true;
        return -1;
    }
    stream->offset = uint32_t(at);
    // Cleared only after a successful seek. The flag merely reports: reads do not consult it and
    // ask DOS again.
    stream->end = false;
    return 0;
}

long ftell(FILE *stream) {
    if (!IsOpenFile(stream)) {
        return -1;
    }
    return long(Logical(stream));
}

void rewind(FILE *stream) {
    if (fseek(stream, 0, SEEK_SET) == 0) {
        stream->error = false;
    }
}

int feof(FILE *stream) {
    return IsOpenFile(stream) && stream->end ? 1 : 0;
}

int ferror(FILE *stream) {
    return IsOpenFile(stream) && stream->error ? 1 : 0;
}

void clearerr(FILE *stream) {
    if (IsOpenFile(stream)) {
        stream->end = false;
        stream->error = false;
    }
}

int remove(const char *name) {
    return dos_delete(name) == 0 ? 0 : -1;
}

// Goes through fclose so that buffered bytes reach DOS. That also frees each buffer, so the heap
// must still be usable. Calling it again finds no open slots and does nothing.
void dos_streams_close_all(void) {
    for (int i = 0; i < FOPEN_MAX; i++) {
        DOS_STREAM *file = &Streams()[DOS_CONSOLE_STREAMS + i];
        if (file->flags != 0) {
            fclose(file);
        }
    }
}

} // extern "C"
