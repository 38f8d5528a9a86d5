#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/OutputsApart.h"
#include "cli/SweepPlan.h"
#include "files/Sha256.h"
#include "files/TextDataset.h"
#include "training/RunRecord.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// What the signal handler reads: the process group of each running run (0 in
// a free slot), written only while the signals are blocked.
std::atomic<int> interrupted{0};
pid_t* runningGroups = nullptr;
std::size_t runningSlots = 0;

// An interrupt starts no further run and passes the signal on to the running
// ones, each in a process group of its own, so that each ends its epoch and
// keeps its outputs.
extern "C" void stopRuns(int signal)
{
    interrupted.store(1, std::memory_order_relaxed);
    for (std::size_t i = 0; i < runningSlots; ++i)
        if (runningGroups[i] > 0)
            kill(-runningGroups[i], signal);
}

class TBlockedInterrupts {
public:
    TBlockedInterrupts()
    {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        sigaddset(&block, SIGTERM);
        sigprocmask(SIG_BLOCK, &block, &previous_);
    }
    ~TBlockedInterrupts() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    TBlockedInterrupts(const TBlockedInterrupts&) = delete;
    TBlockedInterrupts& operator=(const TBlockedInterrupts&) = delete;
    const sigset_t& Previous() const { return previous_; }

private:
    sigset_t previous_;
};

std::string thisProgram()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("corvalith-cli") : self.string();
}

bool readFile(const std::string& fileName, std::string& text)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

// One sweep at a time in a folder: two would write the same runs' files.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& folder)
    {
        const std::string name = folder + "/sweep.lock";
        descriptor_ = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (descriptor_ < 0)
            throw CliError(kExitFailure, "Cannot open " + name + ": " + std::strerror(errno));
        if (flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            const std::string reason = std::strerror(errno);
            close(descriptor_);
            throw CliError(kExitFailure, held ? "Another sweep is running in " + folder
                                                    + ": wait for it to end, or give this one another --out"
                                              : "Cannot lock " + name + ": " + reason);
        }
    }
    ~TFolderLock() { close(descriptor_); }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int descriptor_ = -1;
};

// What this version computed a run with, and the data's bytes as they are now.
struct TDoneCheck {
    std::string DataSha256;
};

// The run's folder was planned with this very command: a sweep file changed
// since (another setting, another split) makes its runs anew.
bool plannedAlike(const TSweepRun& run)
{
    std::string text;
    if (!readFile(run.Folder + "/run.json", text))
        return false;
    const nlohmann::json planned = nlohmann::json::parse(text, nullptr, false);
    return planned.is_object() && planned.value("command", std::string()) == run.Command;
}

// A run is done when it was planned as it is now, its record reads back as a
// run of this version and arithmetic that was not stopped half-way, asked
// what the plan asks (a job queued for an earlier plan may have written it)
// from the plan's starting network, on the data as it is now, and the
// network beside it is the one the record names.
// The record and the network it names, both there.
bool outputsThere(const TSweepRun& run, TRunRecord& record)
{
    std::string text, reason, networkSha256;
    return readFile(run.Record, text) && ParseRunRecord(text, record, reason)
           && FileSha256Hex(run.Network, networkSha256, reason) && networkSha256 == record.ResultSha256;
}

bool isDone(const TSweepRun& run, const TDoneCheck& check)
{
    TRunRecord record;
    return plannedAlike(run) && outputsThere(run, record) && record.StopState != kStoppedByUser
           && record.Version == CORVALITH_VERSION && SameRunSettings(record, run.Settings)
           && record.NetworkSha256 == run.StartSha256 && AlgorithmCode(record.Settings.Algorithm) == run.AlgorithmCode
           && record.Arithmetic == ArithmeticOf(record.Settings.Algorithm) && !check.DataSha256.empty()
           && record.DataSha256 == check.DataSha256;
}

