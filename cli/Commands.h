#pragma once

#include <string>

// The commands of corvalith-cli. Each returns its exit status or throws
// CliError; what they print goes to standard output, messages to standard
// error.

struct TEvaluateOptions {
    std::string Network, Data, Out;
    int Outputs = -1;  // the text's target columns; -1: as many as the network has, when present
};
int RunEvaluate(const TEvaluateOptions& options);

int RunExportC(const std::string& network, const std::string& header);

struct TConvertOptions {
    std::string In, Out;
    int Outputs = 1;  // the text's target columns
};
int RunConvert(const TConvertOptions& options);
