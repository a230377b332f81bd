// The hard-decision Viterbi decoder with whole survivor paths.

#include "fsp/shared/wlan/conv_decoder.h"

#include <bit>
#include <cstring>
#include <new>

namespace fsp::wlan {

namespace {

constexpr int32_t kNever = 32767;  // distance of a state the terminal cannot be reached from

}  // namespace

std::unique_ptr<ConvDecoder> ConvDecoder::Create(int32_t K, int32_t k, int32_t outputs, const int32_t* generators,
                                                 int32_t pathLength) {
  if (K < 1 || k < 1 || outputs < 1 || outputs > 8 || generators == nullptr || pathLength < 0) return nullptr;
  if (int64_t(K) * k > 31) return nullptr;
  const int32_t m = (K - 1) * k;
  const int64_t states = int64_t(1) << m;
  const int64_t inputs = int64_t(1) << k;
  const int64_t L = (int64_t(pathLength) + 3) & ~int64_t(3);
  // The tables' size: records, two paths and the next-state and output tables per state.
  const int64_t bytes = 68 + 4 * int64_t(outputs) + 56 * states + states * (2 * L + 8 * inputs);
  if (bytes > INT32_MAX) return nullptr;

  std::unique_ptr<ConvDecoder> d(new (std::nothrow) ConvDecoder());
  if (!d) return nullptr;
  try {
    d->K_ = K;
    d->k_ = k;
    d->outputs_ = outputs;
    d->stateCount_ = int32_t(states);
    d->pathLength_ = int32_t(L);
    d->stateMask_ = int32_t(states - 1);
    d->inputMask_ = int32_t(inputs - 1);

    d->words_.assign(outputs, 0);
    for (int32_t j = 0; j < outputs; ++j)
      for (int32_t i = 0; i < k; ++i) {
        const uint32_t p = uint32_t(generators[j * k + i]);
        for (int32_t delay = 0; delay < K; ++delay)
          if ((p >> delay) & 1u) d->words_[j] |= 1u << (i + delay * k);
      }

    const size_t transitions = size_t(states * inputs);
    d->nextState_.resize(transitions);
    d->output_.resize(transitions);
    for (int32_t s = 0; s < d->stateCount_; ++s)
      for (int32_t v = 0; v <= d->inputMask_; ++v) {
        d->state_ = s;
        const size_t t = (size_t(s) << k) | size_t(v);
        d->output_[t] = d->EncodeStep(v);
        d->nextState_[t] = d->state_;
      }
    d->state_ = 0;
    // The transitions into each state in (state, input) order: every state
    // of a shift register is reached by exactly 2^k of them.
    d->into_.resize(transitions);
    std::vector<int32_t> filled(size_t(states), 0);
    for (int32_t s = 0; s < d->stateCount_; ++s)
      for (int32_t v = 0; v <= d->inputMask_; ++v) {
        const size_t t = (size_t(s) << k) | size_t(v);
        const int32_t to = d->nextState_[t];
        d->into_[size_t(to) * size_t(inputs) + size_t(filled[size_t(to)]++)] = {s, v, d->output_[t]};
      }

    d->distance_.resize(states);
    d->metric_.assign(states, -1);
    d->newMetric_.assign(states, -1);
    d->predecessor_.assign(states, 0);
    d->input_.assign(states, 0);
    d->pathA_.assign(size_t(states * L), 0);
    d->pathB_.assign(size_t(states * L), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  d->SetTerminal(0);
  return d;
}

int32_t ConvDecoder::EncodeStep(int32_t input) {
  const uint32_t reg = (uint32_t(state_) << k_) | uint32_t(input & inputMask_);
  int32_t word = 0;
  for (int32_t j = 0; j < outputs_; ++j) word |= int32_t(std::popcount(words_[j] & reg) & 1) << j;
  state_ = int32_t(reg & uint32_t(stateMask_));
  return word;
}

void ConvDecoder::SetState(int32_t state) { state_ = state & stateMask_; }

void ConvDecoder::SetTerminal(int32_t terminal) {
  if (terminal < 0) {
    distance_.assign(stateCount_, 0);
    return;
  }
  distance_.assign(stateCount_, kNever);
  distance_[terminal & stateMask_] = 0;
  for (int32_t step = 1;; ++step) {
    bool changed = false;
    for (int32_t s = 0; s < stateCount_; ++s) {
      if (distance_[s] < step) continue;
      for (int32_t v = 0; v <= inputMask_; ++v)
        if (distance_[nextState_[(size_t(s) << k_) | size_t(v)]] < step) {
          distance_[s] = step;
          changed = true;
          break;
        }
    }
    if (!changed) break;
  }
}

void ConvDecoder::StepHard(uint8_t received) {
  // The branch distance of every code word to the received one.
  int32_t distance[256];
  for (int32_t w = 0; w < (1 << outputs_); ++w) distance[w] = std::popcount(uint32_t(w ^ received));
  // Each state takes the best of its transitions, which are listed in the
  // order (state, input): a strict comparison keeps the earlier one on a tie,
  // as when every state in turn offers its transitions.
  const int32_t inputs = inputMask_ + 1;
  const int32_t* metric = metric_.data();
  for (int32_t t = 0; t < stateCount_; ++t) {
    const Transition* in = &into_[size_t(t) * size_t(inputs)];
    int32_t best = -1, from = 0, input = 0;
    for (int32_t j = 0; j < inputs; ++j) {
      const int32_t m = metric[in[j].state];
      if (m < 0) continue;
      const int32_t candidate = m + distance[in[j].output];
      if (best < 0 || candidate < best) {
        best = candidate;
        from = in[j].state;
        input = in[j].input;
      }
    }
    newMetric_[size_t(t)] = best;
    predecessor_[size_t(t)] = from;
    input_[size_t(t)] = input;
  }
  SwapPaths();
}

void ConvDecoder::SwapPaths() {
  const size_t L = size_t(pathLength_);
  const uint8_t* from = pathA_.data();
  uint8_t* to = pathB_.data();
  for (int32_t s = 0; s < stateCount_; ++s) {
    metric_[size_t(s)] = newMetric_[size_t(s)];
    if (metric_[size_t(s)] < 0) continue;
    newMetric_[size_t(s)] = -1;
    uint8_t* path = to + size_t(s) * L;
    std::memcpy(path, from + size_t(predecessor_[size_t(s)]) * L, size_t(step_));
    path[step_] = uint8_t(input_[size_t(s)]);
  }
  pathA_.swap(pathB_);
  ++step_;
}

int32_t ConvDecoder::Decode(const uint8_t* received, uint8_t* decoded, int32_t n) {
  if (n > pathLength_) return -1;
  if (n < 1) return 0;
  if (received == nullptr || decoded == nullptr) return -1;

  // One chunk holding the whole input: the end state must be at distance 0,
  // the terminal state itself (or any state without a terminal).
  metric_.assign(stateCount_, -1);
  newMetric_.assign(stateCount_, -1);
  step_ = 0;
  metric_[state_] = 0;
  for (int32_t i = 0; i < n; ++i) StepHard(received[i]);

  constexpr int32_t remaining = 0;
  int32_t best = -1;
  for (int32_t s = 0; s < stateCount_; ++s)
    if (distance_[s] <= remaining && metric_[s] >= 0 && (best < 0 || metric_[s] < metric_[best])) best = s;
  if (best >= 0) state_ = best;
  if (metric_[state_] < 0) return -1;
  std::memcpy(decoded, &pathA_[size_t(state_) * size_t(pathLength_)], size_t(n));
  return 0;
}

}  // namespace fsp::wlan
