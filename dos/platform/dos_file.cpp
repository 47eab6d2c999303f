// dos_file.cpp - console and file calls through interrupt 21h in real mode.
// Each call takes a conventional transfer buffer from the host for its own
// duration and gives it back before returning, so the calls need no state
// and leave the host's pool as they found it.
#include "dos_file.h"

#include "dpmi.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace {

// 16 KB chunks: large enough that a module file takes a few calls, small
// enough to leave most of the host's 48 KB pool to others.
constexpr uint32_t kChunkBytes = 0x4000;
constexpr uint32_t kNameBytes = 128;

struct Transfer {
    uint16_t segment;
    uint8_t *data;
};

bool TakeTransfer(Transfer *transfer) {
    uint16_t selector = 0;
    if (!dpmi_dos_alloc(kChunkBytes / 16, &transfer->segment, &selector)) {
        return false;
    }
    transfer->data = static_cast<uint8_t *>(dpmi_segment_pointer(transfer->segment));
    return true;
}

void GiveTransfer(const Transfer &transfer) {
    dpmi_dos_free(transfer.segment);
}

// Runs interrupt 21h; returns 0, or minus the DOS error code when DOS set
// the carry flag.
int32_t Int21(DPMI_REGS *regs) {
    if (!dpmi_real_int(0x21, regs)) {
        return DOS_ERROR_HOST;
    }
    if ((regs->flags & 1) != 0) {
        return -static_cast<int32_t>(regs->eax & 0xFFFF);
    }
    return 0;
}

// Calls AH = function with DS:DX at the file name copied to the transfer
// buffer and AL = mode; returns the handle in AX.
int32_t NameCall(uint8_t function, uint8_t mode, uint16_t cx, const char *name) {
    uint32_t length = 0;
    while (name[length] != 0) {
        if (++length >= kNameBytes) {
            return DOS_ERROR_NAME;
        }
    }
    Transfer transfer;
    if (!TakeTransfer(&transfer)) {
        return DOS_ERROR_NO_BUFFER;
    }
    memcpy(transfer.data, reinterpret_cast<const uint8_t *>(name), length + 1);
    DPMI_REGS regs = {};
    regs.eax = (static_cast<uint32_t>(function) << 8) | mode;
    regs.ecx = cx;
    regs.ds = transfer.segment;
    regs.edx = 0;
    int32_t result = Int21(&regs);
    GiveTransfer(transfer);
    if (result == 0) {
        result = static_cast<int32_t>(regs.eax & 0xFFFF);
    }
    return result;
}

// Reads length bytes into `into` (AH = 3Fh, from null) or writes them from
// `from` (40h, into null) in chunks through the transfer buffer; stops at
// the first chunk that moves fewer bytes than asked (the end of the file, a
// full disk). Returns the bytes moved, or minus the DOS error code.
int32_t Move(uint8_t function, int32_t handle, uint8_t *into, const uint8_t *from,
             uint32_t length) {
    if (length > 0x7FFFFFFF) {
        length = 0x7FFFFFFF;
    }
    Transfer transfer;
    if (!TakeTransfer(&transfer)) {
        return DOS_ERROR_NO_BUFFER;
    }
    const bool reading = function == 0x3F;
    uint32_t done = 0;
    int32_t error = 0;
    while (done < length) {
        const uint32_t chunk = length - done < kChunkBytes ? length - done : kChunkBytes;
        if (!reading) {
            memcpy(transfer.data, from + done, chunk);
        }
        DPMI_REGS regs = {};
        regs.eax = static_cast<uint32_t>(function) << 8;
        regs.ebx = static_cast<uint32_t>(handle);
        regs.ecx = chunk;
        regs.ds = transfer.segment;
        error = Int21(&regs);
        if (error != 0) {
            break;
        }
        // DOS never moves more than asked; the bound keeps the copy inside the
        // caller's buffer all the same.
        const uint32_t got = regs.eax & 0xFFFF;
        const uint32_t moved = got < chunk ? got : chunk;
        if (reading) {
            memcpy(into + done, transfer.data, moved);
        }
        done += moved;
        if (moved < chunk) {
            break;
        }
    }
    GiveTransfer(transfer);
    return error != 0 ? error : static_cast<int32_t>(done);
}

} // namespace

extern "C" {

int32_t dos_open(const char *name, uint32_t mode) {
    return NameCall(0x3D, static_cast<uint8_t>(mode & 3), 0, name);
}

int32_t dos_create(const char *name) {
    return NameCall(0x3C, 0, 0, name);
}

int32_t dos_read(int32_t handle, void *buffer, uint32_t length) {
    return Move(0x3F, handle, static_cast<uint8_t *>(buffer), nullptr, length);
}

// A write of zero bytes would truncate the file at its position, so none
// is made.
int32_t dos_write(int32_t handle, const void *buffer, uint32_t length) {
    return Move(0x40, handle, nullptr, static_cast<const uint8_t *>(buffer), length);
}

int32_t dos_delete(const char *name) {
    const int32_t result = NameCall(0x41, 0, 0, name);
    return result < 0 ? result : 0;
}

int32_t dos_close(int32_t handle) {
    DPMI_REGS regs = {};
    regs.eax = 0x3E00;
    regs.ebx = static_cast<uint32_t>(handle);
    return Int21(&regs);
}

int32_t dos_seek(int32_t handle, int32_t offset, uint32_t origin) {
    DPMI_REGS regs = {};
    regs.eax = 0x4200 | (origin & 3);
    regs.ebx = static_cast<uint32_t>(handle);
    regs.ecx = static_cast<uint32_t>(offset) >> 16;
    regs.edx = static_cast<uint32_t>(offset) & 0xFFFF;
    const int32_t error = Int21(&regs);
    if (error != 0) {
        return error;
    }
    return static_cast<int32_t>(((regs.edx & 0xFFFF) << 16) | (regs.eax & 0xFFFF));
}

void dos_console_write(const char *text, uint32_t length) {
    dos_write(1, text, length);
}

void dos_console_print(const char *text) {
    dos_console_write(text, uint32_t(strlen(text)));
}

} // extern "C"
