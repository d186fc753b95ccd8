#pragma once

class EDatabaseError;

// A write refused because another transaction changed, deleted or stored the
// same row after this one began. The save and the delete then look at the row
// again in a new transaction, a bounded number of times.
namespace ConcurrentChange {

constexpr int kAttempts = 5;

bool isConcurrentChange(const EDatabaseError& error);

} // namespace ConcurrentChange
