#pragma once
// One console input event as the portable code sees it, whichever platform
// it came from: a key press with its key code, a mouse event, a change of
// focus, or nothing (a key release, a lone Shift, a menu event: the event
// was taken but gives no result).

namespace console {

struct MouseState {
  int row = 0;
  int column = 0;
  bool left_button = false;  // held down in this event
  bool moved = false;        // a movement, not a press or release
  bool operator==(const MouseState&) const = default;
};

struct InputEvent {
  enum class Kind { nothing, key, mouse, focus };
  Kind kind = Kind::nothing;
  int key = 0;       // when kind == key
  MouseState mouse;  // when kind == mouse

  static InputEvent of_nothing() { return {}; }
  static InputEvent of_key(int code) { return {Kind::key, code, {}}; }
  static InputEvent of_mouse(MouseState m) { return {Kind::mouse, 0, m}; }
  static InputEvent of_focus() { return {Kind::focus, 0, {}}; }
  bool is_key() const { return kind == Kind::key; }
  bool is_mouse_move() const { return kind == Kind::mouse && mouse.moved; }
  bool operator==(const InputEvent&) const = default;
};

}  // namespace console
