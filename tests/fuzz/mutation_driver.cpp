// A small stand-in for libFuzzer, for machines without clang and for the sanitizer
// build, which is made with g++: it feeds the seed inputs and then mutated copies of
// them to LLVMFuzzerTestOneInput for a bounded time. It has no coverage feedback; what
// it keeps for further mutation are the inputs that parse, as those reach furthest into
// the reader. The random sequence is fixed by --seed, so a run can be repeated.
//
//   form_reader_fuzz_loop [--seconds=N] [--seed=N] [--timeout=N] [--max-len=N]
//                         [--dict=FILE] [--artifact-prefix=PATH] SEED_FILE_OR_DIR...
//
// A fault (the target's own report, a crash, a sanitizer report) leaves the input that
// caused it in PATH + "crash", an input that runs longer than --timeout seconds in
// PATH + "timeout"; both can be replayed by giving the file as the only seed.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/form_reader.h"

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_LOOP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_LOOP_SANITIZED 1
#endif
#endif
#ifdef FUZZ_LOOP_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Clock = std::chrono::steady_clock;

// ---- What a fault leaves behind -------------------------------------------------------

// The input being run, where the signal handlers and the sanitizer's death callback can
// reach it without allocating.
const uint8_t* volatile currentData = nullptr;
volatile size_t currentSize = 0;
std::string crashPath, timeoutPath;
std::atomic<int64_t> currentStartNs{0};  // 0 while no input runs.

void SaveCurrentInput(const char* path) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const uint8_t* data = currentData;
    size_t left = currentSize;
    while (data && left > 0) {
        ssize_t written = write(fd, data, left);
        if (written <= 0) break;
        data += written;
        left -= static_cast<size_t>(written);
    }
    close(fd);
    const char note[] = "\nmutation loop: the input that failed is saved in ";
    (void)!write(2, note, sizeof note - 1);
    (void)!write(2, path, std::strlen(path));
    (void)!write(2, "\n", 1);
}

void OnFatalSignal(int signal) {
    SaveCurrentInput(crashPath.c_str());
    ::signal(signal, SIG_DFL);
    raise(signal);
}

#ifdef FUZZ_LOOP_SANITIZED
void OnSanitizerDeath() { SaveCurrentInput(crashPath.c_str()); }
#endif

void InstallFaultHandlers() {
#ifdef FUZZ_LOOP_SANITIZED
    // The sanitizers handle the crashing signals themselves and report first.
    __sanitizer_set_death_callback(OnSanitizerDeath);
    ::signal(SIGABRT, OnFatalSignal);
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(s, OnFatalSignal);
#endif
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Ends the run when one input takes too long: a hang is a fault like a crash.
void WatchForHangs(int timeoutSeconds) {
    std::thread([timeoutSeconds] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            int64_t start = currentStartNs.load();
            if (start != 0 && NowNs() - start > int64_t{timeoutSeconds} * 1000000000) {
                std::fprintf(stderr, "mutation loop: an input ran longer than %d s\n", timeoutSeconds);
                SaveCurrentInput(timeoutPath.c_str());
                _exit(70);
            }
        }
    }).detach();
}

void RunOne(const std::string& input) {
    // An exactly sized copy on the heap, as libFuzzer passes it, so that AddressSanitizer
    // sees a read even one byte past the end.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size()]);
    std::memcpy(copy.get(), input.data(), input.size());
    currentData = copy.get();
    currentSize = input.size();
    currentStartNs.store(NowNs());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
    currentStartNs.store(0);
    currentData = nullptr;
    currentSize = 0;
}

// ---- Inputs -------------------------------------------------------------------------

bool ReadFile(const std::string& path, std::string& contents) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    contents = bytes.str();
    return true;
}

