// corvalith-cli: the workbench's runs, evaluations and conversions from a
// script, without a display.
#include <cstdio>
#include <exception>

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/TrainCommand.h"
#include "engine/NetworkShape.h"
#include "data/NumberText.h"
#include "training/RunSettings.h"

namespace {

// Registers the two flags that decide how CSV text is read, bound to the caller's bools. evaluate,
// train, new, convert and both studies share it, so the flags read the same in each. The bools
// must outlive parsing and the run. That holds because every options object lives in main's frame.
void addTextReading(CLI::App* command, bool& classes, bool& skipBadRows)
{
    command->add_flag("--classes", classes,
                      "The last column of the CSV text holds class labels even when they are numbers (such as 0 to 9); "
                      "labels that are all numbers take the order of their values");
    command->add_flag("--skip-bad-rows", skipBadRows,
                      "Leave out the CSV lines with an empty or unreadable cell and list them on the standard error "
                      "(without it such lines are refused)");
}

// Shared by evaluate, train and the two studies. The bound bool keeps its starting value unless
// the flag is given.
void addStrictCategories(CLI::App* command, bool& strict)
{
    command->add_flag("--strict-categories", strict,
                      "For a network that takes category columns: refuse a category it did not meet in training "
                      "(without it such a category gives zeros for its column's inputs and a warning)");
}

// Builds evaluate. Both positionals are required, so a call missing either fails the parse, and
// main turns that into kExitBadArguments.
void addEvaluate(CLI::App& app, TEvaluateOptions& options)
{
    CLI::App* command = app.add_subcommand(
        "evaluate", "Write the network's outputs for every pattern as CSV, in the data's units, with the targets "
                    "and errors when the data has them");
    command->add_option("network", options.Network, "Network file (.crv)")->required();
    command->add_option("data", options.Data, "Dataset file (.nld) or CSV text")->required();
    command->add_option("--outputs", options.Outputs,
                        "Target columns at the end of the CSV text (default: the network's outputs, when present; "
                        "a column of class labels counts as one; 0: the text holds the inputs alone)");
    command->add_option("--out", options.Out, "Write to this file instead of the standard output");
    command->add_flag("--confusion", options.Confusion,
                      "For a classifier: the confusion matrix (a row for each true class, a column for each "
                      "predicted one) instead of the patterns");
    addTextReading(command, options.Classes, options.SkipBadRows);
    addStrictCategories(command, options.StrictCategories);
    // The handles of --part and --record are kept so that each can be made to need the other
    // below.
    CLI::Option* part = command->add_option(
        "--part", options.Part,
        "With --record: only the patterns the run held out as this part, from its split seed and percents (with "
        "folds, its fold's test part)");
    // Any value but the three part names fails the parse.
    part->check(CLI::IsMember({"training", "validation", "test"}));
    CLI::Option* record = command->add_option(
        "--record", options.Record, "The run record (JSON) whose part --part takes; the data must be the run's own");
    // The needs run both ways, so --part alone or --record alone is a parse error. RunEvaluate
    // therefore sees either both or neither.
    part->needs(record);
    record->needs(part);
}

// The settings of the algorithms beyond back-propagation, each named for its algorithm.
void addAlgorithmSettings(CLI::App* c, TTrainingSettings& s, TTrainOptions& o)
{
    // capture_default_str shows in the help the value the field holds at registration. The
    // defaults listed are therefore those TTrainingSettings starts with, and cannot drift from
    // them.
    c->add_option("--rprop-increase", s.Rprop.IncreaseFactor, "Resilient steps: growth factor")->capture_default_str();
    c->add_option("--rprop-decrease", s.Rprop.DecreaseFactor, "Resilient steps: shrink factor")->capture_default_str();
    c->add_option("--rprop-initial-step", s.Rprop.InitialStep, "Resilient steps: the first step")->capture_default_str();
    c->add_option("--rprop-min-step", s.Rprop.MinStep, "Resilient steps: the smallest step")->capture_default_str();
    c->add_option("--rprop-max-step", s.Rprop.MaxStep, "Resilient steps: the largest step")->capture_default_str();
    c->add_option("--damping", s.Levenberg.InitialDamping, "Levenberg-Marquardt: the first damping")->capture_default_str();
    c->add_option("--damping-increase", s.Levenberg.DampingIncrease, "Levenberg-Marquardt: damping growth")
        ->capture_default_str();
    c->add_option("--damping-decrease", s.Levenberg.DampingDecrease, "Levenberg-Marquardt: damping shrink")
        ->capture_default_str();
    c->add_option("--lm-max-step", s.Levenberg.MaxStep, "Levenberg-Marquardt: the largest change of a weight in one step")
        ->capture_default_str();
    c->add_option("--lbfgs-memory", s.Lbfgs.Memory, "L-BFGS: pairs of changes kept")->capture_default_str();
    // The handle is kept so the run can tell a given --weight-decay from the field's starting
    // value. Its help builds the default from kDefaultWeightDecay through ShortestText instead of
    // capturing the field.
    o.WeightDecayOption = c->add_option(
        "--weight-decay", s.WeightDecay,
        "Algorithms 3 to 5: add this / 2 times the sum of the squared weights (not biases) to the error they "
        "minimise (0: none; default " + ShortestText(kDefaultWeightDecay) + "); the errors reported leave it out");
    // An option rather than a flag, so it takes a word after it. Bound to a bool, CLI11 reads true
    // or false from that word.
    c->add_option("--clip-slope", s.Rprop.ClipSlope,
                  "Resilient steps: take a saturated sigmoid's slope a little inside its range (true or false)")
        ->capture_default_str();
}

// Builds train. The algorithm's settings go into o.Run.Settings through s, and the rest into o, so
// one TTrainOptions carries everything RunTrain reads.
void addTrain(CLI::App& app, TTrainOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "train", "Train a network as the setup dialog's Start does, with the same settings giving the same network bit for bit");
    c->add_option("network", o.Network, "Network file to start from (.crv)")->required();
    c->add_option("data", o.Data, "Training dataset: a dataset file (.nld) or CSV text (see --outputs)")->required();
    c->add_option("--out", o.Out, "Where to write the trained network (.crv); - for the standard output")->required();
    c->add_option("--outputs", o.Outputs,
                  "Target columns at the end of the CSV text (default: the network's outputs; a column of class "
                  "labels counts as one)");
    // Bound into o.Run rather than o, so how the text was read sits in the TRunRecord beside the
    // settings.
    addTextReading(c, o.Run.DataClasses, o.Run.DataSkipBadRows);
    addStrictCategories(c, o.StrictCategories);
    TTrainingSettings& s = o.Run.Settings;
    // Defaults that end by themselves on ordinary data and need no speed:
    // L-BFGS on a decayed error converges within its epoch limit.
    s.Algorithm = kDefaultAlgorithm;
    // The field was set to kDefaultAlgorithm just above, so leaving --algorithm out keeps that
    // value. Range(1, 5) refuses any other number at parse time.
    c->add_option("--algorithm", s.Algorithm,
                  "1 error back-propagation, 2 fast back-propagation, 3 resilient back-propagation, 4 Levenberg-Marquardt, "
                  "5 L-BFGS; default 5, with weight decay and no validation part")
        ->check(CLI::Range(1, 5));
    // Both are fields of o.Run, not of the settings. Their help shows whatever TRunRecord starts
    // them at.
    c->add_option("--speed", o.Run.Speed, "Training speed of algorithms 1 and 2")->capture_default_str();
    c->add_option("--momentum", o.Run.Momentum, "Momentum of algorithm 2")->capture_default_str();
    // No default is captured, because the number depends on the algorithm. The handle lets the run
    // see whether --iterations was given, and the help computes both figures from
    // DefaultIterations so that it matches them.
    o.IterationsOption = c->add_option("--iterations", s.MaxIterations,
                                       "Most epochs (default " + std::to_string(DefaultIterations(TAlgorithm::Lbfgs))
                                           + " for algorithm 5, else "
                                           + std::to_string(DefaultIterations(TAlgorithm::Resilient)) + ")");
    // A percent of the target's size. With target 4 and output 3.9 the error is (4 - 3.9) / 4 =
    // 2.5%, so --acceptable-error 3 stops the run only once every pattern is at least that close.
    c->add_option("--acceptable-error", s.AcceptableError,
                  "Stop when every relative error, (target - output) / |target|, is at most this (%)")
        ->capture_default_str();
    c->add_option("--target-unexplained", s.TargetUnexplained,
                  "Algorithms 3 to 5: stop when the training part's unexplained variance is at most this (%); 0: no "
                  "such stop")
        ->capture_default_str();
    // The check keeps a given window between 1 and 1000000 epochs.
    c->add_option("--buffer", s.Buffer, "Epochs per display window, as in the progress window")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    // A handle with no captured default. A percent left out is chosen later from the algorithm and
    // the data's size, as the help says. For algorithm 3 that is 20 with 120 patterns and 0 with
    // 30.
    o.ValidationOption = c->add_option("--validation", s.ValidationPercent,
                  "Patterns held back to decide the stop (%); default 0 for algorithm 5, whose weight decay and "
                  "epoch limit keep it from overfitting, else 20 when the data has 50 patterns or more (the run "
                  "then ends once the validation error stops falling), else 0");
    c->add_option("--test", s.TestPercent, "Patterns held back and only measured (%)")->capture_default_str();
    c->add_option("--seed", s.SplitSeed, "Seed of the split into parts")->capture_default_str();
    c->add_option("--validation-failures", s.MaxValidationFailures,
                  "Stop after this many epochs in a row without a new best validation error (0: the algorithm's default)")
        ->capture_default_str();
    c->add_option("--validation-file", o.ValidationFile,
                  "Patterns of their own for validation: a dataset file (.nld) or CSV text, class labels matched by name");
    c->add_option("--test-file", o.TestFile,
                  "Patterns of their own for testing: a dataset file (.nld) or CSV text, class labels matched by name");
    addAlgorithmSettings(c, s, o);
    // 0 stands for all cores, and the check refuses a given count above 256.
    c->add_option("--threads", s.Threads, "Cores an epoch uses (0: all of the machine's); the network is the same")
        ->check(CLI::Range(0, 256))
        ->capture_default_str();
    c->add_option("--log", o.Log,
                  "Write, for every epoch, the training and validation mean squared errors and the largest relative "
                  "error as CSV (- for the standard output)");
    c->add_option("--record", o.Record, "Write the run record (JSON) to replay the run (- for the standard output)");
    c->add_flag("--quiet", o.Quiet, "No progress line and no summary");
    // Kept as text, k/K, and read later. --folds instead runs every fold in turn.
    c->add_option("--fold", o.Fold,
                  "k/K: cross-validation, fold k of K (from the split seed) held out as the test part; leave --test at 0");
    c->add_option("--folds", o.Folds,
                  "K: k-fold cross-validation, K runs from the same network, each holding one fold out as its test part; "
                  "each output is named for its fold (net-fold1.crv, ...), and the errors' mean and deviation over the "
                  "folds end the summary");
    // A flag cannot tell an absent --refit from one set false. The handle is kept so the run can
    // check whether it was given at all.
    o.RefitOption = c->add_flag("--refit", s.Refit,
                                "After the validation stop has chosen the epoch of the network kept, train the "
                                "starting network again for that many epochs on the training and validation "
                                "patterns together (the test part still held out) and write that network; needs "
                                "a validation part");
}

