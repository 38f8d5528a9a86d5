/*
 * Runs new: it turns the options into a TNetworkShape, taking sizes from a shape string or from a
 * data file, along with activations, optional weight and bias ranges and input scaling. All option
 * checks come before --out is checked and before the network is made, from the seed, encoded as a
 * net file and written.
 */
#include <cmath>

#include "cli/CliOutput.h"
#include "cli/CliInput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/NetworkFromData.h"
#include "engine/NetworkShape.h"
#include "files/NetFile.h"

namespace {

TActivation activationNamed(const std::string& option, const std::string& name)
{
    const std::optional<TActivation> activation = ActivationFromName(name);
    if (!activation)
        throw CliError(kExitBadArguments, option + " " + name
                                              + ": the activations are linear, logistic, tanh, sine, satlin, "
                                                "symsatlin, relu and softmax");
    return *activation;
}

void requireRange(const std::string& option, const std::vector<double>& range)
{
    // A range needs exactly two finite numbers with the lower first. Equal bounds such as 0.5 0.5
    // pass, while 1 -1 is refused.
    if (range.size() != 2 || !std::isfinite(range[0]) || !std::isfinite(range[1]) || range[0] > range[1])
        throw CliError(kExitBadArguments, option + " must be two finite numbers, the lower first");
}

TInputScaling inputScalingNamed(const std::string& name)
{
    const std::optional<TInputScaling> scaling = InputScalingFromName(name);
    if (!scaling)
        throw CliError(kExitBadArguments, "--input-scaling " + name + ": the scalings are standard and range");
    return *scaling;
}

}  // namespace

int RunNew(const TNewOptions& options)
{
    TNetworkShape shape;
    std::string reason;
    // Exactly one of the two must be given; neither or both ends with exit 2.
    if (options.FromData.empty() == options.Shape.empty())
        throw CliError(kExitBadArguments, "new takes a shape such as 8-16-1, or --from-data FILE.csv, one of them");
    // With --from-data, Sizes stays empty here, and NetworkFromColumns fills it.
    if (options.FromData.empty() && !ParseShape(options.Shape, shape.Sizes, reason))
        throw CliError(kExitBadArguments, reason);
    shape.Hidden = activationNamed("--hidden", options.Hidden);
    // Sizes holds inputs, hidden layers and outputs, so more than two means a hidden layer exists.
    // From data the sizes are not known yet, so hidden softmax is refused outright.
    if (shape.Hidden == TActivation::Softmax && (shape.Sizes.size() > 2 || !options.FromData.empty()))
        throw CliError(kExitBadArguments, "--hidden softmax: softmax can only be the output layer's activation");
    // An empty --output counts as linear here; for data, NetworkFromColumns replaces it with
    // DefaultOutputOf.
    shape.Output = activationNamed("--output", options.Output.empty() ? "linear" : options.Output);
    // Only shape strings are checked here; the data case is checked once its outputs are counted.
    if (options.FromData.empty() && shape.Output == TActivation::Softmax && shape.Sizes.back() < 2)
        throw CliError(kExitBadArguments, "--output softmax needs an output for each class, two or more");
    if (!options.WeightRange.empty()) {
        requireRange("--weight-range", options.WeightRange);
        // An explicit weight range turns off ScaledWeights.
        shape.ScaledWeights = false;
        shape.WeightFrom = options.WeightRange[0];
        shape.WeightTo = options.WeightRange[1];
    }
    if (!options.BiasRange.empty()) {
        requireRange("--bias-range", options.BiasRange);
        shape.RandomBiases = true;
        shape.BiasFrom = options.BiasRange[0];
        shape.BiasTo = options.BiasRange[1];
    }
    if (!options.InputScaling.empty())
        shape.InputScaling = inputScalingNamed(options.InputScaling);
    // --out is checked before the network is built or any data is read.
    CheckOutputs({{"--out", options.Out}});
    const std::unique_ptr<TNeuroNet> net =
        options.FromData.empty() ? MakeNetwork(shape, options.Seed) : NetworkFromData(options, shape);
    const std::vector<std::uint8_t> bytes = EncodeNetFile(*net);
    WriteOutputs({{options.Out, [&] { return std::string(bytes.begin(), bytes.end()); }}});
    return kExitOk;
}
