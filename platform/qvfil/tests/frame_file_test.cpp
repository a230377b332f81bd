#include <gtest/gtest.h>

#include "qvfil/frame_file.h"
