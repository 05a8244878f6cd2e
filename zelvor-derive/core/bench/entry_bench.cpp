// Expansion cost of the derive entry on 1-, 4-, 6- and 9-limb fields: the entry on lexed
// tokens, and the C ABI call the proc macro makes (decode the wire input, expand, encode the
// result). Counters give the output's size and the heap's peak during one expansion.
//
// Run with `--benchmark_repetitions=N --benchmark_report_aggregates_only=true` for medians;
// `scripts/bench` does, and writes the JSON this prints with `--benchmark_out`.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "boundary/abi.hpp"
#include "boundary/entry.hpp"
#include "boundary/wire.hpp"
#include "front/lexer.hpp"
#include "text/tokens.hpp"

// Heap accounting for the peak counter: every plain `new` carries its size in a header so
// `delete` can subtract it. Aligned forms keep the library's own pair and are not counted.
namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

void* counted_alloc(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

struct Field {
  const char* modulus;
  const char* generator;
};

// Indexed by the benchmark argument: 1, 4, 6 and 9 limbs.
const Field* field_for(std::int64_t limbs) {
  // 2^61 - 1
  static const Field k1{"2305843009213693951", "37"};
  // BLS12-381 scalar field
  static const Field k4{
      "52435875175126190479447740508185965837690552500527637822603658699938581184513", "7"};
  // BLS12-381 base field
  static const Field k6{
      "4002409555221667393417789825735904156556882819939007885332058136124031650490837864442687"
      "629129015664037894272559787",
      "2"};
  // 2^521 - 1
  static const Field k9{
      "6864797660130609714981900799081393217269435300143305409394463459185543183397656052122559"
      "640661454554977296311391480858037121987999716643812574028291115057151",
      "3"};
  switch (limbs) {
    case 1:
      return &k1;
    case 4:
      return &k4;
    case 6:
      return &k6;
    default:
      return &k9;
  }
}

// The item as the compiler hands it over: the struct with its helper attributes.
zelvor::Tokens item(std::int64_t limbs) {
  const Field& f = *field_for(limbs);
  const std::string source = std::string("#[PrimeFieldModulus = \"") + f.modulus +
                             "\"] #[PrimeFieldGenerator = \"" + f.generator +
                             "\"] #[PrimeFieldReprEndianness = \"little\"] struct F([u64; " +
                             std::to_string(limbs) + "]);";
  zelvor::SpanTable spans;
  return zelvor::lex(source, &spans);
}

std::size_t count_tokens(const zelvor::Tokens& tokens) {
  std::size_t n = 0;
  for (const zelvor::Token& t : tokens) n += 1 + count_tokens(t.children);
  return n;
}

double max_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss);  // KiB on Linux
}

// Peak heap above the level before, during one expansion.
template <typename F>
std::size_t heap_peak_of(F&& expand) {
  const std::size_t before = live_bytes.load();
  peak_bytes.store(before);
  expand();
  return peak_bytes.load() - before;
}

void BM_Entry(benchmark::State& state) {
  const zelvor::Tokens input = item(state.range(0));
  std::size_t tokens = 0;
  for (auto _ : state) {
    zelvor::Tokens out = zelvor::prime_field(input).tokens;
    tokens = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  const zelvor::Tokens out = zelvor::prime_field(input).tokens;
  state.counters["tokens"] = static_cast<double>(count_tokens(out));
  state.counters["top_level_trees"] = static_cast<double>(tokens);
  state.counters["text_bytes"] = static_cast<double>(zelvor::print(out).size());
  state.counters["heap_peak_KiB"] = static_cast<double>(heap_peak_of([&] {
                                      benchmark::DoNotOptimize(zelvor::prime_field(input));
                                    })) /
                                    1024.0;
  state.counters["max_rss_KiB"] = max_rss_kib();
}

void BM_Abi(benchmark::State& state) {
  const zelvor::wire::Bytes input = zelvor::wire::encode_input(item(state.range(0)));
  std::size_t result_len = 0;
  for (auto _ : state) {
    std::uint8_t* out = zelvor_core_prime_field(input.data(), input.size(), &result_len);
    benchmark::DoNotOptimize(out);
    zelvor_core_free(out, result_len);
  }
  state.counters["wire_result_bytes"] = static_cast<double>(result_len);
  state.counters["heap_peak_KiB"] = static_cast<double>(heap_peak_of([&] {
                                      std::size_t len = 0;
                                      std::uint8_t* out =
                                          zelvor_core_prime_field(input.data(), input.size(), &len);
                                      zelvor_core_free(out, len);
                                    })) /
                                    1024.0;
}

}  // namespace

BENCHMARK(BM_Entry)->Arg(1)->Arg(4)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Abi)->Arg(1)->Arg(4)->Arg(6)->Arg(9)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