// Builds new. The shape is positional but not required, since --from-data is the other way to size
// the network.
void addNew(CLI::App& app, TNewOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "new", "Make a network from a shape such as 8-16-1 (inputs, then the neurons of each layer), or from the "
               "columns of CSV text with --from-data");
    c->add_option("shape", o.Shape, "Inputs and neurons of each layer, joined by '-', such as 8-16-1");
    c->add_option("--from-data", o.FromData,
                  "CSV text whose columns give the inputs and outputs: a column of text among the inputs gives an "
                  "input per category, a column of class labels last gives a softmax output per class; empty, NA "
                  "and nan cells among the inputs are filled with the training part's mean or most frequent category");
    c->add_option("--layers", o.Layers, "With --from-data: the neurons of each hidden layer, such as 16 or 32-16")
        ->capture_default_str();
    c->add_option("--outputs", o.Outputs,
                  "With --from-data: the target columns at the end of the text (a column of class labels counts as one)")
        ->capture_default_str();
    c->add_option("--missing", o.Missing,
                  "With --from-data: fill, or indicator to also give each input column with an empty cell an input "
                  "that is 1 where the cell was missing")
        ->capture_default_str();
    c->add_option("--category-columns", o.CategoryColumns,
                  "With --from-data: input columns (by header name or number from 1) that hold categories even "
                  "where they are numbers, such as a code")
        ->delimiter(',');
    addTextReading(c, o.Classes, o.SkipBadRows);
    c->add_option("--out", o.Out, "Where to write the network (.crv); - for the standard output")->required();
    c->add_option("--hidden", o.Hidden,
                  "Activation of the hidden layers: linear, logistic, tanh, sine, satlin, symsatlin or relu")
        ->capture_default_str();
    // No captured default, since the default depends on the data: softmax for a column of classes,
    // else linear.
    c->add_option("--output", o.Output, "Activation of the output layer, from the same names or softmax (a classifier); default: softmax for a column of classes, else linear");
    // No captured default either. Left out, the seed comes from the clock.
    c->add_option("--seed", o.Seed,
                  "Seed of the starting weights: the same seed gives the same network, bit for bit (default: the clock)");
    // expected(2) makes the option take exactly two numbers, the range's two ends, as in
    // --weight-range -0.5 0.5.
    c->add_option("--weight-range", o.WeightRange,
                  "Draw every layer's starting weights from this range (default: each layer's own, "
                  "+-sqrt(6 / (fan-in + fan-out)), or +-sqrt(6 / fan-in) for relu)")
        ->expected(2);
    c->add_option("--bias-range", o.BiasRange, "Draw the starting biases from this range (default: zeros)")
        ->expected(2);
    // The default in the help is built from kDefaultInputScaling through InputScalingName, so it
    // names the value actually used.
    c->add_option("--input-scaling", o.InputScaling,
                  "How training scales the inputs: standard, (x - mean) / sd, or range, from the minimum and "
                  "maximum onto -1..1 (default: " + InputScalingName(kDefaultInputScaling) + ")");
}

