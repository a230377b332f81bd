#pragma once

// Symbols of the card layer are visible to the program and every library.
#define PCI_API __attribute__((visibility("default")))
