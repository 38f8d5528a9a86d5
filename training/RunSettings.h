#pragma once

#include <optional>
#include <string>

#include "training/RunRecord.h"

// A setting that no run can take: not a number, infinite, or out of the
// range where the algorithm means anything. Option is the command line's
// name for it, Setting the setup dialog's, and Text says what it must be and
// what it was.
struct TSettingProblem {
    std::string Option;
    std::string Setting;
    std::string Text;
};

// The first setting of run that is out of its range; none when every one is
// in it. Every setting is checked, whether the run's algorithm reads it or
// not, so that a record always holds numbers a replay can read back.
std::optional<TSettingProblem> FindSettingProblem(const TRunRecord& run);

// The same for a run asked for on the command line, which wants at least one
// iteration; the window takes 0 and below as one epoch, and so does a replay
// of its record.
std::optional<TSettingProblem> FindOptionProblem(const TRunRecord& run);

// "--speed must be ..., not nan": what the command line and replay say.
std::string OptionProblemText(const TSettingProblem& problem);
// "Training speed must be ..., not nan": what the setup dialog says.
std::string SettingProblemText(const TSettingProblem& problem);

// The validation part of a run given no validation setting: a fifth of the
// patterns, where the data has 50 or more, no separate validation part and
// a test part of at most 60 % that leaves room for it; none otherwise, as
// fewer patterns leave too few for either part to mean much.
inline constexpr int kAutoValidationPatterns = 50;
double AutomaticValidationPercent(int patterns, double testPercent, bool validationPart);

// What the command line, sweeps and the setup dialog take for what is not
// said, measured on public datasets against a widely used library's first
// pipeline (bench/sklearn-compare.py): L-BFGS with a weight decay of 2 and no
// validation part matched or beat it on accuracy, log-loss and error at a
// fraction of its time, and converged within 200 of its long steps. Codes 1
// and 2 keep the window's defaults.
inline constexpr double kDefaultWeightDecay = 2;
inline constexpr TAlgorithm kDefaultAlgorithm = TAlgorithm::Lbfgs;
int DefaultIterations(TAlgorithm algorithm);
double DefaultWeightDecay(TAlgorithm algorithm);
// Whether the command line holds a validation part back when not told: an
// algorithm whose decay and epoch limit keep it from overfitting keeps every
// pattern for training instead.
bool ValidatesByDefault(TAlgorithm algorithm);

// Whether a run on this many patterns refits (TTrainingSettings::Refit) when
// nothing says whether it should; it does so only where it has a validation
// part.
bool RefitByDefault(int patterns);

// The parts of a run of patterns that its caller left unsaid, as train takes
// them: with autoValidation the validation part AutomaticValidationPercent
// gives (for an algorithm that ValidatesByDefault), with autoRefit a refit as
// RefitByDefault says. A refit asked for without a validation part (of
// settings or a file of its own) raises TError BadArgument, before any epoch.
void ResolveRunParts(TTrainingSettings& settings, int patterns, bool validationFile, bool autoValidation,
                     bool autoRefit);
