#pragma once
// Numbers in wire formats (JSON, property lists, request parameters, headers,
// style sheets) are read and written with a decimal point whatever locale the
// desktop set for the texts a person reads.

#include <string>

// strtod in the "C" locale.
double strtodPOSIX(const char* text, char** end = nullptr);

// One printf conversion of a floating-point value ("%f", "%.2f", "%g", ...)
// in the "C" locale.
std::string formatDoublePOSIX(const std::string& conversion, double value);
