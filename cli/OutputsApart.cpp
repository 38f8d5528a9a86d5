/*
 * Compares each named output with each named input by device and inode from stat, ending with a
 * CliError of exit 2 on a match.
 */
#include "cli/OutputsApart.h"

#include <sys/stat.h>

#include "cli/ExitCode.h"

namespace {

// An empty name or "-" names no file on disk, so it is never compared.
bool named(const TNamedFile& file) { return !file.FileName.empty() && file.FileName != "-"; }

// Both fields must match, because inode numbers repeat across devices.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void CheckOutputsApartFromInputs(const std::vector<TNamedFile>& outputs, const std::vector<TNamedFile>& inputs)
{
    for (const TNamedFile& output : outputs) {
        struct stat written {};
        // An output that does not exist yet cannot be an input.
        if (!named(output) || ::stat(output.FileName.c_str(), &written) != 0)
            continue;
        for (const TNamedFile& input : inputs) {
            struct stat read {};
            // An input that stat cannot reach is passed over here.
            if (named(input) && ::stat(input.FileName.c_str(), &read) == 0 && sameFile(written, read))
                throw CliError(kExitBadArguments, output.Option + " " + output.FileName + " is " + input.Option + " "
                                                      + input.FileName
                                                      + ": an output never replaces an input; name another file");
        }
    }
}
