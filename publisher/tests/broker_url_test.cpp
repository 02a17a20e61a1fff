// The broker's URL and the station's name as the command line gives them.

#include "publisher/broker_url.hpp"

#include <gtest/gtest.h>

namespace publisher {
namespace {

TEST(BrokerUrl, AcceptedAddresses) {
  struct Case {
    std::string_view url;
    BrokerAddress expected;
  };
  const Case cases[] = {
      {"mqtt://broker/stazioni", {false, "", "broker", 1883, "stazioni"}},
      {"mqtts://broker.example.org/agenzia/nord",
       {true, "", "broker.example.org", 8883, "agenzia/nord"}},
      {"mqtt://st-12@10.1.2.3:1884/rete", {false, "st-12", "10.1.2.3", 1884, "rete"}},
      {"mqtts://u@[fd00::1]:8884/a", {true, "u", "fd00::1", 8884, "a"}},
      {"mqtt://[::1]/a", {false, "", "::1", 1883, "a"}},
      {"mqtt://h:65535/a.b-c_d", {false, "", "h", 65535, "a.b-c_d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const BrokerUrlResult result = parse_broker_url(c.url);
    ASSERT_TRUE(std::holds_alternative<BrokerAddress>(result)) << std::get<std::string>(result);
    EXPECT_EQ(std::get<BrokerAddress>(result), c.expected);
  }
  EXPECT_EQ(BrokerAddress({false, "", "fd00::1", 1883, "a"}).shown(), "[fd00::1]:1883");
}

TEST(BrokerUrl, RefusedAddressesSayWhy) {
  struct Case {
    std::string_view url;
    std::string_view why;
    std::string_view shown = {};  // when not the URL as given
  };
  const Case cases[] = {
      {"broker/stazioni", "deve iniziare con mqtt:// o mqtts://"},
      {"MQTT://broker/a", "deve iniziare con mqtt:// o mqtts://"},
      {"mqtt://broker", "manca il prefisso dei topic dopo l'host, ad esempio /stazioni"},
      {"mqtt://broker/", "manca il prefisso dei topic dopo l'host, ad esempio /stazioni"},
      {"mqtt://u:segreto@broker/a",
       "la password non va scritta nell'URL: usare --mqtt-password-file", "mqtt://u:***@broker/a"},
      {"http://u:se:gr@eto@broker/a", "deve iniziare con mqtt:// o mqtts://",
       "http://u:***@broker/a"},
      {"mqtt://@broker/a", "nome utente vuoto prima di @"},
      {"mqtt:///a", "manca l'host"},
      {"mqtt://bro ker/a", "host non valido"},
      {"mqtt://broker:0/a", "la porta va da 1 a 65535"},
      {"mqtt://broker:65536/a", "la porta va da 1 a 65535"},
      {"mqtt://broker:/a", "la porta va da 1 a 65535"},
      {"mqtt://broker:12x/a", "la porta va da 1 a 65535"},
      {"mqtt://[fd00::1/a", "indirizzo IPv6 senza ]"},
      {"mqtt://[fd00::g]/a", "indirizzo IPv6 non valido"},
      {"mqtt://broker/a/+/b", "il prefisso ammette solo caratteri stampabili, senza spazi, + e #"},
      {"mqtt://broker/a#", "il prefisso ammette solo caratteri stampabili, senza spazi, + e #"},
      {"mqtt://broker/a b", "il prefisso ammette solo caratteri stampabili, senza spazi, + e #"},
      {"mqtt://broker/a//b", "il prefisso ha un livello vuoto"},
      {"mqtt://broker/a/", "il prefisso non puo' iniziare o finire con /"},
      {"mqtt://broker//a", "il prefisso non puo' iniziare o finire con /"},
      {"mqtt://broker/$SYS", "il prefisso non puo' iniziare con $"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const BrokerUrlResult result = parse_broker_url(c.url);
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    const std::string_view shown = c.shown.empty() ? c.url : c.shown;
    EXPECT_EQ(std::get<std::string>(result), "valore non valido per --mqtt: \"" +
                                                 std::string(shown) + "\" (" + std::string(c.why) +
                                                 ")");
  }
}

TEST(StationName, OneTopicLevelOfPlainCharacters) {
  for (const std::string_view good : {"monte-1", "ST_07.nord", "x"}) {
    EXPECT_EQ(station_name_problem(good), "") << good;
  }
  for (const std::string_view bad : {"", "a/b", "a+", "#", "con spazio", "città"}) {
    EXPECT_NE(station_name_problem(bad), "") << bad;
  }
  EXPECT_EQ(station_name_problem(std::string(64, 'a')), "");
  EXPECT_NE(station_name_problem(std::string(65, 'a')), "");
}

TEST(TopicLength, TheLongestTopicWithTheStationsNameFits) {
  // <prefix>/<station>/reading is the longest: 1 + 1 + 7 bytes besides the two.
  const std::string station(64, 's');
  const std::size_t room = kMaxTopicBytes - station.size() - 9;
  EXPECT_EQ(topic_length_problem(std::string(room, 'p'), station), "");
  EXPECT_EQ(topic_length_problem(std::string(room + 1, 'p'), station),
            "prefisso dei topic troppo lungo: con la stazione \"" + station +
                "\" il topic piu' lungo avrebbe 65536 byte (al massimo 65535)");
  EXPECT_EQ(topic_length_problem(std::string(room + 60, 'p'), "st"), "");
}

}  // namespace
}  // namespace publisher