// Options common to importance and response. They are added to a subcommand the caller made, so
// each study keeps its own name and description. Each study passes its own options object, which
// binds here as a TStudyOptions.
void addStudy(CLI::App* c, TStudyOptions& o)
{
    c->add_option("network", o.Network, "Network file (.crv)")->required();
    c->add_option("data", o.Data, "Dataset file (.nld) or CSV text, as evaluate reads it")->required();
    c->add_option("--outputs", o.Outputs,
                  "Target columns at the end of the CSV text (default: the network's outputs, when present; a column "
                  "of class labels counts as one; 0: the text holds the inputs alone)");
    c->add_option("--format", o.Format, "csv, markdown or json")->capture_default_str();
    c->add_option("--out", o.Out, "Write to this file instead of the standard output");
    addTextReading(c, o.Classes, o.SkipBadRows);
    addStrictCategories(c, o.StrictCategories);
}

void addImportance(CLI::App& app, TImportanceOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "importance", "How much worse the network answers the data when each input column is shuffled "
                      "(permutation importance), the strongest first");
    addStudy(c, o);
    // The repeat count and seed show their starting values in the help. The same seed gives the
    // same shuffles.
    c->add_option("--repeats", o.Repeats, "Shuffles of each column; the table gives their mean and deviation")
        ->capture_default_str();
    c->add_option("--seed", o.Seed, "Seed of the shuffles: the same seed gives the same figures")->capture_default_str();
    c->add_option("--measure", o.Measure,
                  "mse, accuracy or log-loss (default: accuracy for a classifier, else mse); the drop is the rise of "
                  "an error or the fall of the accuracy");
}

