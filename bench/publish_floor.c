/* The least a published record can cost, without the program: what one
 * record at a station's rate asks of a publisher on a thread of its own
 * beside the acquisition, measured with nothing else around it.
 *
 * One process (pinned to one CPU, as the program is in bench/mqtt_rate.py)
 * with two threads, and a receiver in a process of its own on another CPU
 * that answers every 95-byte message with 4 bytes (the size of a reading
 * and of its acknowledgement). Each period the first thread wakes from a
 * timer, as the acquisition does for a line, and appends a record to a
 * file, as the logger does; then, by mode:
 *
 *   wake+send  it wakes the second thread (an eventfd), which reads the
 *              previous answer, sends the message and waits again: the
 *              publisher's least turn
 *   wake+calls the same with the program's own calls around the send: the
 *              answer read in three reads, the log's name looked up and
 *              its head and new bytes read, a byte into a socketpair
 *              nothing reads: what those calls add, without the
 *              program's code
 *   wake       the same wake-up, no send: the wake-up's own part
 *   send       the first thread sends and reads the answer itself: the
 *              loopback send without a wake-up
 *   none       the timer and the append alone: the plain record's calls
 *              but the port's and the screen's
 *
 * and prints the CPU time per period of each thread (CLOCK_THREAD_CPUTIME_ID,
 * the schedstat figure the bench reads), in microseconds.
 *
 *   cc -O2 -pthread -o publish_floor bench/publish_floor.c
 *   ./publish_floor MODE PERIOD_MS COUNT CPU RECEIVER_CPU
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMessage = 95, kAnswer = 4 };

static int wake_fd, link_fd, count, log_fd = -1, pair[2];
static const char* log_name = "publish_floor.log";
static const char* mode;
static double publisher_us;

static void pin(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) perror("sched_setaffinity");
}

static double thread_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void receiver(int listener) {
  int fd = accept(listener, NULL, NULL);
  char buf[4096], answer[kAnswer] = {0x40, 2, 0, 1};
  size_t pending = 0;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) _exit(0);
    for (pending += (size_t)n; pending >= kMessage; pending -= kMessage) {
      if (write(fd, answer, sizeof answer) != sizeof answer) _exit(1);
    }
  }
}

static void send_one(const char* message) {
  char answer[64];
  /* The answer to the one before, left in the socket until now. */
  (void)!read(link_fd, answer, sizeof answer);
  if (write(link_fd, message, kMessage) != kMessage) perror("write");
}

/* The program's calls of a turn at a record a second, in its order. */
static void calls_one(const char* message) {
  char bytes[128];
  (void)!read(link_fd, bytes, 1);
  (void)!read(link_fd, bytes, 1);
  (void)!read(link_fd, bytes, 2);
  struct stat facts;
  if (stat(log_name, &facts) == 0 && facts.st_size >= 93) {
    (void)!pread(log_fd, bytes, 64, 0);
    (void)!pread(log_fd, bytes, 93, facts.st_size - 93);
  }
  (void)!write(pair[1], "", 1);
  if (write(link_fd, message, kMessage) != kMessage) perror("write");
}

static void* publisher(void* unused) {
  (void)unused;
  char message[kMessage];
  memset(message, 'x', sizeof message);
  const int sends = strcmp(mode, "wake+send") == 0;
  const int calls = strcmp(mode, "wake+calls") == 0;
  const double start = thread_us();
  for (int i = 0; i < count; ++i) {
    struct pollfd p = {wake_fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    uint64_t value;
    (void)!read(wake_fd, &value, sizeof value);
    if (sends) send_one(message);
    if (calls) calls_one(message);
  }
  publisher_us = (thread_us() - start) / count;
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr,
            "usage: %s wake+send|wake+calls|wake|send|none PERIOD_MS COUNT CPU RECEIVER_CPU\n",
            argv[0]);
    return 2;
  }
  mode = argv[1];
  const long period_ms = atol(argv[2]);
  count = atoi(argv[3]);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in at = {.sin_family = AF_INET, .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
  socklen_t size = sizeof at;
  if (bind(listener, (struct sockaddr*)&at, sizeof at) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, (struct sockaddr*)&at, &size) != 0) {
    perror("listen");
    return 1;
  }
  const pid_t child = fork();
  if (child == 0) {
    pin(atoi(argv[5]));
    receiver(listener);
  }
  pin(atoi(argv[4]));
  link_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int on = 1;
  setsockopt(link_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (connect(link_fd, (struct sockaddr*)&at, sizeof at) != 0 && errno != EINPROGRESS) {
    perror("connect");
    return 1;
  }
  struct pollfd p = {link_fd, POLLOUT, 0};
  poll(&p, 1, 5000);
  wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair);
  unlink(log_name);
  log_fd = open(log_name, O_RDONLY | O_CREAT | O_NOATIME, 0644);
  pthread_t thread;
  const int threaded = strncmp(mode, "wake", 4) == 0;
  if (threaded) pthread_create(&thread, NULL, publisher, NULL);
  char message[kMessage];
  memset(message, 'x', sizeof message);
  struct timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  const double start = thread_us();
  for (int i = 0; i < count; ++i) {
    due.tv_nsec += period_ms * 1000000L;
    due.tv_sec += due.tv_nsec / 1000000000L;
    due.tv_nsec %= 1000000000L;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, NULL);
    /* The acquisition's append of the record: open, fstat, write, close. */
    const int fd = open(log_name, O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat facts;
    fstat(fd, &facts);
    (void)!write(fd, "2026-12-21 10:10:47 , 34.00\r\n", 29);
    close(fd);
    if (threaded) {
      const uint64_t one = 1;
      (void)!write(wake_fd, &one, sizeof one);
    } else if (strcmp(mode, "send") == 0) {
      send_one(message);
    }
  }
  const double first_us = (thread_us() - start) / count;
  if (threaded) pthread_join(thread, NULL);
  printf(
      "%s every %ld ms, %d periods: first thread %.1f us, publisher thread %.1f us, "
      "together %.1f us per period\n",
      mode, period_ms, count, first_us, publisher_us, first_us + publisher_us);
  close(link_fd);
  unlink(log_name);
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  return 0;
}
