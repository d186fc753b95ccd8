#pragma once

class EDatabaseError;

// A write refused because another transaction changed, deleted or stored the
// same row after this one began. The save and the delete then look at the row
// again in a new transaction, a bounded number of times.
namespace ConcurrentChange {

// Under many windows saving one vehicle a write can lose the race a few
// times in a row; the user is asked again only when the row did change.
constexpr int kAttempts = 20;

bool isConcurrentChange(const EDatabaseError& error);

// A row another user is writing is waited for this long at most; then the
// save or delete says so and writes nothing.
constexpr int kHeldRowWaitSeconds = 10;
inline constexpr const char* kHeldRowMessage = "Este veículo está sendo gravado por outro usuário neste momento. Tente de novo em alguns instantes.";

// A concurrent change that the last attempt lost: the user reads why, in
// Portuguese, not the engine's text.
EDatabaseError heldRowError(const EDatabaseError& error);

// A short, growing, randomised pause before attempt `attempt` + 1, so that
// writers that collided do not collide again at once.
void backOff(int attempt);

} // namespace ConcurrentChange
