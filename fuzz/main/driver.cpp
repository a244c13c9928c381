// A small coverage-guided mutation fuzzer for g++ builds, which have no
// libFuzzer. The code under test is compiled with -fsanitize-coverage=trace-pc:
// every basic block calls __sanitizer_cov_trace_pc, which counts the pair of
// the block and the one before it in a map. An input that reaches a new pair,
// or a pair a new number of times (counted in AFL's buckets), joins the corpus
// and is saved. AddressSanitizer and UndefinedBehaviorSanitizer find the faults;
// the input that was running is saved as crash-<hash> first.
//
//   fuzz_TARGET [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=N]
//               [-timeout=S] [-artifact_prefix=P] [-dict=FILE] CORPUS_DIR [SEED_DIR...]
//   fuzz_TARGET FILE...        runs each file once (to reproduce a crash)
//
// This file itself is compiled without the coverage flag (fuzz/CMakeLists.txt),
// so that the counting function is not counted.
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kMapSize = 1 << 16;
std::uint8_t coverage_map[kMapSize];
std::uintptr_t previous_block = 0;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
  const auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uintptr_t mixed = (block ^ (block >> 12)) * 0x9E3779B97F4A7C15ull;
  std::uint8_t& count = coverage_map[((mixed >> 40) ^ previous_block) & (kMapSize - 1)];
  if (count != 255) ++count;
  previous_block = (mixed >> 41) & (kMapSize - 1);
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// AFL's hit-count buckets: 1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+.
std::uint8_t bucket(std::uint8_t count) {
  if (count == 0) return 0;
  if (count <= 3) return static_cast<std::uint8_t>(1u << (count - 1));
  if (count <= 7) return 8;
  if (count <= 15) return 16;
  if (count <= 31) return 32;
  if (count <= 127) return 64;
  return 128;
}

std::uint8_t seen_buckets[kMapSize];

// Folds the last run's counts into what was seen; true when anything is new.
bool note_coverage() {
  bool fresh = false;
  for (std::size_t i = 0; i < kMapSize; ++i) {
    if (coverage_map[i] == 0) continue;
    const std::uint8_t b = bucket(coverage_map[i]);
    if ((seen_buckets[i] & b) == 0) {
      seen_buckets[i] |= b;
      fresh = true;
    }
    coverage_map[i] = 0;
  }
  return fresh;
}

