/*
 * Checks a run's settings against fixed ranges and fills in the parts of a run that its caller
 * left unsaid. FindSettingProblem builds one rule per setting, tests them in table order with
 * inRange and reports the first failure, with the value written by valueText; it then checks the
 * fold pair. FindOptionProblem adds the command line's own checks before handing over to
 * FindSettingProblem. The default helpers feed ResolveRunParts, which changes the settings in
 * place and throws before training when a refit has no validation part.
 */
#include "training/RunSettings.h"

#include <climits>
#include <cmath>
#include <vector>

#include "data/NumberText.h"
#include "engine/Errors.h"

namespace {

enum TBounds { kClosed, kAboveLow, kOpen };

// A finite number from low to high: both bounds included, low left out, or
// both left out.
struct TRule {
    const char* option;
    const char* setting;
    double value;
    double low;
    double high;
    TBounds bounds;
    const char* range;  // as the person reads it
};

// std::isfinite turns away NaN and infinities before any comparison. For example, a momentum of 1
// under kClosed 0 to 1 passes, while a damping decrease of 1 under kOpen 0 to 1 fails because 1 <
// 1 is false.
bool inRange(const TRule& rule)
{
    const double v = rule.value;
    return std::isfinite(v) && (rule.bounds == kClosed ? v >= rule.low : v > rule.low)
           && (rule.bounds == kOpen ? v < rule.high : v <= rule.high);
}

// A whole number in full, as it was written (100000, never 1e+05).
std::string valueText(double value)
{
    // NaN fails the equality, and infinity fails the 1e18 bound, so both go to ShortestText. The
    // bound also keeps the cast inside long long. So 100000 gives "100000", and 0.5 gives
    // ShortestText's form.
    if (std::trunc(value) == value && std::fabs(value) < 1e18)
        return std::to_string(static_cast<long long>(value));
    return ShortestText(value);
}

}  // namespace

std::optional<TSettingProblem> FindSettingProblem(const TRunRecord& run)
{
    const TTrainingSettings& s = run.Settings;
    // Table order decides which problem is reported when several settings are out of range. The
    // smallest Rprop step takes the largest step as its high bound, so a smallest step of 2 with a
    // largest step of 1 fails. The damping increase excludes its low of 1, so 1 itself fails.
    const std::vector<TRule> rules = {
        {"--speed", "Training speed", run.Speed, 0, 1000, kAboveLow, "a number above 0, at most 1000"},
        {"--momentum", "Momentum", run.Momentum, 0, 1, kClosed, "a number from 0 to 1"},
        {"--iterations", "Iterations", double(s.MaxIterations), INT_MIN, INT_MAX, kClosed, "a whole number"},
        {"--acceptable-error", "Acceptable error (%)", s.AcceptableError, 0, 1e6, kClosed, "a number from 0 to 1000000"},
        {"--buffer", "Buffer", double(s.Buffer), 1, 1000000, kClosed, "a whole number from 1 to 1000000"},
        {"--validation", "Validation (%)", s.ValidationPercent, 0, 100, kClosed, "a number from 0 to 100"},
        {"--test", "Test (%)", s.TestPercent, 0, 100, kClosed, "a number from 0 to 100"},
        {"--validation-failures", "Stop after N validation failures", double(s.MaxValidationFailures), 0, INT_MAX,
         kClosed, "a whole number from 0 on"},
        {"--threads", "Threads", double(s.Threads), 0, 256, kClosed, "a whole number from 0 to 256"},
        {"--rprop-increase", "Increase", s.Rprop.IncreaseFactor, 1, 100, kClosed, "a number from 1 to 100"},
        {"--rprop-decrease", "Decrease", s.Rprop.DecreaseFactor, 0, 1, kAboveLow, "a number above 0, at most 1"},
        {"--rprop-initial-step", "First step", s.Rprop.InitialStep, 0, 1e6, kAboveLow, "a number above 0, at most 1000000"},
        {"--rprop-min-step", "Smallest", s.Rprop.MinStep, 0, s.Rprop.MaxStep, kClosed, "a number from 0 to the largest step"},
        {"--rprop-max-step", "Largest", s.Rprop.MaxStep, 0, 1e6, kAboveLow, "a number above 0, at most 1000000"},
        {"--damping", "Initial damping", s.Levenberg.InitialDamping, kMinDamping, kMaxDamping, kClosed, "a number from 1e-20 to 1e10"},
        {"--damping-increase", "Increase", s.Levenberg.DampingIncrease, 1, 1e6, kAboveLow, "a number above 1, at most 1000000"},
        {"--damping-decrease", "Decrease", s.Levenberg.DampingDecrease, 0, 1, kOpen, "a number above 0, below 1"},
        {"--lm-max-step", "Largest step", s.Levenberg.MaxStep, 0, 1e6, kAboveLow, "a number above 0, at most 1000000"},
        {"--target-unexplained", "Target unexplained variance (%)", s.TargetUnexplained, 0, 100, kClosed,
         "a number from 0 to 100"},
        {"--lbfgs-memory", "Memory", double(s.Lbfgs.Memory), 1, 100, kClosed, "a whole number from 1 to 100"},
        {"--weight-decay", "Weight decay", s.WeightDecay, 0, 1e6, kClosed, "a number from 0 to 1000000"},
    };
    // Each range text is set after " must be ", so Text reads on from either name. For example, a
    // speed of 0 gives " must be a number above 0, at most 1000, not 0".
    for (const TRule& rule : rules)
        if (!inRange(rule))
            return TSettingProblem{rule.option, rule.setting,
                                   std::string(" must be ") + rule.range + ", not " + valueText(rule.value)};
    // Fold and Folds at 0 together mean no fold; either one nonzero makes the pair checked. For
    // example, 0/5 fails because k is below 1.
    if (s.Folds != 0 || s.Fold != 0) {
        const std::string given = std::to_string(s.Fold) + "/" + std::to_string(s.Folds);
        if (s.Folds < 2 || s.Folds > kMaxFolds || s.Fold < 1 || s.Fold > s.Folds)
            return TSettingProblem{"--fold", "Fold",
                                   " must be k/K with K from 2 to " + std::to_string(kMaxFolds) + " and k from 1 to K, not "
                                       + given};
        // The fold supplies the test part, so a nonzero test percent beside it is refused.
        if (s.TestPercent != 0)
            return TSettingProblem{"--fold", "Fold", " takes the test part from the fold: leave the test part at 0"};
    }
    return std::nullopt;
}

