/* Faults of the host for the end-to-end tests, loaded into the program with
 * LD_PRELOAD. Each fault is chosen by an environment variable; without any,
 * every call goes through unchanged.
 *
 *   TOPICC_FAULT_READ=<name>      read() on a file whose last name part is
 *                                 <name> fails with EIO once the file offset
 *                                 reaches TOPICC_FAULT_READ_AFTER bytes (0
 *                                 when unset); a read before that stops there
 *   TOPICC_FAULT_FULL=<dir>       the disk below <dir> is full, but for
 *                                 TOPICC_FAULT_FULL_ROOM bytes (0 when unset):
 *                                 a write() there takes what fits, and fails
 *                                 with ENOSPC when nothing does
 *   TOPICC_FAULT_SLOW_WRITE=<name> write() on a file whose last name part
 *                                 begins with <name> waits 2 ms first, so that
 *                                 runs at once overlap while they write it
 *   TOPICC_FAULT_NO_LINKS=1       link() fails with EPERM and renameat2()
 *                                 with flags with EINVAL, as on a file system
 *                                 without hard links
 *   TOPICC_FAULT_KILL_AT_RENAME=<name> the process is killed by SIGKILL when
 *                                 it is about to rename or link a file into
 *                                 place under a name whose last part is <name>
 *   TOPICC_FAULT_NO_THREADS=1     pthread_create() fails with EAGAIN, as where
 *                                 a process may start no more threads
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static void* next(const char* symbol) { return dlsym(RTLD_NEXT, symbol); }

/* The host name of an open file, or an empty text. */
static void pathOf(int fd, char* out, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

static int isSet(const char* variable) {
    const char* v = getenv(variable);
    return v != NULL && *v != '\0';
}

ssize_t read(int fd, void* buf, size_t count) {
    static ssize_t (*real)(int, void*, size_t);
    if (real == NULL) real = (ssize_t(*)(int, void*, size_t))next("read");
    const char* name = getenv("TOPICC_FAULT_READ");
    if (name != NULL && *name != '\0') {
        char path[4096];
        pathOf(fd, path, sizeof path);
        const char* slash = strrchr(path, '/');
        if (strcmp(slash != NULL ? slash + 1 : path, name) == 0) {
            const char* after = getenv("TOPICC_FAULT_READ_AFTER");
            off_t limit = after != NULL ? (off_t)atol(after) : 0;
            off_t at = lseek(fd, 0, SEEK_CUR);
            if (at >= limit) {
                errno = EIO;
                return -1;
            }
            if ((off_t)count > limit - at) count = (size_t)(limit - at);
        }
    }
    return real(fd, buf, count);
}

ssize_t write(int fd, const void* buf, size_t count) {
    static ssize_t (*real)(int, const void*, size_t);
    if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))next("write");
    const char* dir = getenv("TOPICC_FAULT_FULL");
    const char* slow = getenv("TOPICC_FAULT_SLOW_WRITE");
    if ((dir != NULL && *dir != '\0') || (slow != NULL && *slow != '\0')) {
        char path[4096];
        pathOf(fd, path, sizeof path);
        size_t n = dir != NULL ? strlen(dir) : 0;
        if (n > 0 && count > 0 && strncmp(path, dir, n) == 0 && path[n] == '/') {
            static long used;
            const char* room = getenv("TOPICC_FAULT_FULL_ROOM");
            long left = (room != NULL ? atol(room) : 0) - used;
            if (left <= 0) {
                errno = ENOSPC;
                return -1;
            }
            if ((long)count > left) count = (size_t)left;
            ssize_t k = real(fd, buf, count);
            if (k > 0) used += k;
            return k;
        }
        const char* slash = strrchr(path, '/');
        if (slow != NULL && *slow != '\0' && strncmp(slash != NULL ? slash + 1 : path, slow, strlen(slow)) == 0) {
            usleep(2000);
        }
    }
    return real(fd, buf, count);
}

static void killIfAsked(const char* to) {
    const char* name = getenv("TOPICC_FAULT_KILL_AT_RENAME");
    if (name == NULL || *name == '\0') return;
    const char* slash = strrchr(to, '/');
    if (strcmp(slash != NULL ? slash + 1 : to, name) == 0) raise(SIGKILL);
}

int link(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (real == NULL) real = (int (*)(const char*, const char*))next("link");
    killIfAsked(to);
    if (isSet("TOPICC_FAULT_NO_LINKS")) {
        errno = EPERM;
        return -1;
    }
    return real(from, to);
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (real == NULL) real = (int (*)(const char*, const char*))next("rename");
    killIfAsked(to);
    return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (real == NULL) real = (int (*)(int, const char*, int, const char*, unsigned))next("renameat2");
    killIfAsked(to);
    if (flags != 0 && isSet("TOPICC_FAULT_NO_LINKS")) {
        errno = EINVAL;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    static int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    if (real == NULL) real = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))next("pthread_create");
    if (isSet("TOPICC_FAULT_NO_THREADS")) return EAGAIN;
    return real(thread, attr, start, arg);
}
