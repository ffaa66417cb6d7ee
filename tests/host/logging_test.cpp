/*
 * Checks how format strings become text and where finished lines go. A FunctionTrace frames its
 * scope with Enter and Leave and passes its lines to an EventLogger, which writes them to the
 * trace and, from failures upward, to the event log as well. The tests listen through a TraceLog
 * or a watch callback, which must be in place before the lines are logged. Registration with both
 * logs happens as the logger is built, so a simulated refusal has to come first.
 */
#include <gtest/gtest.h>

#include "host/logging/event_logger.h"
#include "tests/host/host_fixture.h"
#include "tests/support/memory.h"

namespace qel::test {
namespace {

TEST(FormatString, ReadsAsOnWindows) {
  // E_FAIL is 0x80004005, which as a signed 32-bit number is -2147467259.
  EXPECT_EQ(FormatString(L"%d %d %u %d", INT32_MIN, 0, -1, E_FAIL),
            L"-2147483648 0 4294967295 -2147467259");
  // Precision sets the least number of digits and width pads with spaces: %8.4X turns 0xAB into
  // 00AB and then puts four spaces before it.
  EXPECT_EQ(FormatString(L"%x %08x %.8x %2.2x %8.4X", 255, 255, 255, 5, 0xAB),
            L"ff 000000ff 000000ff 05     00AB");
  // A long has 32 bits on Windows, so the upper half of the 64-bit argument is dropped.
  EXPECT_EQ(FormatString(L"0x%08lX", uint64_t{0x7F0000ABCDEF}), L"0x00ABCDEF");
  EXPECT_EQ(FormatString(L"|%5d|%05d|%-4s|%3s|", -42, -42, L"ab", "long"),
            L"|  -42|-0042|ab  |long|");
  EXPECT_EQ(FormatString(L"%f 100%%", 44100.5f), L"44100.500000 100%");
  // Text put in for %s is not read as a format again, a null string prints as (null), and a lone %
  // at the end vanishes.
  EXPECT_EQ(FormatString(L"%s %s %s%", L"%d", static_cast<const wchar_t*>(nullptr)), L"%d (null) ");
  EXPECT_EQ(WideToNarrow(NarrowToWide("caf\xC3\xA9")), "caf\xC3\xA9");
}

using Logging = LeakCheckedTest;

TEST_F(Logging, OnlyFailuresAlsoReachTheEventLog) {
  const EventLogger logger;
  TraceLog log;
  {
    // The inner scope makes the destructor write Leave before the logger's own line below.
    const FunctionTrace trace(logger, kKeywordApo, L"A::B");
    trace.Log(TraceLevel::kWarning, L"odd");
    trace.Log(TraceLevel::kFailure, L"error %d", 5);
    trace.LogToEtwOnly(TraceLevel::kFailure, L"again");
  }
  logger.Log(TraceLevel::kCritical, kKeywordApi, L"C", L"worse");
  EXPECT_EQ(log.lines, (Lines{"A::B: Enter", "A::B: odd", "A::B: error 5", "A::B: again",
                              "A::B: Leave", "C: worse"}));
  EXPECT_EQ(log.event_log, (Lines{"[SFX_GAME]: A::B: error 5", "[API]: C: worse"}));
}

TEST_F(Logging, LinesCarryProviderLevelKeywordAndSource) {
  const EventLogger logger;
  std::vector<int> levels;
  // The returned handle keeps the callback in place, so it has to be held while lines are logged.
  const auto trace = stand_in::watch_trace([&](const stand_in::TraceLine& line) {
    EXPECT_EQ(line.provider, make_guid("7A4C2E91-5D36-4B8F-A0E2-9C17F4B6D350"));
    EXPECT_EQ(line.keyword, 0xFF00u);
    levels.push_back(line.level);
  });
  std::wstring source;
  WORD type = 0;
  const auto events = stand_in::watch_event_log([&](const auto& entry) {
    source = entry.source;
    type = entry.type;
  });
  {
    const FunctionTrace scope(logger, kKeywordApi, L"F");
    scope.Info(L"value");
    scope.Log(TraceLevel::kFailure, L"failure");
  }
  // Enter and Leave have level 5, Info 4 and the failure 2.
  EXPECT_EQ(levels, (std::vector{5, 4, 2, 5}));
  EXPECT_EQ(source, L"Corvane QEL3");
  // A failure is entered as information: the text says what failed, not the entry's type.
  EXPECT_EQ(type, EVENTLOG_INFORMATION_TYPE);
}

TEST_F(Logging, LinesAroundTheStackBuffersSizeArriveWhole) {
  const EventLogger logger;
  // With "F: " in front, 508 characters make 511, and 512 with the terminator.
  const std::wstring longest_on_stack(508, L'x');
  // Counted after the string is built, so that its own allocation is left out. No TraceLog listens
  // here, since collecting lines would allocate too.
  const size_t allocations = allocation_count();
  logger.Log(TraceLevel::kInformation, kKeywordApo, L"F", L"%s", longest_on_stack);
  EXPECT_EQ(allocation_count(), allocations);

  for (const size_t length : {507, 508, 509, 510, 5000}) {
    TraceLog log;
    logger.Log(TraceLevel::kInformation, kKeywordApo, L"F", L"%s", std::wstring(length, L'x'));
    EXPECT_EQ(log.lines, Lines{"F: " + std::string(length, 'x')});
  }
}

TEST_F(Logging, ARefusedRegistrationSilencesWhatDependsOnIt) {
  // The event log stays empty in both cases: without the trace registration neither line appears,
  // while without the event source the trace line still does.
  for (const auto& [call, lines] :
       {std::pair{Call::kEventRegister, 0u}, {Call::kRegisterEventSource, 1u}}) {
    const Failure failure(call);
    const EventLogger logger;
    TraceLog log;
    logger.Log(TraceLevel::kFailure, kKeywordApo, L"F", L"failure");
    EXPECT_EQ(log.lines.size(), lines);
    EXPECT_TRUE(log.event_log.empty());
  }
}

}  // namespace
}  // namespace qel::test
