// The station's state in the window's title.

#include "display/station_title.hpp"

#include <gtest/gtest.h>

namespace logger {
namespace {

// Fills one snapshot step by step and checks the whole title after each step, so every expectation
// rests on the fields set before it. The title grows from empty to port and count, then the last
// record's time, then a warning whose causes are joined by commas, with the publisher's text last.
TEST(StationTitle, SaysThePortTheRecordsTheLastTimeAndWhatIsWrong) {
  station::Snapshot s;
  EXPECT_EQ(station_title(s), "");  // before the port is answered: the title is left alone
  s.port = "COM33";
  s.port_up = true;
  EXPECT_EQ(station_title(s), "Crea_log_PM10 COM33: 0 dati");
  s.records_total = 1234;
  s.last_record_local = values::CivilTime{2026, 12, 20, 9, 5, 7, 0};
  EXPECT_EQ(station_title(s), "Crea_log_PM10 COM33: 1234 dati, ultimo alle 09:05:07");
  // One kept record reads "1 dato"; the 12 set further down read "12 dati".
  s.kept_records = 1;
  EXPECT_EQ(station_title(s),
            "Crea_log_PM10 COM33: 1234 dati, ultimo alle 09:05:07 - ATTENZIONE: 1 dato in memoria");
  s.port_up = false;
  s.kept_records = 12;
  s.publisher = station::PublisherState{
      true, false, 3, "MQTT non connesso: rifiutato", "disconnected", "rifiutato", 0};
  EXPECT_EQ(station_title(s),
            "Crea_log_PM10 COM33: 1234 dati, ultimo alle 09:05:07 - ATTENZIONE: porta non "
            "disponibile, 12 dati in memoria - MQTT non connesso: rifiutato");
}

}  // namespace
}  // namespace logger