// run.json anew where it changed, through a temporary file and a rename; the
// folder's file system is synced once for all of them.
std::string writeRunDescription(const TSweepRun& run)
{
    std::error_code error;
    fs::create_directories(run.Folder, error);
    if (error || !fs::is_directory(run.Folder))
        return "cannot make its folder " + run.Folder + (error ? ": " + error.message() : ": a file has that name");
    const std::string name = run.Folder + "/run.json", content = SweepRunJson(run);
    std::string present;
    if (readFile(name, present) && present == content)
        return {};
    // Outputs of a line planned otherwise belong to no line of this plan.
    const std::pair<std::string, std::string> superseded[] = {{"record.json", "record.superseded.json"},
                                                              {"network.crv", "network.superseded.crv"}};
    for (const auto& [output, kept] : superseded)
        std::rename((run.Folder + "/" + output).c_str(), (run.Folder + "/" + kept).c_str());
    const std::string temporary = name + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out)
            return "cannot write " + temporary;
    }
    if (std::rename(temporary.c_str(), name.c_str()) != 0)
        return "cannot write " + name + ": " + std::strerror(errno);
    return {};
}

void syncFileSystem(const std::string& folder)
{
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        syncfs(descriptor);
        close(descriptor);
    }
}

// Writes every run's description, then the manifest (under its own name and
// as runs.txt) and the Slurm script; returns why each run whose folder
// cannot be written fails, by run.
std::map<const TSweepRun*, std::string> writePlan(const std::vector<TSweepRun>& runs, const std::string& folder,
                                                  bool slurm)
{
    std::map<const TSweepRun*, std::string> unwritable;
    for (const TSweepRun& run : runs)
        if (std::string problem = writeRunDescription(run); !problem.empty())
            unwritable[&run] = std::move(problem);
    syncFileSystem(folder);
    const std::string manifest = ManifestText(runs), name = ManifestName(manifest);
    WriteResult(folder + "/" + name, manifest);
    WriteResult(folder + "/runs.txt", manifest);
    if (slurm)
        WriteResult(folder + "/sweep.sbatch", SlurmScript(folder, name, manifest));
    return unwritable;
}

// A run's log, opened before its process starts so that the sweep knows
// whether the run's messages land there.
struct TLog {
    int Descriptor = -1;
    std::string Problem;  // why it cannot be written; empty when it can
};

TLog openLog(const TSweepRun& run)
{
    TLog log;
    const std::string name = run.Folder + "/log.txt";
    // Never through a link: the run's log replaces no file of anyone's.
    log.Descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (log.Descriptor < 0)
        log.Problem = "cannot write " + name + ": " + std::strerror(errno);
    return log;
}

