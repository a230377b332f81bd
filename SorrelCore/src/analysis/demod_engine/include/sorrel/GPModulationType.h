#pragma once

namespace Sorrel {

// Modulation types of the general-purpose demodulator; the values cross the
// library boundary. Of type int, so that any number that comes from outside
// (an unknown type as well) is a value of it that the engine can refuse.
enum GPModulationTypeTag : int {
  GP_QPSK = 0,
  GP_8PSK = 1,
  GP_D8PSK = 2,
  GP_DQPSK = 3,
  GP_PI4_DQPSK = 4,
  GP_BPSK = 5,
  GP_OQPSK = 6,
  GP_16QAM = 7,
  GP_32QAM = 8,
  GP_64QAM = 9,
  GP_128QAM = 10,
  GP_256QAM = 11,
  GP_MSK = 12,
  GP_GFSK = 13,
  GP_FSK = 14,
  GP_4FSK = 15,
};

}  // namespace Sorrel
