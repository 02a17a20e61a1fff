// A log line as the reading message, and the lines that are not records.

#include "publisher/reading_message.hpp"

#include <gtest/gtest.h>

namespace publisher {
namespace {

// Log lines go through parse_log_record, and each record it accepts goes on to reading_json with
// an offset, station and sequence number that the line itself does not hold. The JSON is compared
// as exact text, so field order and every digit of the value count.
TEST(ReadingMessage, RecordsBecomeJsonWithTheirOffsetAndIdentity) {
  struct Case {
    std::string_view line;
    std::int32_t offset;
    std::string_view json;
  };
  // Twenty-three asterisks are the one run accepted here as a value: it becomes null, with the
  // asterisks kept in "text". Both strings are named because the cases hold only views of them.
  const std::string stars(23, '*');
  const std::string stars_line = "2021-03-28 01:59:59 , " + stars;
  const std::string stars_json =
      "{\"time\":\"2021-03-28T01:59:59+01:00\",\"value\":null,\"text\":\"" + stars +
      "\",\"station\":\"monte-1\",\"seq\":7}";
  // Offsets are seconds east of UTC, written to the nearest minute: -12600 gives -03:30, and 3599
  // gives +01:00, not +00:59.
  const Case cases[] = {
      {"2020-02-12 14:26:06 , 42.00", 3600,
       R"({"time":"2020-02-12T14:26:06+01:00","value":42.00,"station":"monte-1","seq":7})"},
      {"2020-07-01 00:00:00 , -0.50", 7200,
       R"({"time":"2020-07-01T00:00:00+02:00","value":-0.50,"station":"monte-1","seq":7})"},
      {"1999-12-31 23:59:59 , 12345678901234567890.00", 0,
       R"({"time":"1999-12-31T23:59:59+00:00","value":12345678901234567890.00,"station":"monte-1","seq":7})"},
      {"2020-02-12 14:26:06 , 1.25", -(3 * 3600 + 1800),
       R"({"time":"2020-02-12T14:26:06-03:30","value":1.25,"station":"monte-1","seq":7})"},
      // A difference of two clock readings a moment apart: to the minute.
      {"2026-10-25 02:10:02 , 3.00", 3599,
       R"({"time":"2026-10-25T02:10:02+01:00","value":3.00,"station":"monte-1","seq":7})"},
      {stars_line, 3600, stars_json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<LogRecord> record = parse_log_record(c.line);
    // Ends the test on a refused line, since the next step dereferences the optional.
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(reading_json(*record, c.offset, RecordIdentity{"monte-1", 7}), c.json);
  }
}

TEST(ReadingMessage, LinesThatAreNotRecords) {
  // Nearly every line breaks a single rule: the exact " , " separator, two decimals, nothing after
  // them, a date that exists (2021 has no 29 February), seconds up to 59.
  for (const std::string_view line : {
           "",
           "2020-02-12 14:26:06 , ",
           "2020-02-12 14:26:06 ,42.00",
           "2020-02-12T14:26:06 , 42.00",
           "2020-13-12 14:26:06 , 42.00",
           "2020-02-12 24:26:06 , 42.00",
           "2020-02-12 14:26:06 , 42",
           "2020-02-12 14:26:06 , 42.0",
           "2020-02-12 14:26:06 , 4x.00",
           "2020-02-12 14:26:06 , 42.00 ",
           "2020-02-12 14:26:06 , \"},{\"x\":1",
           "garbage that is long enough to be looked at",
           // Lines the program never writes: passed over, not sent.
           "2020-02-31 14:26:06 , 42.00",
           "2021-02-29 14:26:06 , 42.00",
           "2020-02-12 23:59:60 , 42.00",
           "2020-02-12 14:26:06 , ******",
           "2020-02-12 14:26:06 , ************************",
       }) {
    EXPECT_FALSE(parse_log_record(line).has_value()) << line;
  }
}

}  // namespace
}  // namespace publisher