// The run's process, after fork: a process group of its own (the sweep
// passes interrupts on to it), ended with the sweep even by kill -9, its
// output in its log or, when the log cannot be written, in the sweep's own
// error output.
[[noreturn]] void becomeRun(const TSweepRun& run, const TLog& log, pid_t sweep, const sigset_t& mask)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != sweep)
        _exit(127);
    const int output = log.Descriptor >= 0 ? log.Descriptor : STDERR_FILENO;
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0)
        dup2(nothing, STDIN_FILENO);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execl("/bin/sh", "sh", "-c", run.Command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

struct TRunning {
    const TSweepRun* Run;
    std::size_t Slot;
    std::string LogProblem;
    std::chrono::steady_clock::time_point Started;
};

struct TFailure {
    const TSweepRun* Run;
    std::string Reason;  // where to read why
};

struct TOutcome {
    std::vector<TFailure> Failed;
    std::vector<const TSweepRun*> Stopped;
};

// A run that ended with exit status 0 and a record of a run stopped by an
// interrupt, or that a signal ended during an interrupt with its outputs
// written; one killed before them failed.
bool wasStopped(const TSweepRun& run, int status)
{
    TRunRecord record;
    if (WIFSIGNALED(status))
        return interrupted.load() != 0 && outputsThere(run, record);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && outputsThere(run, record)
           && record.StopState == kStoppedByUser;
}

// Where to read why a run failed.
std::string failureReason(const TSweepRun& run, int status, const std::string& logProblem)
{
    const std::string where =
        logProblem.empty() ? run.Folder + "/log.txt" : run.Name + ": its messages are above (" + logProblem + ")";
    if (!WIFSIGNALED(status))
        return where;
    return where + "; killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status))
           + ") before it wrote its outputs";
}

class TRunner {
public:
    TRunner(std::size_t total, int jobs) : total_(total), groups_(std::size_t(jobs), 0)
    {
        runningGroups = groups_.data();
        runningSlots = groups_.size();
        struct sigaction action {};
        action.sa_handler = stopRuns;
        sigemptyset(&action.sa_mask);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaction(SIGINT, &action, &previousInt_);
        sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~TRunner()
    {
        sigaction(SIGINT, &previousInt_, nullptr);
        sigaction(SIGTERM, &previousTerm_, nullptr);
        runningSlots = 0;
        runningGroups = nullptr;
    }
    TRunner(const TRunner&) = delete;
    TRunner& operator=(const TRunner&) = delete;

    bool HasRoom() const { return running_.size() < groups_.size(); }
    bool Busy() const { return !running_.empty(); }

    void Start(const TSweepRun& run)
    {
        TLog log = openLog(run);
        if (!log.Problem.empty()) {
            std::fprintf(stderr, "corvalith-cli: run %s: %s; its messages follow here\n", run.Name.c_str(),
                         log.Problem.c_str());
            std::fflush(stderr);
        }
        std::fflush(stdout);
        const TBlockedInterrupts blocked;
        const pid_t sweep = getpid();
        const pid_t child = fork();
        if (child == 0)
            becomeRun(run, log, sweep, blocked.Previous());
        if (log.Descriptor >= 0)
            close(log.Descriptor);
        if (child < 0)
            throw CliError(kExitFailure, "Cannot start a run: the system refused a new process");
        setpgid(child, child);
        std::size_t slot = 0;
        while (groups_[slot] != 0)
            ++slot;
        groups_[slot] = child;
        running_[child] = {&run, slot, log.Problem, std::chrono::steady_clock::now()};
    }

    // Waits for one run to end and tells how it went.
    void WaitForOne(TOutcome& outcome)
    {
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0)
            return;  // an interrupt; the loop sees it
        const auto found = running_.find(done);
        if (found == running_.end())
            return;
        const TRunning ended = found->second;
        {
            const TBlockedInterrupts blocked;
            groups_[ended.Slot] = 0;
            running_.erase(found);
        }
        const TSweepRun& run = *ended.Run;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended.Started).count();
        const char* said = "done";
        if (wasStopped(run, status)) {
            outcome.Stopped.push_back(&run);
            said = "stopped";
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            outcome.Failed.push_back({&run, failureReason(run, status, ended.LogProblem)});
            said = "FAILED";
        }
        Report(said, run, seconds);
    }

    void Report(const char* said, const TSweepRun& run, double seconds)
    {
        std::printf("[%zu/%zu] %s %s (%.1f s)\n", ++finished_, total_, said, run.Name.c_str(), seconds);
        std::fflush(stdout);
    }

private:
    std::size_t total_, finished_ = 0;
    std::vector<pid_t> groups_;
    std::map<pid_t, TRunning> running_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

// Runs the lines, at most jobs at once. An interrupt starts no further run
// and reaches those running, which stop after their epoch and keep their
// outputs.
TOutcome runAll(const std::vector<const TSweepRun*>& todo, int jobs,
                const std::map<const TSweepRun*, std::string>& unwritable)
{
    TOutcome outcome;
    TRunner runner(todo.size(), jobs);
    std::size_t next = 0;
    while ((next < todo.size() && !interrupted.load()) || runner.Busy()) {
        while (next < todo.size() && runner.HasRoom() && !interrupted.load()) {
            const TSweepRun& run = *todo[next++];
            if (const auto problem = unwritable.find(&run); problem != unwritable.end()) {
                outcome.Failed.push_back({&run, run.Name + ": " + problem->second});
                runner.Report("FAILED", run, 0);
                continue;
            }
            runner.Start(run);
        }
        if (runner.Busy())
            runner.WaitForOne(outcome);
    }
    return outcome;
}

// The sweep's files and its runs' replace neither the sweep file nor the data.
void checkOutputsApart(const std::vector<TSweepRun>& runs, const std::string& folder, const TSweepOptions& options,
                       const std::string& data)
{
    const std::string manifest = ManifestText(runs);
    std::vector<TNamedFile> outputs = {{"The manifest", folder + "/runs.txt"},
                                       {"The manifest", folder + "/" + ManifestName(manifest)}};
    if (options.Slurm)
        outputs.push_back({"The Slurm script", folder + "/sweep.sbatch"});
    for (const TSweepRun& run : runs)
        for (const char* file : {"run.json", "start.crv", "network.crv", "record.json", "log.txt"})
            outputs.push_back({"The file of run " + run.Name, run.Folder + "/" + file});
    CheckOutputsApartFromInputs(outputs, {{"the sweep file", options.Design}, {"the data", data}});
}

}  // namespace

