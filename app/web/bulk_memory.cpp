// The one-file page's module copies and clears memory with WebAssembly's own
// instructions (memory.copy, memory.fill; compiled with -mbulk-memory), which
// every browser that can open that file has, and not with the C library's
// loops of its -Oz build, a byte at a time: the drill clears and keeps whole
// Screens, and the painter copies rows of device pixels. What this saves is
// in docs/measurements.md.
//
// The served module keeps the library's: it also runs in browsers older
// than these instructions.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t n) {
    __builtin_memcpy(to, from, n);
    return to;
}

void* memmove(void* to, const void* from, std::size_t n) {
    __builtin_memmove(to, from, n);
    return to;
}

void* memset(void* to, int byte, std::size_t n) {
    __builtin_memset(to, byte, n);
    return to;
}

}  // extern "C"