std::size_t covered_pairs() {
  std::size_t n = 0;
  for (std::uint8_t b : seen_buckets) n += b != 0;
  return n;
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string hex(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The input running now, for the crash and timeout handlers.
const Bytes* current_input = nullptr;
std::string artifact_prefix = "./";

void save_current(const char* kind) {
  if (current_input == nullptr) return;
  const std::string path = artifact_prefix + kind + "-" + hex(fnv1a(*current_input));
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(current_input->data(), 1, current_input->size(), f);
    std::fclose(f);
    std::fprintf(stderr, "==fuzz== input saved as %s (%zu bytes)\n", path.c_str(), current_input->size());
  }
}

void on_death() { save_current("crash"); }
void on_abort(int) {
  save_current("crash");
  signal(SIGABRT, SIG_DFL);
  abort();
}
void on_alarm(int) {
  std::fprintf(stderr, "==fuzz== an input ran past the timeout\n");
  save_current("timeout");
  _exit(70);
}

void run_one(const Bytes& input, unsigned timeout) {
  current_input = &input;
  if (timeout > 0) alarm(timeout);
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  if (timeout > 0) alarm(0);
  current_input = nullptr;
}

// Texts the readers care about: TOML and expression punctuation, keywords,
// numbers at the edges, and the characters that broke readers before.
std::vector<std::string> kTokens = {
    "\"",        "'",          "\"\"\"",   "'''",     "[",        "]",          "[[",       "]]",
    "{",         "}",          "=",        ".",       ",",        "#",          "\n",       "\\",
    "\\u00e9",   "\\U0001F600", "(",       ")",       "+",        "-",          "*",        "/",
    "==",        "!=",         "<=",       ">=",      " and ",    " or ",       "not ",     "if(",
    "len(",      "join(",      "cycled(",  "min(",    "max(",     "round(",     "text_width(", "url_width(",
    "scale_band(", "ray_band(", "stock.",  "t",       "fit.slide", "pi",        "true",     "false",
    "inf",       "nan",        "-0",       "1e308",   "1e-320",   "9223372036854775808", "0x1F", "1979-05-27",
    "07:32:00",  "\xC3\xA9",   "\xC2\xA0", "\xC2\xA7", "\xE2\x80\xA8", "\xEF\xBB\xBF", "\xEF\xBF\xBE",
    "\xEF\xBF\xBF", "\xED\xA0\x80", "\xF4\x8F\xBF\xBF", "\xFF", std::string(1, '\0'), "\x7F", "\t", "\r\n",
    "|",         "12,-5 ",     "&",        "<",       ">",        "&#",         "id = \"x\"\n",
    "[params.A]\n", "[parts.p]\n", "let.", "from = { product = \"x\" }\n",
};

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::size_t max_len) : random_(seed), max_len_(max_len) {}

  Bytes mutate(const Bytes& base, const std::vector<Bytes>& corpus) {
    Bytes out = base;
    const int rounds = 1 + static_cast<int>(below(6));
    for (int r = 0; r < rounds; ++r) step(out, corpus);
    if (out.size() > max_len_) out.resize(max_len_);
    return out;
  }

  std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  void step(Bytes& out, const std::vector<Bytes>& corpus) {
    const std::size_t at = below(out.size() + 1);
    switch (below(10)) {
      case 0:  // flip a bit
        if (!out.empty()) out[below(out.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:  // a random byte
        if (!out.empty()) out[below(out.size())] = static_cast<char>(below(256));
        break;
      case 2:  // insert random bytes
        for (std::size_t n = 1 + below(4); n > 0; --n) out.insert(out.begin() + static_cast<long>(at), static_cast<char>(below(256)));
        break;
      case 3:  // erase a range
        if (!out.empty()) out.erase(at == out.size() ? at - 1 : at, 1 + below(std::min<std::size_t>(16, out.size())));
        break;
      case 4:  // duplicate a range
        if (!out.empty()) {
          const std::size_t from = below(out.size());
          const std::size_t n = 1 + below(std::min<std::size_t>(64, out.size() - from));
          const Bytes piece = out.substr(from, n);
          out.insert(below(out.size() + 1), piece);
        }
        break;
      case 5:
      case 6:  // insert a token
        out.insert(at, kTokens[below(kTokens.size())]);
        break;
      case 7:  // overwrite with a token
        if (!out.empty()) {
          const std::string& token = kTokens[below(kTokens.size())];
          out.replace(below(out.size()), token.size(), token);
        }
        break;
      case 8:  // splice in a piece of another input
        if (!corpus.empty()) {
          const Bytes& other = corpus[below(corpus.size())];
          if (!other.empty()) {
            const std::size_t from = below(other.size());
            out.insert(at, other.substr(from, 1 + below(std::min<std::size_t>(256, other.size() - from))));
          }
        }
        break;
      default: {  // change a number in place
        const std::size_t digit = out.find_first_of("0123456789", below(out.size() + 1));
        if (digit != Bytes::npos) {
          static const char* kNumbers[] = {"0", "1", "-1", "255", "256", "65535", "2147483648", "1e300", "0.5", "100", "4000"};
          out.replace(digit, 1, kNumbers[below(std::size(kNumbers))]);
        }
      }
    }
  }

  std::mt19937_64 random_;
  std::size_t max_len_;
};

// The tokens of a dictionary in libFuzzer's form: one quoted token a line,
// optionally named (name="token"), with \\, \" and \xNN escapes; lines that
// begin with # and blank lines are skipped.
void add_dictionary_tokens(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read the dictionary %s\n", path.c_str());
    std::exit(2);
  }
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t open = line.find('"');
    if (line.empty() || line.front() == '#' || open == std::string::npos) continue;
    const std::size_t close = line.rfind('"');
    if (close <= open) continue;
    std::string token;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (line[i] != '\\' || i + 1 >= close) {
        token += line[i];
      } else if (line[i + 1] == 'x' && i + 3 < close) {
        token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
        i += 3;
      } else {
        token += line[++i];
      }
    }
    if (!token.empty()) kTokens.push_back(token);
  }
}

struct Options {
  double max_total_time = 0;
  std::uint64_t runs = 0;  // 0: no limit
  std::uint64_t seed = 0;
  std::size_t max_len = 0;  // 0: the larger of 4096 and the largest seed
  unsigned timeout = 20;
  std::vector<fs::path> paths;
};

