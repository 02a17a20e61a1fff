// The discovery message of a station's sensor, and the units refused.

#include "publisher/discovery_message.hpp"

#include <gtest/gtest.h>

namespace publisher {
namespace {

TEST(DiscoveryMessage, OneSensorPerStationWithTheProgramsTopicsAndPayloads) {
  const DiscoveryFacts facts{"agenzia", "monte-1", "2.1.0", "V"};
  EXPECT_EQ(discovery_topic(facts), "homeassistant/sensor/crea-log-pm10_agenzia_monte-1/config");
  EXPECT_EQ(
      discovery_json(facts),
      R"({"name":"monte-1","state_topic":"agenzia/monte-1/reading",)"
      R"("value_template":"{{ value_json.value }}","unique_id":"crea-log-pm10_agenzia_monte-1",)"
      R"("device":{"identifiers":["crea-log-pm10_agenzia_monte-1"],"name":"monte-1",)"
      R"("model":"Crea_log_PM10","sw_version":"2.1.0"},)"
      R"("availability_topic":"agenzia/monte-1/status","payload_available":"online",)"
      R"("payload_not_available":"offline","state_class":"measurement","unit_of_measurement":"V"})");
  // No unit by default; a prefix of several levels and other characters.
  const DiscoveryFacts plain{"rete/nord\"x", "st.07", "2.1.0", ""};
  EXPECT_EQ(discovery_id(plain), "crea-log-pm10_rete_nord_x_st_07");
  const std::string json = discovery_json(plain);
  EXPECT_EQ(json.find("unit_of_measurement"), std::string::npos);
  EXPECT_NE(json.find(R"("state_topic":"rete/nord\"x/st.07/reading")"), std::string::npos);
}

TEST(DiscoveryMessage, UnitsTheOperatorMayGive) {
  EXPECT_EQ(unit_problem("V"), "");
  EXPECT_EQ(unit_problem("µg/m³"), "");
  EXPECT_EQ(unit_problem(std::string(32, 'x')), "");
  EXPECT_NE(unit_problem(std::string(33, 'x')), "");
  for (const std::string_view bad :
       {std::string_view("m\tV"), std::string_view("V\n"), std::string_view("\x7f"),
        std::string_view("a\0b", 3),
        // Not UTF-8: a Latin-1 micro sign, a cut
        // sequence, an overlong '/', a surrogate.
        std::string_view("\xb5g"), std::string_view("\xc2"), std::string_view("\xc0\xaf"),
        std::string_view("\xed\xa0\x80")}) {
    EXPECT_NE(unit_problem(bad), "") << bad;
  }
}

}  // namespace
}  // namespace publisher
