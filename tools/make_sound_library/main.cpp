// make_sound_library: synthesises the pad library (every timbre in every key) as seamless MP3
// loops with notes.json and pads.json, packed as notes-data.zip; or checks a finished archive.

#include <charconv>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "library_check.h"
#include "sound_library_builder.h"

namespace {

using namespace velmora::soundlib;

// A failed check and an exception both exit with 1, while a bad command line exits with 2, so
// scripts can tell them apart.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: make_sound_library --out DIR [--quick] [--seed N] [--jobs N]\n"
    "       make_sound_library --check ARCHIVE [--jobs N]\n"
    "  --out DIR      write DIR/notes-data.zip (the unpacked files stay in DIR/notes)\n"
    "  --quick        a small library for tests: two timbres, short loops\n"
    "  --seed N       random seed (default 1); a seed always gives the same library\n"
    "  --jobs N       worker threads (default: one per core)\n"
    "  --check FILE   decode every loop of an archive and print its seam, tuning and level\n";

// Accepts the text only if the number uses all of it. For the unsigned types used here, "12x",
// "-1", "+1", an empty string and a value too large for the type all give nullopt.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int usageError(const std::string& message) {
    std::cerr << "make_sound_library: " << message << "\n" << kUsage;
    return kExitUsage;
}

}  // namespace

// Reads all arguments before any work starts, so a bad one stops the run before a file is touched.
// When an option is repeated, the last value wins.
int main(int argc, char** argv) {
    BuildOptions options;
    std::optional<std::string> out;
    std::optional<std::string> check;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i on to the value it returns, so the loop's own ++i then lands on the next option.
        // Call it once per option; a second call would consume another argument.
        auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        // Exits at once, so later arguments are not looked at, and the text goes to stdout because
        // it was asked for; usageError() writes to stderr.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--out" || arg == "--check") {
            const auto path = value();
            if (!path || path->empty()) return usageError(std::string(arg) + " needs a path");
            (arg == "--out" ? out : check) = std::string(*path);
        } else if (arg == "--seed") {
            const auto text = value();
            const auto seed = text ? parseNumber<std::uint64_t>(*text) : std::nullopt;
            if (!seed) return usageError("--seed needs a whole number");
            options.seed = *seed;
        } else if (arg == "--jobs") {
            const auto text = value();
            const auto jobs = text ? parseNumber<unsigned>(*text) : std::nullopt;
            // Zero parses as a number, so it needs its own test.
            if (!jobs || *jobs == 0) return usageError("--jobs needs a positive number");
            options.jobs = *jobs;
        } else {
            return usageError("unknown argument " + std::string(arg));
        }
    }
    // Equal means both were given or neither was; exactly one mode must be chosen.
    if (out.has_value() == check.has_value()) return usageError("give either --out or --check");

    try {
        if (check) {
            // Of the parsed options, only jobs matters in this mode. The report is printed before
            // the exit status is chosen, so a failing archive still shows its details.
            const LibraryCheckResult result = LibraryCheck::run(*check, options.jobs);
            LibraryCheck::print(result, std::cout);
            return result.passed() ? 0 : kExitFailure;
        }
        options.outDir = *out;
        std::cout << "Building the " << (options.quick ? "quick" : "full") << " sound library in "
                  << options.outDir.string() << "\n";
        const BuildReport report = SoundLibraryBuilder::build(options, std::cout);
        std::cout << std::fixed << std::setprecision(1) << "Wrote " << report.archive.string()
                  << ": " << report.files << " loops, " << report.archiveBytes << " bytes, in "
                  << report.seconds << " s\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_sound_library: " << e.what() << "\n";
        return kExitFailure;
    }
}
