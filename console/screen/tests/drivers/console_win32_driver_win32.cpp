// Drives the Windows console back end through what an operator does to a
// console window, for end-to-end tests under Wine:
//
//   console_win32_driver resize FILE
//     sets up, shows a line, changes the buffer's size as a resize of the
//     window does (10 columns fewer, 5 rows more), shows a line, restores;
//     FILE gets "running MODE" (the input mode while running, hex),
//     "screen COLS ROWS" (the screen after the next showing), "end COLS ROWS"
//     (the buffer after the restore) and "restored MODE".
//   console_win32_driver hold|quiet
//     sets up, writes a report on the error stream, restores, then holds the
//     window (hold) or not (quiet) before it ends with exit status 1.
//   console_win32_driver text FILE
//     sets up, restores, then writes a line naming C:\Users\Nicolò in the
//     ANSI code page, as the rescue line does, on the error stream
//     (write_error_text); FILE gets "codepages ACP CONSOLE" (the ANSI code
//     page and the console's output code page).

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/screen/console.hpp"
#include "console/screen/console_hold.hpp"
#include "console/screen/error_text.hpp"
#include "console/screen/terminal.hpp"

namespace {

HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

DWORD input_mode() {
  const HANDLE in = open_console(L"CONIN$");
  DWORD mode = 0;
  GetConsoleMode(in, &mode);
  CloseHandle(in);
  return mode;
}

COORD buffer_size() {
  const HANDLE out = open_console(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  CloseHandle(out);
  return info.dwSize;
}

int resize(console::Terminal& terminal, const char* file) {
  console::Console& console = terminal.console();
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) return 2;
  std::fprintf(out, "running %lx\n", static_cast<unsigned long>(input_mode()));
  console.line_output("before");
  const HANDLE buffer = open_console(L"CONOUT$");
  const COORD size = buffer_size();
  SetConsoleScreenBufferSize(
      buffer, COORD{static_cast<SHORT>(size.X - 10), static_cast<SHORT>(size.Y + 5)});
  CloseHandle(buffer);
  console.line_output("after");
  std::fprintf(out, "screen %d %d\n", console.screen().cols(), console.screen().rows());
  terminal.restore();
  const COORD end = buffer_size();
  std::fprintf(out, "end %d %d\n", end.X, end.Y);
  std::fprintf(out, "restored %lx\n", static_cast<unsigned long>(input_mode()));
  std::fclose(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  const std::unique_ptr<console::Terminal> terminal = console::open_terminal();
  if (!terminal) return 1;
  if (mode == "resize" && argc == 3) return resize(*terminal, argv[2]);
  if (mode == "text" && argc == 3) {
    terminal->restore();
    const std::wstring line = L"Dati salvati in C:\\Users\\Nicol\u00f2\\salvati.log\n";
    std::string utf8(line.size() * 4, '\0');  // the program's one encoding
    utf8.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(),
                            static_cast<int>(utf8.size()), nullptr, nullptr)));
    console::write_error_text(utf8);
    std::FILE* facts = std::fopen(argv[2], "w");
    if (facts == nullptr) return 2;
    std::fprintf(facts, "codepages %u %u\n", GetACP(), GetConsoleOutputCP());
    std::fclose(facts);
    return 0;
  }
  if (mode != "hold" && mode != "quiet") return 2;
  terminal->console().error_output("\r\nError BASE/1003  Variable does not exist: ABC\r\n");
  terminal->restore();
  console::hold_console_before_exit(mode == "hold");
  return 1;
}
