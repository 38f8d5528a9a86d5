/*
 * Makes a network from a request and trains it on in-memory matrices, returning the network, its
 * untrained file bytes, a filled run record and that record as JSON. The shape is checked first.
 * The network is then built and encoded, and the settings are resolved and refused before the data
 * is hashed. Only after that are training rows loaded, run and freed.
 */
#include "training/FitArrays.h"

#include "engine/Errors.h"
#include "files/DatasetFile.h"
#include "files/NetFile.h"
#include "files/Sha256.h"
#include "training/RecordedRun.h"
#include "training/RunSettings.h"

namespace {

// Hashes the dataset file bytes that the matrices and class names encode into; a dataset the
// encoder refuses raises BadInput with its reason.
std::string datasetSha256(const TMatrix& inputs, const TMatrix& targets, const std::vector<std::string>& classNames)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!EncodeDataset(inputs, targets, bytes, reason, classNames))
        throw TError(TErrorKind::BadInput, reason);
    return Sha256Hex(bytes);
}

TRunRecord settingsOf(const TFitRequest& request, const TNeuroNet& net, const std::vector<std::uint8_t>& netBytes)
{
    TRunRecord record;
    TTrainingSettings& settings = record.Settings;
    settings.Algorithm = request.Algorithm;
    // An option left out takes the algorithm's own default, and ValidationPercent takes 0.
    settings.MaxIterations = request.MaxIterations.value_or(DefaultIterations(request.Algorithm));
    settings.WeightDecay = request.WeightDecay.value_or(DefaultWeightDecay(request.Algorithm));
    settings.ValidationPercent = request.ValidationPercent.value_or(0);
    settings.SplitSeed = request.Seed;
    settings.Threads = request.Threads;
    // The settings are checked before the version and hashes are filled, so a refused run raises
    // before any hashing work.
    if (const std::optional<TSettingProblem> problem = FindOptionProblem(record))
        throw TError(TErrorKind::Refused, OptionProblemText(*problem));
    record.Version = CORVALITH_VERSION;
    record.NetworkSha256 = Sha256Hex(netBytes);
    record.NetworkShape = ShapeText(net);
    return record;
}

}  // namespace

TFitResult FitArrays(const TFitRequest& request, const TMatrix& inputs, const TMatrix& targets)
{
    // The limits new holds a shape to, which MakeNetwork would meet by clamping.
    std::string shape, reason;
    // Sizes {4, 8, 2} join as "4-8-2", the text ParseShape reads.
    for (const int size : request.Shape.Sizes)
        shape += (shape.empty() ? "" : "-") + std::to_string(size);
    std::vector<int> sizes;
    if (!ParseShape(shape, sizes, reason))
        throw TError(TErrorKind::BadArgument, reason);
    TFitResult result;
    result.Net = MakeNetwork(request.Shape, request.Seed);
    TNeuroNet& net = *result.Net;
    // A network made from raw columns is made as new --from-data makes it,
    // its classes named from the start.
    if (!request.Encoding.Empty()) {
        net.InputEncoding = request.Encoding;
        net.ClassNames = request.ClassNames;
    }
    // Encoded before training, so these bytes hold the starting weights that the record's network
    // hash names.
    result.StartBytes = EncodeNetFile(net);
    result.Record = settingsOf(request, net, result.StartBytes);
    TRunRecord& record = result.Record;
    record.DataSha256 = datasetSha256(inputs, targets, request.ClassNames);
    TDatasetRows rows;
    if (!LoadTrainingSet(inputs, targets, net, rows))
        throw TError(TErrorKind::BadInput, "The data holds no pattern");
    rows.ClassNames = request.ClassNames;
    AdoptClassNames(net, rows);
    ResolveRunParts(record.Settings, rows.PatternCount(), false, !request.ValidationPercent, true);
    TMatrix errors;
    int stopState = kRunning;
    TRunListeners listeners;
    // Loaded rows are freed exactly once on either path: the catch frees them and rethrows, and
    // the normal path frees them after the run.
    try {
        RunAndRecord(net, rows, errors, record, stopState, {}, {}, listeners);
    } catch (...) {
        FreeTrainingSet(net, rows);
        throw;
    }
    FreeTrainingSet(net, rows);
    result.RecordJson = RunRecordJson(record);
    return result;
}
