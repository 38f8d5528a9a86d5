/*
 * Tests that the process starts in the standard floating-point mode, and that TTrainingRun and
 * TBatchEngine throw std::runtime_error when the MXCSR or x87 control word differs. The refusal
 * must name what differs, and the refused run must leave the mode untouched. Each case prepares a
 * fresh clone of one random net first. It then sets the altered mode inside a KeepMode scope, so
 * the original mode comes back before the next case.
 */
#include "engine/FloatingPointMode.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/ThreadTestParts.h"
#include "training/BatchEngine.h"
#include "training/TrainingRun.h"

// A run refuses to start in a floating-point mode that would give it other
// bits, naming what is wrong, and leaves the mode as it found it.
namespace {

// Puts back the mode the test found, whatever the test did to it.
class KeepMode {
public:
    // The mode is saved on construction and restored in the destructor, so it comes back even when
    // an assertion fails or an exception leaves the scope.
    KeepMode() : saved_(CurrentFloatingPointMode()) {}
    ~KeepMode() { SetFloatingPointMode(saved_); }
    // Copying is deleted so the restore happens exactly once.
    KeepMode(const KeepMode&) = delete;
    KeepMode& operator=(const KeepMode&) = delete;

private:
    TFloatingPointMode saved_;
};

TEST(FloatingPointMode, TheProgramStartsInTheStandardMode)
{
    // The test relies on every other test restoring the mode, as KeepMode does.
    EXPECT_EQ(CurrentFloatingPointMode(), kStandardFloatingPointMode);
    EXPECT_EQ(FloatingPointModeProblem(kStandardFloatingPointMode), std::nullopt);
    EXPECT_NO_THROW(RequireStandardFloatingPointMode());
}

TEST(FloatingPointMode, ARunStartedInAnotherModeIsRefusedByName)
{
    const TFloatingPointMode standard = kStandardFloatingPointMode;
    struct Case {
        const char* what;
        TFloatingPointMode mode;
        const char* named;
    };
    // Each case flips one standard control bit. In MXCSR, 0x8000 is flush-to-zero, 0x0040 is
    // denormals-are-zero, 0x4000 and 0x6000 set the rounding field, and clearing 0x0400 unmasks
    // overflow. In the x87 word, 0x0400 rounds down and clearing 0x0100 lowers the precision. The
    // first expected text implies a standard MXCSR of 0x1f80, since 0x1f80 | 0x8000 = 0x9f80.
    const Case cases[] = {
        {"flush-to-zero", {standard.Mxcsr | 0x8000, standard.X87}, "flush-to-zero is on (MXCSR 0x9f80"},
        {"denormals-are-zero", {standard.Mxcsr | 0x0040, standard.X87}, "denormals-are-zero is on"},
        {"SSE rounding up", {standard.Mxcsr | 0x4000, standard.X87}, "the SSE unit rounds up"},
        {"SSE rounding toward zero", {standard.Mxcsr | 0x6000, standard.X87}, "the SSE unit rounds toward zero"},
        {"x87 rounding down", {standard.Mxcsr, std::uint16_t(standard.X87 | 0x0400)}, "the x87 unit rounds down"},
        {"x87 in double precision", {standard.Mxcsr, std::uint16_t(standard.X87 & ~0x0100)},
         "rounds to less than its 64-bit mantissa"},
        {"overflow traps", {standard.Mxcsr & ~0x0400u, standard.X87}, "SSE floating-point exceptions trap"},
    };
    std::mt19937_64 generator(3);
    const TNeuroNet start = RandomNet({2, 4, 1}, {2, 0}, 0.5, generator);
    const TDatasetRows rows = RandomRows(start, 20, 1, generator);
    for (const Case& c : cases) {
        for (const TAlgorithm algorithm : {TAlgorithm::ErrorBackPropagation, TAlgorithm::Resilient}) {
            SCOPED_TRACE(std::string(c.what) + ", " + AlgorithmName(algorithm));
            // Cloning gives every case and algorithm the same starting weights.
            std::unique_ptr<TNeuroNet> net = start.Clone();
            net->BeginTraining();
            SetRangesFromData(*net, rows);
            TMatrix errors;
            std::string refusal;
            {
                const KeepMode keep;
                SetFloatingPointMode(c.mode);
                try {
                    // The refusal may come from the constructor or from Run, and either is caught.
                    TTrainingRun run(*net, rows, errors, TTrainingSettings(algorithm, 3));
                    int stopState = 0;
                    run.Run(stopState, {}, {});
                } catch (const std::runtime_error& e) {
                    refusal = e.what();
                }
                // Checked inside the scope, before KeepMode puts the original mode back.
                EXPECT_EQ(CurrentFloatingPointMode(), c.mode) << "the run changed the mode it refused";
            }
            EXPECT_NE(refusal.find("Training needs the processor's standard floating-point mode"), std::string::npos)
                << refusal;
            EXPECT_NE(refusal.find(c.named), std::string::npos) << refusal;
        }
    }
}

TEST(FloatingPointMode, TheBatchEngineRefusesToBeMadeInAnotherMode)
{
    std::mt19937_64 generator(4);
    TNeuroNet net = RandomNet({2, 3, 1}, {2, 0}, 0.5, generator);
    const TDatasetRows rows = RandomRows(net, 10, 1, generator);
    net.BeginTraining();
    SetRangesFromData(net, rows);
    const KeepMode keep;
    // ASSERT stops the test if the rounding cannot be changed, since the expected throw would then
    // not be reached.
    ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
    EXPECT_THROW(TBatchEngine(net, rows), std::runtime_error);
}

}  // namespace
