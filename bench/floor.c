/* A yardstick, not a product: the least a logger does per record under the
   rules our program follows. It waits for the line on the port (a read with
   a time limit), yields 20 ms, writes the shown line to the terminal, and
   opens, seeks, writes and closes the log. bench/run --floor runs it beside
   the others, so that its CPU per record can be set against tio's in the
   same run. No checks, no keyboard, no screen model. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static void put(int fd, const char* text, size_t size) {
  if (write(fd, text, size) < 0) exit(1);
}

int main(void) {
  int tty = open("/dev/tty", O_RDWR);
  int port = open(getenv("COM1"), O_RDWR | O_NOCTTY);
  struct termios t;
  tcgetattr(port, &t);
  cfmakeraw(&t);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 10;
  tcsetattr(port, TCSANOW, &t);
  put(tty, "Inserire il numero della porta seriale: ", 40);
  put(tty, "Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: ", 66);
  close(open("air-voltage.log", O_WRONLY | O_CREAT | O_TRUNC, 0644));
  tcflush(port, TCIFLUSH);
  char buf[256];
  size_t have = 0;
  for (;;) {
    char* lf = memchr(buf, '\n', have);
    if (!lf) { /* no whole line buffered: wait for more */
      if (have == sizeof buf) have = 0;
      ssize_t n = read(port, buf + have, sizeof buf - have);
      if (n > 0) have += (size_t)n;
      continue;
    }
    long v = strtol(buf, NULL, 10);
    size_t used = lf - buf + 1;
    memmove(buf, lf + 1, have - used);
    have -= used;
    struct timespec ts = {0, 20000000};
    nanosleep(&ts, NULL);
    time_t now = time(NULL);
    struct tm tm;
    localtime_r(&now, &tm);
    char rec[128];
    int len = snprintf(rec, sizeof rec, "%04d-%02d-%02d %02d:%02d:%02d , %ld.00", tm.tm_year + 1900,
                       tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, v);
    char shown[200];
    int sl = snprintf(shown, sizeof shown, "\r\n%s        ..... <ESC> Per uscire", rec);
    put(tty, shown, (size_t)sl);
    int log = open("air-voltage.log", O_WRONLY);
    lseek(log, 0, SEEK_END);
    rec[len++] = '\r';
    rec[len++] = '\n';
    put(log, rec, (size_t)len);
    close(log);
  }
}
