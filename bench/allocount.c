/*
 * allocount.c - a preloadable library that counts the calls of the C
 * allocation functions, so that a benchmark can show how many allocations a
 * stretch of work made. Every call is passed on to the C library's own
 * functions. Meant for single-threaded programs.
 */
#include <errno.h>
#include <stddef.h>
#include <stdint.h>

void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);
void* __libc_memalign(size_t alignment, size_t n);
void __libc_free(void* p);

#define EXPORT __attribute__((visibility("default")))

static uint64_t calls;

EXPORT uint64_t benchAllocationCalls(void) {
    return calls;
}

EXPORT void* malloc(size_t n) {
    ++calls;
    return __libc_malloc(n);
}

EXPORT void* calloc(size_t n, size_t size) {
    ++calls;
    return __libc_calloc(n, size);
}

EXPORT void* realloc(void* p, size_t n) {
    ++calls;
    return __libc_realloc(p, n);
}

EXPORT void free(void* p) {
    __libc_free(p);
}

EXPORT void* memalign(size_t alignment, size_t n) {
    ++calls;
    return __libc_memalign(alignment, n);
}

EXPORT void* aligned_alloc(size_t alignment, size_t n) {
    ++calls;
    return __libc_memalign(alignment, n);
}

EXPORT int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p;
    ++calls;
    p = __libc_memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
