#pragma once
// What the questions, the error box and the fatal error stop work on: the
// console, its keyboard, the call levels the reports are read from and the
// end request. Built by main; handed down by reference.

#include "console/keyboard/keyboard.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"

namespace console {

struct Dialogue {
  Console& console;
  Keyboard& keyboard;
  CallLevels& levels;
  EndRequest& end;
};

}  // namespace console
