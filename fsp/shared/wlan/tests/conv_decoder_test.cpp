// ConvDecoder beside IT++'s Convolutional_Code with the IEEE 802.11 OFDM
// code (generators 133 and 171 octal, K = 7, zero tail): IT++ encodes, both
// decode, and on noisy words a brute-force search over every tail-terminated
// input says which words have one nearest code word (where the two decoders
// must agree; ties are left out, since the tie rules differ).

#include "fsp/shared/wlan/conv_decoder.h"

#include <gtest/gtest.h>
#include <itpp/comm/convcode.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace conv_decoder_test {

using fsp::wlan::ConvDecoder;

constexpr int kSteps = 24;               // code words of the SIGNAL field
constexpr int kInfoBits = kSteps - 6;    // before the six tail zeros
// The generators written with bit d for the input delayed by d steps: 171
// and 133 octal read from their last digit (the current input) up.
constexpr int32_t Reverse7(int32_t octal) {
  int32_t r = 0;
  for (int d = 0; d < 7; ++d) r |= ((octal >> (6 - d)) & 1) << d;
  return r;
}
constexpr std::array<int32_t, 2> kGenerators{Reverse7(0171), Reverse7(0133)};

std::unique_ptr<ConvDecoder> WlanDecoder() { return ConvDecoder::Create(7, 1, 2, kGenerators.data(), kSteps); }

struct Itpp {
  itpp::Convolutional_Code code;
  Itpp() {
    itpp::ivec generators(2);
    generators(0) = 0133;
    generators(1) = 0171;
    code.set_generator_polynomials(generators, 7);
  }
  // 48 coded bits of 18 information bits and the zero tail: A (133), B (171) per step.
  std::vector<int> Encode(const std::vector<int>& info) {
    itpp::bvec in(int(info.size()));
    for (size_t i = 0; i < info.size(); ++i) in(int(i)) = itpp::bin(info[i]);
    const itpp::bvec out = code.encode_tail(in);
    std::vector<int> bits(out.size());
    for (int i = 0; i < out.size(); ++i) bits[i] = int(out(i));
    return bits;
  }
  std::vector<int> Decode(const std::vector<int>& coded) {
    itpp::vec soft(int(coded.size()));
    for (size_t i = 0; i < coded.size(); ++i) soft(int(i)) = 1.0 - 2.0 * coded[i];
    const itpp::bvec out = code.decode_tail(soft);
    std::vector<int> bits(out.size());
    for (int i = 0; i < out.size(); ++i) bits[i] = int(out(i));
    return bits;
  }
};

// The code words: bit 1 the first (A), bit 0 the second (B) bit of each pair.
std::vector<uint8_t> Words(const std::vector<int>& coded) {
  std::vector<uint8_t> words(coded.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) words[i] = uint8_t(coded[2 * i] << 1 | coded[2 * i + 1]);
  return words;
}

std::vector<int> RunOurs(ConvDecoder& decoder, const std::vector<uint8_t>& words, int32_t* result = nullptr) {
  std::vector<uint8_t> decoded(words.size(), 0xEE);
  decoder.SetState(0);
  const int32_t r = decoder.Decode(words.data(), decoded.data(), int32_t(words.size()));
  if (result) *result = r;
  return std::vector<int>(decoded.begin(), decoded.end());
}

std::vector<int> WithTail(std::vector<int> info) {
  info.resize(kSteps, 0);
  return info;
}

TEST(ConvDecoderTest, RandomTailTerminatedWordsDecodeBackAlsoWithOneFlippedBit) {
  Itpp itpp;
  auto decoder = WlanDecoder();
  ASSERT_NE(decoder, nullptr);
  std::mt19937 rng(11);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<int> info(kInfoBits);
    for (int& b : info) b = int(rng() & 1);
    std::vector<int> coded = itpp.Encode(info);
    ASSERT_EQ(coded.size(), size_t(2 * kSteps));
    int32_t result = -2;
    EXPECT_EQ(RunOurs(*decoder, Words(coded), &result), WithTail(info)) << "trial " << trial;
    EXPECT_EQ(result, 0);
    coded[rng() % coded.size()] ^= 1;  // free distance 10: one error is always corrected
    EXPECT_EQ(RunOurs(*decoder, Words(coded)), WithTail(info)) << "trial " << trial << " flipped";
  }
}