// Every regular file named, and every regular file in a directory named, in name order.
std::vector<std::string> LoadSeeds(const std::vector<std::string>& paths) {
    std::vector<std::string> seeds;
    for (const std::string& path : paths) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            std::fprintf(stderr, "mutation loop: cannot read %s\n", path.c_str());
            std::exit(2);
        }
        std::vector<std::string> files;
        if (S_ISDIR(info.st_mode)) {
            if (DIR* dir = opendir(path.c_str())) {
                while (dirent* entry = readdir(dir)) {
                    std::string file = path + "/" + entry->d_name;
                    struct stat fileInfo {};
                    if (stat(file.c_str(), &fileInfo) == 0 && S_ISREG(fileInfo.st_mode)) files.push_back(file);
                }
                closedir(dir);
            }
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const std::string& file : files) {
            std::string contents;
            if (!ReadFile(file, contents)) {
                std::fprintf(stderr, "mutation loop: cannot read %s\n", file.c_str());
                std::exit(2);
            }
            seeds.push_back(contents);
        }
    }
    return seeds;
}

// A dictionary in libFuzzer's format: one "quoted token" a line, optionally after a
// name and '='; \\, \" and \xNN are the escapes; '#' starts a comment line.
std::vector<std::string> LoadDictionary(const std::string& path) {
    std::vector<std::string> tokens;
    std::string text;
    if (!ReadFile(path, text)) {
        std::fprintf(stderr, "mutation loop: cannot read the dictionary %s\n", path.c_str());
        std::exit(2);
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t open = line.find('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos) continue;
        std::string token;
        for (size_t i = open + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
                if (line[i] == 'x' && i + 2 < line.size()) {
                    token += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                    continue;
                }
            }
            token += line[i];
        }
        if (!token.empty()) tokens.push_back(token);
    }
    return tokens;
}

// ---- Mutations ----------------------------------------------------------------------

class Mutator {
public:
    Mutator(uint64_t seed, std::vector<std::string> dictionary, size_t maxLen)
        : random_(seed), dictionary_(std::move(dictionary)), maxLen_(maxLen) {}

    std::string Mutate(const std::string& base, const std::vector<std::string>& pool) {
        std::string input = base;
        int count = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < count; ++i) MutateOnce(input, pool);
        if (input.size() > maxLen_) input.resize(maxLen_);
        return input;
    }

    size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

private:
    char SyntaxByte() {
        static const char bytes[] = "{}=[],\"\\#\n\r\t -0123456789aAzZ_.\x80\xC0\xFF";
        return bytes[Below(sizeof bytes)];  // The terminating zero is a byte worth trying too.
    }

    std::string Token() {
        static const char* const extremes[] = {"0",
                                               "-1",
                                               "1000000",
                                               "1000001",
                                               "-1000001",
                                               "16777215",
                                               "16777216",
                                               "2147483648",
                                               "999999999999",
                                               "-999999999999",
                                               "9223372036854775807",
                                               "-9223372036854775809",
                                               "99999999999999999999999999"};
        if (dictionary_.empty() || Below(4) == 0) return extremes[Below(sizeof extremes / sizeof extremes[0])];
        return dictionary_[Below(dictionary_.size())];
    }

    void MutateOnce(std::string& input, const std::vector<std::string>& pool) {
        size_t at = Below(input.size() + 1);
        switch (Below(10)) {
            case 0:  // Flip one bit.
                if (!input.empty()) input[Below(input.size())] ^= static_cast<char>(1u << Below(8));
                break;
            case 1:  // Overwrite a byte with one the syntax cares about.
                if (!input.empty()) input[Below(input.size())] = SyntaxByte();
                break;
            case 2: input.insert(at, 1, SyntaxByte()); break;
            case 3:  // Drop a stretch.
                if (!input.empty()) input.erase(Below(input.size()), 1 + Below(std::min<size_t>(input.size(), 64)));
                break;
            case 4: {  // Copy a stretch elsewhere: objects and lists inside themselves.
                if (input.empty()) break;
                size_t from = Below(input.size());
                std::string piece = input.substr(from, 1 + Below(std::min<size_t>(input.size() - from, 256)));
                input.insert(Below(input.size() + 1), piece);
                break;
            }
            case 5: input.insert(at, Token()); break;
            case 6: {  // Replace a run of digits with a number at or past some limit.
                size_t digit = input.find_first_of("0123456789", Below(input.size() + 1));
                if (digit == std::string::npos) break;
                size_t end = input.find_first_not_of("0123456789", digit);
                input.replace(digit, (end == std::string::npos ? input.size() : end) - digit, Token());
                break;
            }
            case 7: {  // Splice: this input's head with another one's tail.
                if (pool.empty()) break;
                const std::string& other = pool[Below(pool.size())];
                input = input.substr(0, at) + other.substr(Below(other.size() + 1));
                break;
            }
            case 8: input.resize(at); break;
            case 9: {  // Repeat a short stretch many times: long numbers, deep nesting.
                if (input.empty()) break;
                size_t from = Below(input.size());
                std::string piece = input.substr(from, 1 + Below(std::min<size_t>(input.size() - from, 16)));
                size_t times = 2 + Below(63);
                std::string repeated;
                for (size_t i = 0; i < times; ++i) repeated += piece;
                input.insert(from, repeated);
                break;
            }
        }
    }

    std::mt19937_64 random_;
    std::vector<std::string> dictionary_;
    size_t maxLen_;
};

