#pragma once

#include <string>
#include <vector>

// What a command reads or writes, with the option or argument that names it.
struct TNamedFile {
    std::string Option;
    std::string FileName;
};

// Refuses (exit 2), naming both, an output that is one of the inputs: the
// same file by device and inode once links are followed, whatever path
// names it, so that no command replaces the data it reads. Empty names and
// "-" are skipped.
void CheckOutputsApartFromInputs(const std::vector<TNamedFile>& outputs, const std::vector<TNamedFile>& inputs);