// Builds response from the shared options plus --input, which is required, and --points.
void addResponse(CLI::App& app, TResponseOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "response", "The network's mean answer over the data as one input column moves over its range, the other "
                    "inputs as each pattern has them (partial dependence)");
    addStudy(c, o);
    c->add_option("--input", o.Input, "The input column: its name or its number from 1")->required();
    c->add_option("--points", o.Points, "Values from the column's smallest to its largest (a category column takes "
                                        "each of its categories)")
        ->capture_default_str();
}

// Threads stays at -1 unless --threads is given. No default is captured, and Range(0, 256) checks
// only a value that was given.
void addReplay(CLI::App& app, TReplayOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "replay", "Run a recorded run again and say whether it gives the same network bit for bit");
    c->add_option("record", o.Record, "Run record (JSON)")->required();
    c->add_option("network", o.Network, "The network file the run started from")->required();
    c->add_option("data", o.Data, "The dataset the run trained on")->required();
    c->add_option("--validation-file", o.ValidationFile, "The run's own validation file, when it had one");
    c->add_option("--test-file", o.TestFile, "The run's own test file, when it had one");
    c->add_option("--threads", o.Threads, "Cores an epoch uses (0: all of the machine's); the network is the same")
        ->check(CLI::Range(0, 256));
    c->add_flag("--quiet", o.Quiet, "No progress line");
}

