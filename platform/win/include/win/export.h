#pragma once

// Symbols of the Windows layer are visible to the program and every library.
#define WIN_API __attribute__((visibility("default")))
