#pragma once

// A hard-decision Viterbi decoder for convolutional codes with k input bits
// and up to 8 output bits per step and constraint length K (K x k at most
// 31). Every survivor path is kept whole (register exchange, one byte per
// step), so the path length bounds one decoding. The WLAN libraries decode
// the SIGNAL field with it: rate 1/2, K = 7, generators 133 and 171 octal,
// zero tail.
//
// Conventions: the state register holds the inputs of the last K - 1 steps,
// the newest in the low k bits; the shift register of a step is
// (state << k) | input. A code word is one byte whose bit j is output j; a
// decoded step is one byte holding the step's k input bits.

#include <cstdint>
#include <memory>
#include <vector>

namespace fsp::wlan {

class ConvDecoder {
 public:
  // generators: outputs x k polynomials, polynomial (j, i) at index j k + i
  // has bit d set for a tap on input bit i delayed by d steps. pathLength is
  // rounded up to a multiple of 4. Null when K x k > 31, outputs > 8, a count
  // is below 1, no generators are given, or the tables would not fit in 2^31
  // bytes. The terminal state is 0 and the state register 0.
  static std::unique_ptr<ConvDecoder> Create(int32_t K, int32_t k, int32_t outputs, const int32_t* generators,
                                             int32_t pathLength);

  // The state register (the known start state of the next decoding), masked
  // to the state bits.
  void SetState(int32_t state);
  int32_t State() const { return state_; }

  // The end state every decoding must reach: terminal >= 0 that state (the
  // states it cannot be reached from in time are excluded), terminal < 0 any
  // state.
  void SetTerminal(int32_t terminal);

  // Decodes n code words into n decoded steps from the state register. The
  // end state with the smallest metric among the allowed ones (ties: the
  // lowest state number) becomes the state register and its path the output.
  // 0; 0 with nothing written for n < 1; -1 with nothing written when n
  // exceeds the path length or no path reaches an allowed end state.
  int32_t Decode(const uint8_t* received, uint8_t* decoded, int32_t n);

  int32_t PathLength() const { return pathLength_; }

 private:
  ConvDecoder() = default;
  int32_t EncodeStep(int32_t input);  // output code word; advances the state register
  void StepHard(uint8_t received);
  void SwapPaths();

  int32_t K_ = 0, k_ = 0, outputs_ = 0;
  int32_t stateCount_ = 0, pathLength_ = 0, step_ = 0;
  int32_t state_ = 0, stateMask_ = 0, inputMask_ = 0;
  std::vector<uint32_t> words_;  // generator word j: bit i + d k for a tap on input i delayed d

  // Per state (index s): trellis, metrics and survivor paths.
  std::vector<int32_t> nextState_;    // [s << k | v]
  std::vector<int32_t> output_;       // [s << k | v]
  struct Transition {
    int32_t state, input, output;
  };
  std::vector<Transition> into_;      // [t << k | j]: the j-th transition into state t
  std::vector<int32_t> distance_;     // steps to the terminal state, 32767 = never
  std::vector<int32_t> metric_;       // -1 = unreachable
  std::vector<int32_t> newMetric_;    // -1 = none yet
  std::vector<int32_t> predecessor_;  // of the new metric
  std::vector<int32_t> input_;        // input of that transition
  std::vector<uint8_t> pathA_, pathB_;  // pathLength_ bytes per state
};

}  // namespace fsp::wlan