void addSweep(CLI::App& app, TSweepOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "sweep", "Make and train every network a sweep file asks for, each run a line of FOLDER/runs.txt that any "
                 "scheduler can run; runs already done are not run again");
    // The sweep file and --out folder are both required. A run already done in that folder is not
    // run again.
    c->add_option("sweep", o.Design, "The sweep (JSON; see the README's \"Many runs\")")->required();
    c->add_option("--out", o.Out, "Folder of the manifest and of every run's files")->required();
    // A given --jobs must be 1 to 4096. Left out, the count stays at whatever TSweepOptions starts
    // it at.
    c->add_option("--jobs", o.Jobs, "Runs at once (default: one per core)")->check(CLI::Range(1, 4096));
    c->add_flag("--plan-only", o.PlanOnly, "Write the manifest and run nothing");
    c->add_flag("--slurm", o.Slurm, "Also write FOLDER/sweep.sbatch, a Slurm job array of the runs, and run nothing");
}

void addSummarize(CLI::App& app, TSummarizeOptions& o)
{
    CLI::App* c = app.add_subcommand("summarize", "One table of many runs: of sweep folders or of run records");
    c->add_option("inputs", o.Inputs, "Sweep folders and run records (JSON)")->required();
    // The check refuses any format name but the three at parse time.
    c->add_option("--format", o.Format, "csv, markdown or json")
        ->check(CLI::IsMember({"csv", "markdown", "json"}))
        ->capture_default_str();
    // Any grouping but the three names fails the parse.
    c->add_option("--group-by", o.GroupBy,
                  "shape, activations or algorithm: one row per value, each measure's mean and deviation over the "
                  "other factors, best first by the validation error (else the training error)")
        ->check(CLI::IsMember({"shape", "activations", "algorithm"}));
    c->add_option("--sort", o.Sort,
                  "A measure's column (such as validation_log_loss): rows, or groups by their mean, best first: "
                  "ascending, but descending for the accuracies (training_accuracy, ..., test_balanced_accuracy), "
                  "where higher is better; rows without the measure last");
    c->add_option("--out", o.Out, "Write to this file instead of the standard output");
}

void addReport(CLI::App& app, TReportOptions& o)
{
    CLI::App* c = app.add_subcommand(
        "report", "Write one self-contained HTML file of a run record or a sweep folder: tables and charts a person "
                  "can open in any browser or mail");
    c->add_option("input", o.Input, "A run record (JSON) or a sweep folder")->required();
    c->add_option("--out", o.Out, "The HTML file to write; - for the standard output")->required();
    // The network and data handles are kept so they can be made to need each other.
    CLI::Option* network = c->add_option(
        "--network", o.Network,
        "The network the run left (its SHA-256 must be the record's): adds the confusion matrix, ROC curves or the "
        "predictions, and the inputs' importance");
    CLI::Option* data = c->add_option("--data", o.Data,
                                      "The run's data, or its own validation or test file (checked against the record)");
    // Together with --part needing --data, a --part given without both files fails the parse.
    network->needs(data);
    data->needs(network);
    c->add_option("--part", o.Part,
                  "Which patterns of the data: training, validation, test or all (default: the test part when the run "
                  "held one out, else the validation part, else the training part)")
        ->check(CLI::IsMember({"training", "validation", "test", "all"}))
        ->needs(data);
    c->add_option("--log", o.Log, "The run's log from train --log: the training and validation errors per epoch");
    c->add_option("--repeats", o.Repeats, "Shuffles of each input column for its importance")->capture_default_str();
    c->add_option("--seed", o.Seed, "Seed of the shuffles")->capture_default_str();
}

