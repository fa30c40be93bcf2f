// Allocation-failure injection for the libraries' export tests: the program
// replaces operator new (fail_alloc.cpp), and RunUnderFailures makes the n-th
// allocation of a call throw std::bad_alloc for n = 0, 1, 2 ... until the call
// runs through. Every call must answer (no exception leaves it), with the
// status it gives without failures or with one its predicate allows, and the
// call must work as before afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace yx::test {

// Allocations of this thread before the failing one; -1: none fails.
void FailAllocationAfter(long n);
// Whether the failure set last was reached (and cleared by it).
bool AllocationFailed();
// A memory cap for this thread: allocations above bytes fail (0: none); and
// the largest size asked for since it was set, failed or not.
void CapAllocations(std::size_t bytes);
std::size_t LargestAllocationAsked();

// No allocation fails while one lives (a call's own clean-up in a test).
class NoFailures {
public:
    NoFailures();
    ~NoFailures();
    NoFailures(const NoFailures &) = delete;
    NoFailures &operator=(const NoFailures &) = delete;

private:
    long left_;
};

struct AllocFamily {
    std::string name;
    std::function<long()> call;
    // statuses a call may give when an allocation failed; empty: -1 only
    std::function<bool(long)> allowed;
    // runs before every call (a fresh state for a call that changes it)
    std::function<void()> reset;

    template <class F>
    AllocFamily(std::string n, F c, std::function<bool(long)> a = {}, std::function<void()> r = {})
        : name(std::move(n)), call([c] { return static_cast<long>(c()); }), allowed(std::move(a)),
          reset(std::move(r)) {}
};

// Each family in turn; failing allocations are tried one by one for the first
// 200, then at steps of an eighth, so that calls making many stay quick.
void RunUnderFailures(const std::vector<AllocFamily> &families);

} // namespace yx::test