TEST(ConvDecoderTest, NoisyWordsWithOneNearestCodeWordGiveItppsDecisions) {
  Itpp itpp;
  auto decoder = WlanDecoder();
  ASSERT_NE(decoder, nullptr);
  // Every code word by linearity from IT++'s code words of the unit inputs.
  std::array<uint64_t, kInfoBits> unit{};
  for (int i = 0; i < kInfoBits; ++i) {
    std::vector<int> info(kInfoBits, 0);
    info[i] = 1;
    const std::vector<int> coded = itpp.Encode(info);
    for (size_t b = 0; b < coded.size(); ++b) unit[i] |= uint64_t(coded[b]) << b;
  }
  std::vector<uint64_t> codeWord(size_t(1) << kInfoBits);
  for (uint32_t x = 1; x < codeWord.size(); ++x) {
    const int low = std::countr_zero(x);
    codeWord[x] = codeWord[x & (x - 1)] ^ unit[low];
  }

  std::mt19937 rng(5);
  int compared = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<int> info(kInfoBits);
    for (int& b : info) b = int(rng() & 1);
    std::vector<int> coded = itpp.Encode(info);
    const int flips = 3 + int(rng() % 6);  // beyond what is always corrected
    for (int f = 0; f < flips; ++f) coded[rng() % coded.size()] ^= 1;
    uint64_t received = 0;
    for (size_t b = 0; b < coded.size(); ++b) received |= uint64_t(coded[b]) << b;

    int best = 99, count = 0;
    uint32_t nearest = 0;
    for (uint32_t x = 0; x < codeWord.size(); ++x) {
      const int d = std::popcount(codeWord[x] ^ received);
      if (d < best) {
        best = d;
        count = 1;
        nearest = x;
      } else if (d == best) {
        ++count;
      }
    }
    if (count != 1) continue;
    ++compared;
    std::vector<int> truth(kInfoBits);
    for (int i = 0; i < kInfoBits; ++i) truth[i] = int((nearest >> i) & 1);
    const std::vector<int> theirs = itpp.Decode(coded);
    ASSERT_EQ(theirs, truth) << "trial " << trial;
    EXPECT_EQ(RunOurs(*decoder, Words(coded)), WithTail(theirs)) << "trial " << trial;
  }
  EXPECT_GT(compared, 100);  // most noisy words have one nearest code word
}

TEST(ConvDecoderTest, SignalFieldOfThe36MbitExampleDecodesToItsBits) {
  // RATE R1..R4 of 36 Mbit/s is 1011, a reserved 0, LENGTH 100 least
  // significant bit first, even parity over the 17 bits, six tail zeros.
  std::vector<int> bits{1, 0, 1, 1, 0};
  for (int i = 0; i < 12; ++i) bits.push_back((100 >> i) & 1);
  int ones = 0;
  for (int b : bits) ones += b;
  bits.push_back(ones & 1);
  ASSERT_EQ(bits.size(), size_t(kInfoBits));

  Itpp itpp;
  auto decoder = WlanDecoder();
  ASSERT_NE(decoder, nullptr);
  int32_t result = -2;
  EXPECT_EQ(RunOurs(*decoder, Words(itpp.Encode(bits)), &result), WithTail(bits));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(decoder->State(), 0);  // the zero tail ends in state 0
}

TEST(ConvDecoderTest, CreationRefusals) {
  const std::vector<int32_t> generators(16, 0x4F);
  struct Case {
    int32_t K, k, outputs;
    bool made;
  };
  for (const Case& c : {Case{7, 5, 2, false},   // K x k = 35 > 31
                        Case{7, 1, 9, false},   // a code word is one byte
                        Case{7, 1, 8, true}, Case{7, 1, 2, true}, Case{3, 2, 3, true}}) {
    EXPECT_EQ(ConvDecoder::Create(c.K, c.k, c.outputs, generators.data(), 24) != nullptr, c.made)
        << c.K << " " << c.k << " " << c.outputs;
  }
}

TEST(ConvDecoderTest, LengthsBeyondThePathAndEmptyInput) {
  auto decoder = WlanDecoder();
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->PathLength(), 24);
  std::vector<uint8_t> words(25, 0), decoded(25, 0xEE);
  EXPECT_EQ(decoder->Decode(words.data(), decoded.data(), 25), -1);
  EXPECT_EQ(decoder->Decode(words.data(), decoded.data(), 0), 0);
  EXPECT_EQ(decoded, std::vector<uint8_t>(25, 0xEE));  // nothing written by either
  auto odd = ConvDecoder::Create(7, 1, 2, kGenerators.data(), 21);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->PathLength(), 24);  // rounded up to a multiple of 4
}

TEST(ConvDecoderTest, EqualEndMetricsChooseTheLowerState) {
  // From state 0 input 0 gives code word 00 and input 1 gives 11 (both
  // generators tap the current input), ending in states 0 and 1. With any
  // end state allowed, a received 01 or 10 is one bit from both: state 0
  // and input 0 win; 11 is nearer to input 1.
  auto decoder = WlanDecoder();
  ASSERT_NE(decoder, nullptr);
  decoder->SetTerminal(-1);
  for (auto [word, bit] : {std::pair{uint8_t(1), 0}, std::pair{uint8_t(2), 0}, std::pair{uint8_t(3), 1}}) {
    uint8_t decoded = 0xEE;
    decoder->SetState(0);
    ASSERT_EQ(decoder->Decode(&word, &decoded, 1), 0);
    EXPECT_EQ(decoded, bit) << int(word);
    EXPECT_EQ(decoder->State(), bit);
  }
}

}  // namespace conv_decoder_test
