#pragma once

// For tests only.
namespace ipp_testing {

// Makes every following ippsMalloc_* fail (true) or succeed again (false), so
// that callers' handling of exhausted memory can be checked.
void FailAllocations(bool fail);

// The Fourier plan cache of one precision: plans cached, plans no transform set-up holds,
// plans with their measured form, and measurements queued or running.
struct PlanCounts {
  int plans = 0;
  int idle = 0;
  int measured = 0;
  int pending = 0;
};
PlanCounts CountPlans(bool doublePrecision);
// Waits (at most the bound) until no measurement is queued or running.
bool WaitForPlanner(int milliseconds);
// Lets background measurements take as long as they need (true) or bounds
// them again (false); a slow machine otherwise cuts them short.
void LiftMeasureTimeLimit(bool lift);
// Keeps finished background measurements from replacing the estimated
// plans (true; they count as pending meanwhile) or lets them go on (false).
void HoldMeasuredPlans(bool hold);
// Destroys every plan no transform set-up holds and forgets the loaded wisdom, so that
// the next plan reads the wisdom file again.
void ForgetPlans();
// What the process does with the plans at exit: stops measuring, destroys
// every plan no transform set-up holds, and destroys later ones as their last transform set-up goes.
void ClosePlans();

}  // namespace ipp_testing