// Binds two plain strings owned by main, since the command takes only its two paths.
void addExportC(CLI::App& app, std::string& network, std::string& header)
{
    CLI::App* c = app.add_subcommand("export-c", "Write the network as one dependency-free C header");
    c->add_option("network", network, "Network file (.crv)")->required();
    c->add_option("header", header, "Header to write (.h), - for the standard output")->required();
}

void addExportOnnx(CLI::App& app, std::string& network, std::string& model)
{
    CLI::App* c = app.add_subcommand(
        "export-onnx", "Write the network, with its scaling, as one ONNX model (double precision) for any ONNX runtime");
    c->add_option("network", network, "Network file (.crv)")->required();
    c->add_option("model", model, "Model to write (.onnx), - for the standard output")->required();
}

void addConvert(CLI::App& app, TConvertOptions& o)
{
    CLI::App* c = app.add_subcommand("convert", "Turn CSV text into a dataset file (.nld) or back");
    c->add_option("in", o.In, "File to read")->required();
    c->add_option("out", o.Out, "File to write; its extension says which kind")->required();
    c->add_option("--outputs", o.Outputs, "Target columns at the end of the CSV text; a column of class labels counts as one")
        ->capture_default_str();
    addTextReading(c, o.Classes, o.SkipBadRows);
}

}  // namespace

// Every options object is built here and lives until main returns. The references the add
// functions bind therefore stay valid through parsing and the run.
int main(int argc, char** argv)
{
    CLI::App app{"Corvalith on the command line: train, evaluate, export and convert without a display."};
    // require_subcommand(1) asks for exactly one subcommand, so a call with none fails the parse.
    // The dispatch below relies on this.
    app.require_subcommand(1);
    // CORVALITH_VERSION must expand to a string literal, because it is joined to the text before
    // it at compile time.
    app.set_version_flag("--version", "corvalith-cli " CORVALITH_VERSION);

    TTrainOptions train;
    addTrain(app, train);
    TReplayOptions replay;
    addReplay(app, replay);
    TEvaluateOptions evaluate;
    addEvaluate(app, evaluate);
    TNewOptions made;
    addNew(app, made);

    std::string network, header;
    addExportC(app, network, header);
    std::string onnxNetwork, onnxModel;
    addExportOnnx(app, onnxNetwork, onnxModel);
    TSweepOptions sweep;
    addSweep(app, sweep);
    TSummarizeOptions summarize;
    addSummarize(app, summarize);
    TImportanceOptions importance;
    addImportance(app, importance);
    TResponseOptions response;
    addResponse(app, response);
    TReportOptions report;
    addReport(app, report);

    TConvertOptions convert;
    addConvert(app, convert);

    try {
        // Options are filled in place during the parse. Help and version requests also arrive as
        // CLI::ParseError.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the error, help or version text and returns CLI11's code. That code is 0
        // for --help and --version, which map to kExitOk; any other code becomes
        // kExitBadArguments.
        const int status = app.exit(e);
        return status == 0 ? kExitOk : kExitBadArguments;
    }

    // The order of the tests does not change the outcome, since exactly one subcommand was parsed.
    try {
        if (app.got_subcommand("train"))
            return RunTrain(train);
        if (app.got_subcommand("replay"))
            return RunReplay(replay);
        if (app.got_subcommand("evaluate"))
            return RunEvaluate(evaluate);
        if (app.got_subcommand("new"))
            return RunNew(made);
        if (app.got_subcommand("sweep"))
            return RunSweep(sweep);
        if (app.got_subcommand("summarize"))
            return RunSummarize(summarize);
        if (app.got_subcommand("importance"))
            return RunImportance(importance);
        if (app.got_subcommand("response"))
            return RunResponse(response);
        if (app.got_subcommand("report"))
            return RunReport(report);
        if (app.got_subcommand("export-c"))
            return RunExportC(network, header);
        if (app.got_subcommand("export-onnx"))
            return RunExportOnnx(onnxNetwork, onnxModel);
        // convert is the only subcommand left, so reaching this line means it was the one given.
        return RunConvert(convert);
    } catch (...) {
        // Anything a command throws lands here. ErrorText and ExitCodeOf both take the exception
        // itself, so the message on the standard error and the exit status both come from what was
        // thrown.
        std::fprintf(stderr, "corvalith-cli: %s\n", ErrorText(std::current_exception()).c_str());
        return ExitCodeOf(std::current_exception());
    }
}