int RunSweep(const TSweepOptions& options)
{
    const TSweepDesign design = ReadSweepDesign(options.Design);
    std::error_code error;
    const std::string asked = fs::absolute(options.Out, error).string();
    if (ControlCharacterAt(asked) != std::string::npos)
        throw CliError(kExitBadArguments, "--out " + ShownText(asked)
                                              + ": the folder's name holds a control character, which would break "
                                                "the manifest's lines; choose another");
    fs::create_directories(options.Out, error);
    if (error || !fs::is_directory(options.Out))
        throw CliError(kExitFailure, "Cannot make the folder " + options.Out
                                         + (error ? ": " + error.message() : std::string(": a file has that name")));
    const std::string folder = fs::canonical(options.Out).string();
    const std::vector<TSweepRun> runs = PlanSweep(design, folder, thisProgram());
    checkOutputsApart(runs, folder, options, design.Data);
    const TFolderLock lock(folder);
    TDoneCheck check;
    std::string hashError;
    if (!options.PlanOnly && !options.Slurm && !FileSha256Hex(design.Data, check.DataSha256, hashError))
        throw CliError(kExitBadInput, hashError);
    std::vector<char> done;
    for (const TSweepRun& run : runs)
        done.push_back(!options.PlanOnly && !options.Slurm && isDone(run, check));
    const std::map<const TSweepRun*, std::string> unwritable = writePlan(runs, folder, options.Slurm);
    std::printf("%zu runs in %s/%s\n", runs.size(), folder.c_str(), ManifestName(ManifestText(runs)).c_str());
    if (options.Slurm)
        std::printf("Submit them with: sbatch %s\n", ShellQuoted(folder + "/sweep.sbatch").c_str());
    if (options.PlanOnly || options.Slurm) {
        for (const auto& [run, problem] : unwritable)
            std::fprintf(stderr, "corvalith-cli: run %s %s\n", run->Name.c_str(), problem.c_str());
        return unwritable.empty() ? kExitOk : kExitRunFailed;
    }

    std::vector<const TSweepRun*> todo;
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (!done[r])
            todo.push_back(&runs[r]);
    if (todo.size() < runs.size())
        std::printf("%zu runs already done, %zu to run\n", runs.size() - todo.size(), todo.size());
    std::fflush(stdout);
    const int jobs = options.Jobs > 0 ? options.Jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    interrupted.store(0);
    const TOutcome outcome = runAll(todo, jobs, unwritable);
    if (!outcome.Failed.empty()) {
        std::printf("%zu of %zu runs failed; each one's messages are in its log.txt:\n", outcome.Failed.size(),
                    todo.size());
        for (const TFailure& failure : outcome.Failed)
            std::printf("  %s\n", failure.Reason.c_str());
    }
    if (interrupted.load()) {
        std::printf("Interrupted: %zu runs stopped and kept their outputs; run the same command again to go on where "
                    "the sweep stopped\n",
                    outcome.Stopped.size());
        return kExitFailure;
    }
    if (outcome.Failed.empty()) {
        std::printf("Every run done. Summary: corvalith-cli summarize %s\n", ShellQuoted(folder).c_str());
        return kExitOk;
    }
    return kExitRunFailed;
}