bool Parses(const std::string& input) {
    try {
        tk::ParseFormDescription(input, "FUZZFORM");
        return true;
    } catch (const tk::EFormDescriptionError&) {
        return false;
    }
}

bool Option(const std::string& argument, const char* name, std::string& value) {
    std::string prefix = std::string("--") + name + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 30;
    uint64_t seed = 1;
    int timeout = 10;
    size_t maxLen = 4096;
    std::string dictionaryPath, artifactPrefix = "./";
    std::vector<std::string> seedPaths;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i], value;
        if (Option(argument, "seconds", value))
            seconds = std::stod(value);
        else if (Option(argument, "seed", value))
            seed = std::stoull(value);
        else if (Option(argument, "timeout", value))
            timeout = std::stoi(value);
        else if (Option(argument, "max-len", value))
            maxLen = std::stoul(value);
        else if (Option(argument, "dict", value))
            dictionaryPath = value;
        else if (Option(argument, "artifact-prefix", value))
            artifactPrefix = value;
        else if (argument.compare(0, 2, "--") == 0) {
            std::fprintf(stderr, "mutation loop: unknown option %s\n", argument.c_str());
            return 2;
        } else
            seedPaths.push_back(argument);
    }
    crashPath = artifactPrefix + "crash";
    timeoutPath = artifactPrefix + "timeout";
    // What an earlier run left would be taken for this run's finding.
    unlink(crashPath.c_str());
    unlink(timeoutPath.c_str());

    std::vector<std::string> pool = LoadSeeds(seedPaths);
    if (pool.empty()) {
        std::fputs("mutation loop: no seed inputs\n", stderr);
        return 2;
    }
    InstallFaultHandlers();
    WatchForHangs(timeout);

    // The seeds first, as they are.
    for (const std::string& input : pool) RunOne(input);
    size_t seeds = pool.size();

    Mutator mutator(seed, dictionaryPath.empty() ? std::vector<std::string>{} : LoadDictionary(dictionaryPath), maxLen);
    const size_t kPoolLimit = 512;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    uint64_t runs = 0;
    while (Clock::now() < end) {
        std::string input = mutator.Mutate(pool[mutator.Below(pool.size())], pool);
        RunOne(input);
        ++runs;
        // The seeds stay; once the pool is full, a new input takes the place of an
        // earlier mutated one.
        if (Parses(input)) {
            if (pool.size() < kPoolLimit)
                pool.push_back(input);
            else if (seeds < kPoolLimit)
                pool[seeds + mutator.Below(kPoolLimit - seeds)] = input;
        }
    }
    std::printf("mutation loop: %zu seeds and %llu mutated inputs (seed %llu), no fault\n", seeds,
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(seed));
    return 0;
}
