#pragma once

#include <string>

// Writes a command's text result: to standard output when fileName is empty
// or "-", otherwise whole or not at all, through a temporary file, so a
// failed command never leaves half a file.
void WriteResult(const std::string& fileName, const std::string& text);

// The shortest text that reads back as the same double ("0.1", "1e-300", "nan").
std::string ShortestText(double value);
