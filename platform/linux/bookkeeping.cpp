/*
 * Keeps one failure plan for each Call and one counter for each Resource, in static arrays indexed
 * by the enumerator. A Failure opens a window of call numbers when it is made and closes it when
 * it is destroyed. Each call to `fails` takes the next number and tells whether that lies in the
 * window.
 */
#include "platform/linux/bookkeeping.h"

namespace qel::stand_in {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The calls numbered from `first` to before `end` fail.
struct FailurePlan {
  std::atomic<int64_t> calls, first, end;
};

FailurePlan& plan_of(Call call) {
  static std::array<FailurePlan, static_cast<size_t>(Call::kCount)> plans;
  return plans[static_cast<size_t>(call)];
}

std::atomic<int>& count_of(Resource resource) {
  static std::array<std::atomic<int>, static_cast<size_t>(Resource::kCount)> counts;
  return counts[static_cast<size_t>(resource)];
}

}  // namespace

Failure::Failure(Call call, int64_t skipped, int64_t failed) : call_(call) {
  FailurePlan& plan = plan_of(call);
  // Numbers start at 0 and run on between plans. After 10 calls, skipping 2 and failing 3 sets
  // `first` to 12 and `end` to 15, so numbers 12, 13 and 14 fail.
  plan.first = plan.calls + skipped;
  plan.end = plan.first + failed;
}

Failure::~Failure() { plan_of(call_).end = 0; }

bool Failure::happened() const { return plan_of(call_).calls > plan_of(call_).first; }

bool fails(Call call) {
  FailurePlan& plan = plan_of(call);
  const int64_t number = plan.calls.fetch_add(1, kRelaxed);
  return number >= plan.first.load(kRelaxed) && number < plan.end.load(kRelaxed);
}

bool fails(Call call, DWORD error) {
  if (!fails(call)) return false;
  SetLastError(error);
  return true;
}

void count_taken(Resource resource) { count_of(resource).fetch_add(1, kRelaxed); }

void count_returned(Resource resource) { count_of(resource).fetch_sub(1, kRelaxed); }

int in_use(Resource resource) { return count_of(resource).load(kRelaxed); }

Usage usage() {
  Usage counts;
  for (size_t i = 0; i < counts.size(); ++i) counts[i] = in_use(static_cast<Resource>(i));
  return counts;
}

}  // namespace qel::stand_in
