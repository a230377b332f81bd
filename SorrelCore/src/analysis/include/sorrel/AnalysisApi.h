#pragma once

// Classes that Analysis.so exports to the libraries and modules built on it.
#define ANALYSIS_API __attribute__((visibility("default")))
