#pragma once
// The statement numbers of the program's own functions: the cancellation
// and fatal error reports name the statement a function had reached
// ("Cancelled at: MAIN (35) in Crea_log_PM10"). Kept in one table so that
// the flow and the line reader say where they are by name.

namespace logger::statement {

// MAIN
inline constexpr int clear_screen = 9;
inline constexpr int banner_title = 11;
inline constexpr int banner_gap = 12;
inline constexpr int banner_log = 13;
inline constexpr int banner_end = 14;
inline constexpr int date_pattern = 17;
inline constexpr int date_century = 18;
inline constexpr int ask_port = 21;
inline constexpr int ask_log_choice = 22;
inline constexpr int prepare_log = 24;
inline constexpr int open_port = 29;
inline constexpr int init_port = 30;
inline constexpr int flush_port = 31;
inline constexpr int window_start = 33;
inline constexpr int read_line = 35;
inline constexpr int add_to_window = 36;
inline constexpr int pause_after_line = 37;
inline constexpr int divide_window = 40;
inline constexpr int make_record = 58;
inline constexpr int show_record = 59;
inline constexpr int append_record = 60;

// LEGGEDASERIALE
inline constexpr int reader_slot = 74;
inline constexpr int reader_line = 75;
inline constexpr int reader_receive = 77;
inline constexpr int reader_byte_came = 78;
inline constexpr int reader_keep_byte = 79;
inline constexpr int reader_line_end = 81;
inline constexpr int reader_value = 85;

}  // namespace logger::statement
