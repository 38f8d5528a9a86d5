#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "training/RunRecord.h"

// A run made again from its record and the files it read, and the judgement
// whether it gave the same network: what corvalith-cli replay and the Python
// module's replay share.

// Refuses a record no replay can take: a setting out of its range, or
// arithmetic this version no longer has. Raises TError (BadInput), the
// message beginning with recordName.
void CheckReplayRecord(const TRunRecord& recorded, const std::string& recordName);

// An input of a replay as its caller read it: its name (empty when none was
// named) and the SHA-256 of its bytes (empty then too).
struct TReplayFile {
    std::string Name;
    std::string Sha256;
};

// Each file named is the one the run read, and each file the run read is
// named; otherwise TError (BadInput) says which is not.
void CheckReplayInputs(const TRunRecord& recorded, const TReplayFile& network, const TReplayFile& data,
                       const TReplayFile& validationFile, const TReplayFile& testFile);

// Follows a replay epoch by epoch against its record.
class TReplayComparison {
public:
    explicit TReplayComparison(const TRunRecord& recorded) : recorded_(recorded) {}

    // Takes an epoch's largest relative error; whether the run goes on: not
    // once an epoch differed, nor past the epoch where a person stopped it.
    bool Epoch(int epoch, double error);

    // Whether the run that left replayed was the recorded one, bit for bit.
    bool Reproduced(const TRunRecord& replayed) const;

    // "Reproduced: the same network, bit for bit", or "Not reproduced: " and
    // the first epoch that differs or that the networks do.
    std::string Verdict(const TRunRecord& replayed) const;

private:
    const TRunRecord& recorded_;
    int firstDifference_ = 0;
    double replayed_ = 0;
};

struct TReplayInput {
    std::string Name;  // empty for none
    std::vector<std::uint8_t> Bytes;
};

struct TReplayOutcome {
    bool Reproduced = false;
    std::string Verdict;
    TRunRecord Record;  // of the run made again
};

// The whole replay on inputs read into memory: the checks above, then the
// network, the data (a dataset file, or text read as the record says the
// run read it) and its own validation and test files, trained as the record
// says through RunAndRecord. threads < 0 keeps the record's count, which
// gives the same bits as any other. Raises TError with the reason when an
// input cannot be used.
TReplayOutcome ReplayRun(const TRunRecord& recorded, const std::string& recordName, const TReplayInput& network,
                         const TReplayInput& data, const TReplayInput& validationFile, const TReplayInput& testFile,
                         int threads);
