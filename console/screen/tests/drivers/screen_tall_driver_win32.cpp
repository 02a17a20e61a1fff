// Makes the console's buffer taller than its window, then sets up the
// console and writes line outputs, so that a test can watch a scroll of the
// whole buffer. Prints on standard error the buffer and window heights it
// got ("buffer B window W").
//
//   screen_tall_driver ROWS N    (a buffer of ROWS rows, N line outputs)

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/screen/console.hpp"
#include "console/screen/terminal.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int rows = std::atoi(argv[1]);
  const int lines = std::atoi(argv[2]);
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  SetConsoleScreenBufferSize(out, COORD{info.dwSize.X, static_cast<SHORT>(rows)});
  GetConsoleScreenBufferInfo(out, &info);
  CloseHandle(out);
  char text[64];
  const int n = std::snprintf(text, sizeof text, "buffer %d window %d\n", info.dwSize.Y,
                              info.srWindow.Bottom - info.srWindow.Top + 1);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(n), &written, nullptr);

  const std::unique_ptr<console::Terminal> terminal = console::open_terminal();
  if (!terminal) return 1;
  console::Console& console = terminal->console();
  console.clear_screen();
  console.set_cursor(0, 0);
  for (int i = 1; i <= lines; ++i) console.line_output("line " + std::to_string(i));
  terminal->restore();
  return 0;
}
