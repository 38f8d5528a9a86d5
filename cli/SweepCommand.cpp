#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/ExitCode.h"
#include "cli/SweepPlan.h"
#include "training/RunRecord.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

std::atomic<int> interrupted{0};

extern "C" void stopLaunching(int)
{
    interrupted.store(1, std::memory_order_relaxed);
}

std::string thisProgram()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("corvalith-cli") : self.string();
}

std::string fileText(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The run's folder was planned with this very command: a sweep file changed
// since (another setting, another split) makes its runs anew.
bool plannedAlike(const TSweepRun& run)
{
    const nlohmann::json planned = nlohmann::json::parse(fileText(run.Folder + "/run.json"), nullptr, false);
    return planned.is_object() && planned.value("command", std::string()) == run.Command;
}

// A run is done when it was planned as it is now, its record reads back as a
// run that was not stopped half-way, and its network is there beside it.
bool isDone(const TSweepRun& run)
{
    std::ifstream in(run.Record, std::ios::binary);
    if (!in || !fs::exists(run.Network) || !plannedAlike(run))
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    TRunRecord record;
    std::string reason;
    return ParseRunRecord(text.str(), record, reason) && record.StopState != kStoppedByUser;
}

std::string manifest(const std::vector<TSweepRun>& runs)
{
    std::string text;
    for (const TSweepRun& run : runs)
        text += run.Command + "\n";
    return text;
}

// A job array of one task per manifest line, each task's output beside the script.
std::string slurmScript(const std::string& folder, std::size_t runs)
{
    return "#!/bin/sh\n"
           "#SBATCH --job-name=corvalith-sweep\n"
           "#SBATCH --array=0-" + std::to_string(runs - 1) + "\n"
           "#SBATCH --ntasks=1\n"
           "#SBATCH --cpus-per-task=1\n"
           "#SBATCH --output=/dev/null\n"
           "# Task i runs line i + 1 of runs.txt; its output goes beside the script, by\n"
           "# the shell, as a directive cannot quote a folder with blanks in its name.\n"
           "line=$(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" " + ShellQuoted(folder + "/runs.txt") + ")\n"
           "exec /bin/sh -c \"$line\" > " + ShellQuoted(folder) + "/slurm-\"$SLURM_ARRAY_JOB_ID\"_\"$SLURM_ARRAY_TASK_ID\".out 2>&1\n";
}

void writePlan(const std::vector<TSweepRun>& runs, const std::string& folder, bool slurm)
{
    for (const TSweepRun& run : runs) {
        std::error_code error;
        fs::create_directories(run.Folder, error);
        if (error)
            throw CliError(kExitFailure, "Cannot make the folder " + run.Folder + ": " + error.message());
        WriteResult(run.Folder + "/run.json", SweepRunJson(run));
    }
    WriteResult(folder + "/runs.txt", manifest(runs));
    if (slurm)
        WriteResult(folder + "/sweep.sbatch", slurmScript(folder, runs.size()));
}

// Starts a run's line in a shell of its own, its output in log.txt beside its record.
pid_t start(const TSweepRun& run)
{
    const std::string log = run.Folder + "/log.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0)
            dup2(nothing, STDIN_FILENO);
        execl("/bin/sh", "sh", "-c", run.Command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

struct TRunning {
    const TSweepRun* Run;
    std::chrono::steady_clock::time_point Started;
};

// Runs the lines, at most jobs at once; returns the runs that failed. An
// interrupt starts no further run and waits for those running, which stop
// after their epoch and keep their outputs.
std::vector<const TSweepRun*> runAll(const std::vector<const TSweepRun*>& todo, int jobs)
{
    struct sigaction action {}, previousInt {}, previousTerm {};
    action.sa_handler = stopLaunching;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    std::map<pid_t, TRunning> running;
    std::vector<const TSweepRun*> failed;
    std::size_t next = 0, finished = 0;
    while ((next < todo.size() && !interrupted.load()) || !running.empty()) {
        while (next < todo.size() && int(running.size()) < jobs && !interrupted.load()) {
            const pid_t child = start(*todo[next]);
            if (child < 0)
                throw CliError(kExitFailure, "Cannot start a run: the system refused a new process");
            running[child] = {todo[next++], std::chrono::steady_clock::now()};
        }
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0)
            continue;  // an interrupt; the loop sees it
        const auto found = running.find(done);
        if (found == running.end())
            continue;
        const TSweepRun& run = *found->second.Run;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - found->second.Started).count();
        running.erase(found);
        const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok)
            failed.push_back(&run);
        std::printf("[%zu/%zu] %s %s (%.1f s)\n", ++finished, todo.size(), ok ? "done" : "FAILED", run.Name.c_str(),
                    seconds);
        std::fflush(stdout);
    }
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    return failed;
}

}  // namespace

int RunSweep(const TSweepOptions& options)
{
    const TSweepDesign design = ReadSweepDesign(options.Design);
    std::error_code error;
    fs::create_directories(options.Out, error);
    if (error || !fs::is_directory(options.Out))
        throw CliError(kExitFailure, "Cannot make the folder " + options.Out
                                         + (error ? ": " + error.message() : std::string(": a file has that name")));
    const std::string folder = fs::canonical(options.Out).string();
    const std::vector<TSweepRun> runs = PlanSweep(design, folder, thisProgram());
    std::vector<char> done;
    for (const TSweepRun& run : runs)
        done.push_back(isDone(run));
    writePlan(runs, folder, options.Slurm);
    std::printf("%zu runs in %s/runs.txt\n", runs.size(), folder.c_str());
    if (options.Slurm)
        std::printf("Submit them with: sbatch %s\n", ShellQuoted(folder + "/sweep.sbatch").c_str());
    if (options.PlanOnly || options.Slurm)
        return kExitOk;

    std::vector<const TSweepRun*> todo;
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (!done[r])
            todo.push_back(&runs[r]);
    if (todo.size() < runs.size())
        std::printf("%zu runs already done, %zu to run\n", runs.size() - todo.size(), todo.size());
    std::fflush(stdout);
    const int jobs = options.Jobs > 0 ? options.Jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    interrupted.store(0);
    const std::vector<const TSweepRun*> failed = runAll(todo, jobs);
    if (interrupted.load()) {
        std::printf("Interrupted: run the same command again to go on where the sweep stopped\n");
        return kExitFailure;
    }
    if (failed.empty()) {
        std::printf("Every run done. Summary: corvalith-cli summarize %s\n", ShellQuoted(folder).c_str());
        return kExitOk;
    }
    std::printf("%zu of %zu runs failed; each one's messages are in its log.txt:\n", failed.size(), todo.size());
    for (const TSweepRun* run : failed)
        std::printf("  %s/log.txt\n", run->Folder.c_str());
    return kExitRunFailed;
}
