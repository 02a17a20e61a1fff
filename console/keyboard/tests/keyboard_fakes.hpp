#pragma once
// Fakes for the keyboard's tests: a scripted console input device and a
// clock whose sleeps only advance its count.

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>

#include "console/keyboard/input_device.hpp"
#include "console/keyboard/keys_event.hpp"
#include "values/clock.hpp"

namespace console {

class FakeInputDevice : public InputDevice {
 public:
  std::optional<InputEvent> next_event() override {
    ++reads;
    if (on_read) on_read();
    if (events.empty()) return std::nullopt;
    InputEvent e = events.front();
    events.pop_front();
    return e;
  }
  void keys(std::initializer_list<int> codes) {
    for (int c : codes) events.push_back(InputEvent::of_key(c));
  }
  void text(std::string_view t) {
    for (char c : t) events.push_back(InputEvent::of_key(static_cast<unsigned char>(c)));
  }

  std::deque<InputEvent> events;
  int reads = 0;
  std::function<void()> on_read;  // runs at every read, before the event is taken
};

class FakeClock : public values::Clock {
 public:
  values::CivilTime local_now() override { return {}; }
  std::uint32_t milliseconds() override { return now; }
  void sleep_ms(std::uint32_t ms) override {
    now += ms;
    ++sleeps;
    if (on_sleep) on_sleep();
  }

  std::uint32_t now = 0;
  int sleeps = 0;
  std::function<void()> on_sleep;
};

}  // namespace console
