/* Counts a process's calls of the C library functions that cost a record
   time without a system call to show for it: the clocks (clock_gettime is
   answered in user space, so strace never sees it), the local time, the
   allocator and the per-character locale functions. Loaded with LD_PRELOAD;
   the counters live in the file named by CREA_CALL_COUNTS (created by the
   harness, at least a page long), shared, so that the harness reads them
   while the process runs: bench/per_record.py takes them at the first
   record and at the last. The order of the counters is COUNTERS below. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { CLOCK_GETTIME, LOCALTIME, MALLOC, FREE, TOLOWER, TOUPPER, COUNTERS };

static uint64_t idle_counts[COUNTERS];
static uint64_t* counts = idle_counts;

static void count(int which) { __atomic_fetch_add(&counts[which], 1, __ATOMIC_RELAXED); }

__attribute__((constructor)) static void map_counts(void) {
  const char* path = getenv("CREA_CALL_COUNTS");
  if (!path) return;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  void* shared = mmap(NULL, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (shared != MAP_FAILED) counts = shared;
}

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void __libc_free(void*);

void* malloc(size_t size) {
  count(MALLOC);
  return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
  count(MALLOC);
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
  count(MALLOC);
  return __libc_realloc(p, size);
}

void free(void* p) {
  if (p) count(FREE);
  __libc_free(p);
}

int clock_gettime(clockid_t id, struct timespec* ts) {
  static int (*real)(clockid_t, struct timespec*);
  if (!real) real = (int (*)(clockid_t, struct timespec*))dlsym(RTLD_NEXT, "clock_gettime");
  count(CLOCK_GETTIME);
  return real(id, ts);
}

struct tm* localtime_r(const time_t* t, struct tm* out) {
  static struct tm* (*real)(const time_t*, struct tm*);
  if (!real) real = (struct tm * (*)(const time_t*, struct tm*)) dlsym(RTLD_NEXT, "localtime_r");
  count(LOCALTIME);
  return real(t, out);
}

int tolower(int c) {
  count(TOLOWER);
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int toupper(int c) {
  count(TOUPPER);
  return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}
