// The wait of a read that watches the keys beside the port, against a
// scripted system wait and a scripted source.

#include "serial/read_wait.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace serial {
namespace {

using Ready = ReadinessWait::Ready;

// What becomes ready when: each event is returned by the first wait that
// reaches its moment; a wait that reaches none passes its whole time-out.
class ScriptedWait final : public ReadinessWait {
 public:
  struct Event {
    std::int64_t at_ms;
    Ready ready;
  };
  std::deque<Event> events;
  std::vector<std::int64_t> timeouts;  // of every wait, in order
  std::int64_t now = 0;

  Ready wait(std::intptr_t, std::int64_t timeout_ms) override {
    timeouts.push_back(timeout_ms);
    if (!events.empty() && (timeout_ms < 0 || events.front().at_ms <= now + timeout_ms)) {
      now = std::max(now, events.front().at_ms);
      const Ready ready = events.front().ready;
      events.pop_front();
      return ready;
    }
    if (timeout_ms < 0) ADD_FAILURE() << "a wait without bound and nothing to end it";
    now += std::max<std::int64_t>(timeout_ms, 0);
    return Ready::none;
  }
  std::int64_t now_ms() override { return now; }
};

// The keys: take() answers from a script (true: Esc or an interruption key).
class ScriptedKeys final : public WaitSource {
 public:
  explicit ScriptedKeys(ScriptedWait& clock) : clock_(clock) {}
  std::deque<bool> answers;  // of the takes, in order; false once they run out
  std::optional<std::uint32_t> due;
  std::int64_t stop_from_ms = -1;  // stop_requested() from then on
  std::vector<std::int64_t> taken_at;
  int waits_ended = 0;

  std::intptr_t handle() override { return 7; }
  void waited() override { ++waits_ended; }
  bool stop_requested() override { return stop_from_ms >= 0 && clock_.now >= stop_from_ms; }
  std::optional<std::uint32_t> due_in_ms() override { return due; }
  bool take() override {
    taken_at.push_back(clock_.now);
    due.reset();
    if (answers.empty()) return false;
    const bool stop = answers.front();
    answers.pop_front();
    return stop;
  }

 private:
  ScriptedWait& clock_;
};

class ReadWaitTest : public ::testing::Test {
 protected:
  ScriptedWait system;
  ScriptedKeys keys{system};
};

TEST_F(ReadWaitTest, OneSystemWaitWhenOnlyThePortSpeaksOrNothingDoes) {
  system.events = {{300, Ready::port}};
  EXPECT_EQ(wait_for_port(system, keys, 1000), WaitEnd::port);
  EXPECT_EQ(system.timeouts, (std::vector<std::int64_t>{1000}));

  system.timeouts.clear();
  EXPECT_EQ(wait_for_port(system, keys, 1000), WaitEnd::limit);
  EXPECT_EQ(system.timeouts, (std::vector<std::int64_t>{1000}));
  EXPECT_EQ(system.now, 1300);
  EXPECT_TRUE(keys.taken_at.empty());
  EXPECT_EQ(keys.waits_ended, 2);  // the source hears that it was watched until now
}

TEST_F(ReadWaitTest, KeysAreTakenWhenTheyComeAndEndTheWaitOnlyWhenTheySaySo) {
  struct Case {
    const char* name;
    std::deque<ScriptedWait::Event> events;
    std::deque<bool> answers;
    WaitEnd end;
    std::int64_t ends_at;
    std::vector<std::int64_t> timeouts;
  };
  const Case cases[] = {
      {"Esc on a silent line", {{400, Ready::source}}, {true}, WaitEnd::stopped, 400, {1000}},
      {"another key: the rest of the limit is waited",
       {{400, Ready::source}},
       {false},
       WaitEnd::limit,
       1001,  // a millisecond counted less: never shorter than the limit
       {1000, 601}},
      {"a key, then the line",
       {{100, Ready::source}, {250, Ready::port}},
       {false},
       WaitEnd::port,
       250,
       {1000, 901}},
      {"key and bytes together: the key first",
       {{50, Ready::both}},
       {true},
       WaitEnd::stopped,
       50,
       {1000}},
      {"key and bytes together, the key is not Esc",
       {{50, Ready::both}},
       {false},
       WaitEnd::port,
       50,
       {1000}},
      {"a signal: the keys are looked at",
       {{700, Ready::interrupted}},
       {true},
       WaitEnd::stopped,
       700,
       {1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWait system;
    ScriptedKeys keys(system);
    system.events = c.events;
    keys.answers = c.answers;
    EXPECT_EQ(wait_for_port(system, keys, 1000), c.end);
    EXPECT_EQ(system.now, c.ends_at);
    EXPECT_EQ(system.timeouts, c.timeouts);
  }
}

TEST_F(ReadWaitTest, AHeldEscIsCompletedWhenItIsDue) {
  // Esc came at 100: the decoder holds it for 50 ms in case a sequence follows.
  system.events = {{100, Ready::source}};
  keys.answers = {false, true};
  struct Due final : public WaitSource {
    explicit Due(ScriptedKeys& keys) : keys(keys) {}
    ScriptedKeys& keys;
    std::intptr_t handle() override { return keys.handle(); }
    bool stop_requested() override { return keys.stop_requested(); }
    std::optional<std::uint32_t> due_in_ms() override { return keys.due; }
    bool take() override {
      const bool first = keys.taken_at.empty();
      const bool stop = keys.take();
      if (first) keys.due = 50;
      return stop;
    }
  } source(keys);
  EXPECT_EQ(wait_for_port(system, source, 1000), WaitEnd::stopped);
  EXPECT_EQ(keys.taken_at, (std::vector<std::int64_t>{100, 150}));
  EXPECT_EQ(system.timeouts, (std::vector<std::int64_t>{1000, 50}));
}

TEST_F(ReadWaitTest, AnEndAlreadyAskedForStopsBeforeAnyWait) {
  keys.stop_from_ms = 0;
  system.events = {{0, Ready::port}};
  EXPECT_EQ(wait_for_port(system, keys, 1000), WaitEnd::stopped);
  EXPECT_TRUE(system.timeouts.empty());
  EXPECT_EQ(keys.waits_ended, 1);
}

TEST_F(ReadWaitTest, BoundedTurnsNoticeAnEndThatNothingWokeThemFor) {
  keys.stop_from_ms = 250;  // raised by another thread, which cannot wake the wait
  EXPECT_EQ(wait_for_port(system, keys, 1000, 100), WaitEnd::stopped);
  EXPECT_EQ(system.timeouts, (std::vector<std::int64_t>{100, 100, 100}));

  ScriptedWait quiet;
  ScriptedKeys none(quiet);
  EXPECT_EQ(wait_for_port(quiet, none, 250, 100), WaitEnd::limit);
  EXPECT_EQ(quiet.timeouts, (std::vector<std::int64_t>{100, 100, 51}));
  EXPECT_TRUE(none.taken_at.empty());
}

}  // namespace
}  // namespace serial
