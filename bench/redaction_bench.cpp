// Cost of asking whether a login reply repeats the password (download::repeatsSecret),
// for replies that do not, so every reading of the reply is compared to the end:
//   - a 16 kB page of ordinary markup whose escapes keep decoding for all 4 rounds,
//     with a 64 kB password and with a 65-character one;
//   - a 64 kB page of the same, to show the time grows with the reply's length;
//   - 16 kB of escapes that never complete ("&aaaa…", "&#", "%u", "\u12"), where a
//     decoder that tries every reading at every place would slow down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "SecretRedaction.h"

namespace {

// Repeated markup of a refusal page: entities, percent-encoding nested 4 deep, JSON escapes.
std::string ordinaryReply(size_t bytes) {
    const std::string block =
        "<p class=\"error\">Login failed: check your e-mail &amp; password &ndash; caf&eacute; "
        "&#x27;help&#39; <a href=\"/help?topic=login&amp;from=%2525252541%252Fb\">Help</a> "
        "{\"message\":\"R\\u00e9essayez \\u2014 \\\"login\\\"\"} %C3%A9t%C3%A9 &#8220;ok&#8221;</p>\n";
    std::string out;
    while (out.size() + block.size() <= bytes) out += block;
    out.append(block, 0, bytes - out.size());
    return out;
}

// Escapes cut short, over and over.
std::string brokenEscapes(size_t bytes) {
    const std::string block = "&abcdefghijklmnopqrstuvwxyzABCDEF &# &#x %u12 %G \\u12 \\ &amp &#9999999999 %%25%2";
    std::string out;
    while (out.size() + block.size() <= bytes) out += block;
    out.append(block, 0, bytes - out.size());
    return out;
}

// Pseudo-random letters of a fixed seed.
struct Letters {
    uint64_t state = 0x2545F4914F6CDD1Dull;
    uint32_t next(uint32_t count) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (uint32_t)(state % count);
    }
};

// A password of `bytes` bytes in Cyrillic letters (2 bytes each): nothing in the replies
// above spells any of it.
std::string longPassword(size_t bytes) {
    Letters letters;
    std::string out;
    while (out.size() + 2 <= bytes) {
        const uint32_t c = 0x430 + letters.next(32);
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    }
    return out;
}

// A password of `count` printable ASCII characters.
std::string asciiPassword(size_t count) {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-=?@^_~";
    Letters letters;
    std::string out;
    for (size_t k = 0; k < count; ++k) out += alphabet[letters.next((uint32_t)alphabet.size())];
    return out;
}

void run(benchmark::State& state, const std::string& reply, const std::string& password) {
    if (download::repeatsSecret(reply, password)) {
        state.SkipWithError("the reply repeats the password; the figure would not cover the whole reply");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(download::repeatsSecret(reply, password));
    state.SetBytesProcessed(int64_t(state.iterations() * (reply.size() + password.size())));
}

void BM_Reply16k_Password64k(benchmark::State& state) { run(state, ordinaryReply(16 << 10), longPassword(64 << 10)); }
void BM_Reply16k_Password65(benchmark::State& state) { run(state, ordinaryReply(16 << 10), asciiPassword(65)); }
void BM_Reply64k_Password64k(benchmark::State& state) { run(state, ordinaryReply(64 << 10), longPassword(64 << 10)); }
void BM_Reply64k_Password65(benchmark::State& state) { run(state, ordinaryReply(64 << 10), asciiPassword(65)); }
void BM_BrokenEscapes16k_Password65(benchmark::State& state) { run(state, brokenEscapes(16 << 10), asciiPassword(65)); }

BENCHMARK(BM_Reply16k_Password64k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reply16k_Password65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reply64k_Password64k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reply64k_Password65)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrokenEscapes16k_Password65)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