std::optional<TSettingProblem> FindOptionProblem(const TRunRecord& run)
{
    // This comes before the range table, which takes any int as an iteration count. Here 0 or a
    // negative count is refused.
    if (run.Settings.MaxIterations < 1)
        return TSettingProblem{"--iterations", "Iterations",
                               " must be a whole number from 1 to 2147483647, not " + std::to_string(run.Settings.MaxIterations)};
    // Back-propagation has no decay: a record saying it had one would not be true.
    if (run.Settings.WeightDecay != 0 && !TrainsInBatches(run.Settings.Algorithm))
        return TSettingProblem{"--weight-decay", "Weight decay",
                               " applies to algorithms 3 to 5 only; back-propagation takes none, not "
                                   + ShortestText(run.Settings.WeightDecay)};
    // The range checks run only once both command-line checks have passed.
    return FindSettingProblem(run);
}

std::string OptionProblemText(const TSettingProblem& problem)
{
    return problem.Option + problem.Text;
}

std::string SettingProblemText(const TSettingProblem& problem)
{
    return problem.Setting + problem.Text;
}

double AutomaticValidationPercent(int patterns, double testPercent, bool validationPart)
{
    // 100 patterns with a test part of 20 and no validation file give 20. 49 patterns, a test part
    // of 70, or a validation file each give 0.
    return !validationPart && patterns >= kAutoValidationPatterns && testPercent <= 60 ? 20 : 0;
}

int DefaultIterations(TAlgorithm algorithm)
{
    // Algorithms other than L-BFGS read the count that a default-constructed TTrainingSettings
    // holds.
    return algorithm == TAlgorithm::Lbfgs ? 200 : TTrainingSettings().MaxIterations;
}

double DefaultWeightDecay(TAlgorithm algorithm)
{
    return TrainsInBatches(algorithm) ? kDefaultWeightDecay : 0;
}

bool ValidatesByDefault(TAlgorithm algorithm)
{
    return algorithm != TAlgorithm::Lbfgs;
}

bool RefitByDefault(int /*patterns*/)
{
    // The pattern count is ignored, so with autoRefit the refit always ends off.
    return false;
}

void ResolveRunParts(TTrainingSettings& settings, int patterns, bool validationFile, bool autoValidation,
                     bool autoRefit)
{
    // For an algorithm that does not validate by default, such as L-BFGS, the given validation
    // percent stays as it was.
    if (autoValidation && ValidatesByDefault(settings.Algorithm))
        settings.ValidationPercent = AutomaticValidationPercent(patterns, settings.TestPercent, validationFile);
    // This is computed after the automatic percent may have replaced the given one. A file or any
    // positive percent counts as a validation part.
    const bool validationPart = validationFile || settings.ValidationPercent > 0;
    if (autoRefit)
        settings.Refit = validationPart && RefitByDefault(patterns);
    else if (settings.Refit && !validationPart)
        throw TError(TErrorKind::BadArgument,
                     "--refit trains again for the epochs the validation part chose, and this run has no validation "
                     "part: give it one with --validation or --validation-file");
}
