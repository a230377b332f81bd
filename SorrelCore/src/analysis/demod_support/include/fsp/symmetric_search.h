#pragma once

// The carrier search of the demodulation engine and the general
// demodulation library: candidates on both sides of a centre, nearest
// first, the first smallest criterion winning.

namespace fsp {

struct SymmetricSearchResult {
  double best;      // the criterion of the winner
  double position;  // the winner
};

// criterion(x) of centre, then of centre - k step and centre + k step for k
// = 1 .. half (in that order) while keepGoing(); a candidate for which
// surelyAbove(x, best) holds is passed over (its criterion is known to lie
// above the best so far); afterStep() runs after each k.
template <class Criterion, class SurelyAbove, class KeepGoing, class AfterStep>
SymmetricSearchResult fspSymmetricSearch(double centre, int half, double step, Criterion criterion,
                                         SurelyAbove surelyAbove, KeepGoing keepGoing, AfterStep afterStep) {
  SymmetricSearchResult result{criterion(centre), centre};
  for (int k = 1; k <= half && keepGoing(); ++k) {
    for (const double x : {centre - k * step, centre + k * step}) {
      if (surelyAbove(x, result.best)) continue;
      const double value = criterion(x);
      if (value < result.best) result = {value, x};
    }
    afterStep();
  }
  return result;
}

}  // namespace fsp
