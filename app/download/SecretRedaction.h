// Whether a text a service sent back may hold part of a secret (the password) in any
// spelling, so that the text is kept off the screen and out of the log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace download {

// True when the text may hold a piece of the secret in some spelling: decoded every way a
// service, proxy or page may write it, a run of 4 characters of the secret (the whole secret
// when it is shorter) appears in it. Such a run is no proof that the text repeats the
// secret: "Too many requests, try again later." shares "again" with a password that holds
// that word. The text is withheld all the same: an echo cut short or broken up shows no
// more of the secret than such a run, and cannot be told apart from it.
//
// The text is read as it is and after each of up to 4 rounds of decoding, each round
// undoing in one pass: %XX (either case of hex), %uXXXX and "+" for a space; HTML entities,
// named (any case when the exact name is unknown), decimal and hex, with or without the
// ";"; backslash escapes (\uXXXX, \xXX, \n \t \r \b \f \v \0, and \ before any other
// character for that character). UTF-16 surrogate pairs written as two escapes are joined.
// Characters are compared after reading the bytes as UTF-8 where valid and each other byte
// as Latin-1, and after case folding (ASCII, Latin-1, the Latin extensions, Greek,
// Cyrillic, Armenian, full-width Latin; "ß" as "ss", a no-break space as a space). Each
// reading is compared once more with white space, soft hyphens, zero-width and direction
// marks left out of both sides, so an echo wrapped over lines counts. An empty secret is
// never repeated.
//
// Time and memory are linear in the sizes of the text and the secret.
bool repeatsSecret(std::string_view text, std::string_view secret);

// The text when it holds no run of the secret (repeatsSecret is false), else "".
std::string textWithoutSecret(std::string_view text, std::string_view secret);

// The secret's pieces, prepared once for checking several texts against the same secret.
class SecretPieces {
public:
    explicit SecretPieces(std::string_view secret);
    // The pieces are overwritten before their memory is released.
    ~SecretPieces();
    SecretPieces(const SecretPieces&) = delete;
    SecretPieces& operator=(const SecretPieces&) = delete;
    // repeatsSecret(text, secret) for the secret given to the constructor: the text may
    // hold a piece of it.
    bool repeatedIn(std::string_view text) const;

private:
    // Up to 4 folded characters as one key; the places of absent ones have all bits set.
    struct Key {
        uint64_t high, low;
    };
    // An open-addressed set of the keys of every run of `width` characters, filled once.
    class RunSet {
    public:
        void build(const std::vector<uint32_t>& chars);
        size_t width() const { return width_; }   // 1 to 4; 0 for no characters
        bool contains(Key key) const;

        void wipe();

    private:
        std::vector<Key> slots_;
        uint64_t mask_ = 0;
        size_t width_ = 0;
    };

    bool repeatedInReading(std::string_view bytes) const;

    // A bit, by hash, for each pair of neighbouring characters in the secret and in its
    // unspaced form: a run that holds a pair without its bit is no run of the secret,
    // and is not looked up. Most runs of a text end there.
    std::vector<uint64_t> pairBits_;
    uint32_t pairShift_ = 0;
    uint64_t pairBit(uint32_t first, uint32_t second) const;
    void addPairs(const std::vector<uint32_t>& chars);

    RunSet all_;        // runs of the folded secret
    RunSet unspaced_;   // runs of the folded secret without the characters left out
    bool leavesOut_ = false;   // the secret holds characters the unspaced reading leaves out
};

}  // namespace download