bool flag(std::string_view arg, std::string_view name, std::string& value) {
  if (!arg.starts_with(name)) return false;
  value = std::string(arg.substr(name.size()));
  return true;
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string value;
    if (flag(arg, "-max_total_time=", value)) {
      options.max_total_time = std::stod(value);
    } else if (flag(arg, "-runs=", value)) {
      options.runs = std::stoull(value);
    } else if (flag(arg, "-seed=", value)) {
      options.seed = std::stoull(value);
    } else if (flag(arg, "-max_len=", value)) {
      options.max_len = std::stoull(value);
    } else if (flag(arg, "-timeout=", value)) {
      options.timeout = static_cast<unsigned>(std::stoul(value));
    } else if (flag(arg, "-artifact_prefix=", value)) {
      artifact_prefix = value;
    } else if (flag(arg, "-dict=", value)) {
      add_dictionary_tokens(value);
    } else if (arg.starts_with("-")) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      std::exit(2);
    } else {
      options.paths.emplace_back(arg);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse_options(argc, argv);
  __sanitizer_set_death_callback(on_death);
  signal(SIGABRT, on_abort);
  signal(SIGALRM, on_alarm);

  if (!options.paths.empty() && std::all_of(options.paths.begin(), options.paths.end(),
                                            [](const fs::path& p) { return fs::is_regular_file(p); })) {
    for (const fs::path& path : options.paths) {
      const Bytes input = read_file(path);
      std::fprintf(stderr, "Running: %s\n", path.c_str());
      run_one(input, options.timeout);
    }
    std::fprintf(stderr, "Executed %zu inputs\n", options.paths.size());
    return 0;
  }
  if (options.paths.empty()) {
    std::fprintf(stderr, "usage: %s [options] CORPUS_DIR [SEED_DIR...] | FILE...\n", argv[0]);
    return 2;
  }

  const fs::path corpus_dir = options.paths.front();
  fs::create_directories(corpus_dir);
  std::vector<Bytes> corpus;
  std::size_t largest = 0;
  for (const fs::path& dir : options.paths) {
    if (!fs::is_directory(dir)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      corpus.push_back(read_file(file));
      largest = std::max(largest, corpus.back().size());
    }
  }
  if (corpus.empty()) corpus.emplace_back();
  if (options.max_len == 0) options.max_len = std::max<std::size_t>(4096, largest);

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::uint64_t runs = 0;
  // Every seed runs once first; the ones that add coverage stay.
  std::vector<Bytes> kept;
  for (const Bytes& input : corpus) {
    run_one(input, options.timeout);
    ++runs;
    if (note_coverage() || kept.empty()) kept.push_back(input);
  }
  corpus = std::move(kept);
  std::fprintf(stderr, "#%llu\tINITED cov: %zu corp: %zu\n", static_cast<unsigned long long>(runs), covered_pairs(),
               corpus.size());

  Mutator mutator(options.seed != 0 ? options.seed : static_cast<std::uint64_t>(std::random_device{}()),
                  options.max_len);
  double next_report = 1;
  for (;;) {
    if (options.runs != 0 && runs >= options.runs) break;
    if (options.max_total_time > 0 && elapsed() >= options.max_total_time) break;
    // Newer inputs are picked more often: they are where coverage grew last.
    const std::size_t pick = corpus.size() - 1 - std::min(mutator.below(corpus.size()), mutator.below(corpus.size()));
    Bytes input = mutator.mutate(corpus[pick], corpus);
    run_one(input, options.timeout);
    ++runs;
    if (note_coverage()) {
      write_file(corpus_dir / hex(fnv1a(input)), input);
      corpus.push_back(std::move(input));
    }
    if (elapsed() >= next_report) {
      std::fprintf(stderr, "#%llu\tcov: %zu corp: %zu exec/s: %.0f\n", static_cast<unsigned long long>(runs),
                   covered_pairs(), corpus.size(), static_cast<double>(runs) / elapsed());
      next_report = next_report < 64 ? next_report * 2 : next_report + 60;
    }
  }
  std::fprintf(stderr, "Done %llu runs in %.0f second(s); cov: %zu corp: %zu\n", static_cast<unsigned long long>(runs),
               elapsed(), covered_pairs(), corpus.size());
  return 0;
}
