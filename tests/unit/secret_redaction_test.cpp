// Whether a service's text may hold part of the password: every spelling a service, proxy
// or page may echo it in is caught, and so is ordinary text that shares a run of 4
// characters with it; text sharing only runs of 3 characters with the password is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SecretRedaction.h"

namespace {

using download::repeatsSecret;

// ---------------------------------------------------------------- spellings, made here on their own

std::vector<uint32_t> codePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t v = n == 1 ? c : c & (0x3Fu >> (n - 1));
        for (size_t k = 1; k < n; ++k) v = (v << 6) | ((unsigned char)s[i + k] & 0x3Fu);
        out.push_back(v);
        i += n;
    }
    return out;
}

std::string utf8(uint32_t v) {
    std::string out;
    if (v < 0x80) {
        out += (char)v;
    } else if (v < 0x800) {
        out += {(char)(0xC0 | (v >> 6)), (char)(0x80 | (v & 0x3F))};
    } else if (v < 0x10000) {
        out += {(char)(0xE0 | (v >> 12)), (char)(0x80 | ((v >> 6) & 0x3F)), (char)(0x80 | (v & 0x3F))};
    } else {
        out += {(char)(0xF0 | (v >> 18)), (char)(0x80 | ((v >> 12) & 0x3F)), (char)(0x80 | ((v >> 6) & 0x3F)),
                (char)(0x80 | (v & 0x3F))};
    }
    return out;
}

std::string format(const char* pattern, unsigned value) {
    char out[32];
    std::snprintf(out, sizeof out, pattern, value);
    return out;
}

// Every byte as %XX; with plusForSpace a space as "+".
std::string percent(const std::string& s, const char* pattern = "%%%02X", bool plusForSpace = false) {
    std::string out;
    for (unsigned char c : s) out += plusForSpace && c == ' ' ? std::string("+") : format(pattern, c);
    return out;
}

// As PHP's htmlentities writes it (ENT_QUOTES): the markup characters, and every
// character with a name by its name; the rest as it is.
std::string htmlentities(const std::string& s) {
    static const std::map<uint32_t, std::string> names = {
        {'&', "amp"},    {'<', "lt"},    {'>', "gt"},      {'"', "quot"},   {0xDF, "szlig"},
        {0xE4, "auml"},  {0xE9, "eacute"}, {0xF6, "ouml"}, {0xFC, "uuml"},
    };
    std::string out;
    for (uint32_t v : codePoints(s)) {
        const auto name = names.find(v);
        out += v == '\'' ? "&#039;" : name != names.end() ? "&" + name->second + ";" : utf8(v);
    }
    return out;
}

// Every character as a numeric entity (pattern "&#%u;", "&#x%X" and so on).
std::string numericEntities(const std::string& s, const char* pattern) {
    std::string out;
    for (uint32_t v : codePoints(s)) out += format(pattern, v);
    return out;
}

// Every character as JSON's \uXXXX, a surrogate pair past the first plane.
std::string jsonEscaped(const std::string& s) {
    std::string out;
    for (uint32_t v : codePoints(s)) {
        if (v < 0x10000) {
            out += format("\\u%04x", v);
        } else {
            out += format("\\u%04X", 0xD800 + ((v - 0x10000) >> 10));
            out += format("\\u%04X", 0xDC00 + ((v - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// As PHP's addslashes writes it: a backslash before ' " \ and NUL.
std::string addslashes(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\'' || c == '"' || c == '\\' || c == '\0') out += '\\';
        out += c;
    }
    return out;
}

// Upper case as a service's upper-casing writes it ("ß" as "SS").
std::string upperCased(const std::string& s) {
    std::string out;
    for (uint32_t v : codePoints(s)) {
        if (v == 0xDF) out += "SS";
        else if ((v >= 'a' && v <= 'z') || (v >= 0xE0 && v <= 0xFE && v != 0xF7)) out += utf8(v - 32);
        else out += utf8(v);
    }
    return out;
}

// The password's bytes in Latin-1; none for a password with characters past it.
std::vector<std::string> latin1(const std::string& s) {
    std::string out;
    for (uint32_t v : codePoints(s)) {
        if (v > 0xFF) return {};
        out += (char)v;
    }
    return {out};
}

// Every character a different way in turn: as it is, %XX, a hex entity, a JSON escape.
std::string eachCharacterItsOwnWay(const std::string& s) {
    std::string out;
    size_t k = 0;
    for (uint32_t v : codePoints(s)) {
        switch (k++ % 4) {
        case 0: out += utf8(v); break;
        case 1: out += percent(utf8(v)); break;
        case 2: out += format("&#x%x;", v); break;
        default: out += jsonEscaped(utf8(v));
        }
    }
    return out;
}

// The text broken into two lines after each of its characters in turn.
std::vector<std::string> wrappedAtEveryPoint(const std::string& s, const std::string& lineBreak) {
    const std::vector<uint32_t> chars = codePoints(s);
    std::vector<std::string> out;
    for (size_t at = 1; at < chars.size(); ++at) {
        std::string text;
        for (size_t k = 0; k < chars.size(); ++k) text += (k == at ? lineBreak : "") + utf8(chars[k]);
        out.push_back(text);
    }
    return out;
}

// A soft hyphen and a zero-width space in turn between the characters, as a page that
// marks where words may break.
std::string breakMarks(const std::string& s) {
    std::string out;
    size_t k = 0;
    for (uint32_t v : codePoints(s)) out += (k++ == 0 ? "" : k % 2 ? "\xC2\xAD" : "\xE2\x80\x8B") + utf8(v);
    return out;
}

std::string firstCharacters(const std::string& s, size_t count) {
    std::string out;
    const std::vector<uint32_t> chars = codePoints(s);
    for (size_t k = 0; k < count && k < chars.size(); ++k) out += utf8(chars[k]);
    return out;
}

// ---------------------------------------------------------------- the passwords

const std::string kFormCharacters = "p&ss=w+rd%20 with spaces!";
const std::string kGerman = "Gr\xC3\xBC\xC3\x9F" "e-f\xC3\xBCr-K\xC3\xB6ln";   // Grüße-für-Köln
const std::string kLong =
    "correct-horse&battery-staple/Tr0ub4dor&3/quartz-jaguar-vixen/zephyr-blimp-kayak/1984-2001-2061-3001";
const std::string kShort = "\xC3\xA9 &";                         // é &
const std::string kQuotes = "it's\"my\"pw'\\ok";                 // it's"my"pw'\ok
const std::string kEmoji = "on\xF0\x9F\x94\x91ly\xF0\x9F\x94\x92me\xF0\x9F\x97\x9D";   // on🔑ly🔒me🗝

const std::vector<std::string> kPasswords = {kFormCharacters, kGerman, kLong, kShort, kQuotes, kEmoji};

// The service's refusal the echo is placed in.
std::string refusal(const std::string& echo) { return "Login failed for " + echo + ", try again"; }

// ---------------------------------------------------------------- reported

struct Spelling {
    const char* name;
    std::function<std::vector<std::string>(const std::string&)> spell;   // no texts: does not apply
};

template <typename F>
std::function<std::vector<std::string>(const std::string&)> one(F f) {
    return [f](const std::string& p) { return std::vector<std::string>{f(p)}; };
}

const Spelling kSpellings[] = {
    {"as it is", one([](const std::string& p) { return p; })},
    {"percent-encoded, upper-case hex", one([](const std::string& p) { return percent(p); })},
    {"percent-encoded, lower-case hex", one([](const std::string& p) { return percent(p, "%%%02x"); })},
    {"form-encoded, + for a space", one([](const std::string& p) { return percent(p, "%%%02X", true); })},
    {"percent-encoded twice", one([](const std::string& p) { return percent(percent(p)); })},
    {"HTML entities as htmlentities writes them", one(htmlentities)},
    {"htmlentities, upper-cased", one([](const std::string& p) { return upperCased(htmlentities(p)); })},
    {"decimal entities", one([](const std::string& p) { return numericEntities(p, "&#%u;"); })},
    {"decimal entities without ;", one([](const std::string& p) { return numericEntities(p, "&#%u"); })},
    {"hex entities", one([](const std::string& p) { return numericEntities(p, "&#x%X;"); })},
    {"hex entities without ;", one([](const std::string& p) { return numericEntities(p, "&#x%x"); })},
    {"JSON \\u escapes", one(jsonEscaped)},
    {"backslash escapes (addslashes)", one(addslashes)},
    {"htmlentities, percent-encoded, then JSON-escaped",
     one([](const std::string& p) { return jsonEscaped(percent(htmlentities(p))); })},
    {"each character its own way", one(eachCharacterItsOwnWay)},
    {"upper-cased", one(upperCased)},
    {"cut to its first 5 characters", one([](const std::string& p) { return firstCharacters(p, 5) + "..."; })},
    {"wrapped over two lines", [](const std::string& p) { return wrappedAtEveryPoint(p, "\n"); }},
    {"wrapped over two lines, CR LF and an indent", [](const std::string& p) { return wrappedAtEveryPoint(p, "\r\n    "); }},
    {"soft hyphens and zero-width spaces", one(breakMarks)},
    {"Latin-1 bytes", latin1},
    {"Latin-1 bytes, percent-encoded",
     [](const std::string& p) {
         std::vector<std::string> bytes = latin1(p);
         for (std::string& b : bytes) b = percent(b);
         return bytes;
     }},
};

TEST(SecretRedaction, EverySpellingOfEveryPasswordIsCaught) {
    for (const std::string& password : kPasswords) {
        for (const Spelling& spelling : kSpellings) {
            for (const std::string& echo : spelling.spell(password)) {
                SCOPED_TRACE(password + " / " + spelling.name + ": " + echo);
                EXPECT_TRUE(repeatsSecret(refusal(echo), password));
            }
        }
    }
}

struct Pair {
    const char* name;
    std::string text, secret;
};

TEST(SecretRedaction, OtherEchoesAreCaught) {
    const Pair cases[] = {
        {"a password stored in Latin-1, echoed in UTF-8", refusal(kGerman), "Gr\xFC\xDF" "e-f\xFCr-K\xF6ln"},
        {"an echo cut short inside", "Wrong password ...horse&...", kLong},
        {"HTML5 names of punctuation", "p&amp;ss&equals;w&plus;rd&percnt;20&nbsp;with&nbsp;spaces&excl;", kFormCharacters},
        {"a short secret inside a word", "xaby", "ab"},
        {"a short secret broken over lines", "a\nb", "ab"},
        {"a secret of white space only", "a    b", "    "},
        {"surrogate pairs as numeric entities", "&#55357;&#56593;ly&#55357;&#56594;", kEmoji},
    };
    for (const Pair& c : cases) EXPECT_TRUE(repeatsSecret(c.text, c.secret)) << c.name;
}

// A run of 4 characters in common is no proof of an echo: ordinary words may be in a
// password too. Such text is withheld all the same, as a piece of an echo would be.
TEST(SecretRedaction, OrdinaryWordsThePasswordHoldsAreWithheldToo) {
    const Pair cases[] = {
        {"a word of the password in a rate-limit answer", "Too many requests, try again later.", "once-again-42"},
        {"the same word in other case", "TOO MANY REQUESTS, TRY AGAIN LATER.", "Once-Again-42"},
        {"a run of 4 across two words", "Login failed: check your e-mail", "xx-ck y-zz"},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(repeatsSecret(c.text, c.secret));
        EXPECT_EQ(download::textWithoutSecret(c.text, c.secret), "");
    }
}

// ---------------------------------------------------------------- kept

TEST(SecretRedaction, TextThatDoesNotRepeatThePasswordIsKept) {
    for (const std::string& password : kPasswords) {
        SCOPED_TRACE(password);
        EXPECT_FALSE(repeatsSecret("Login failed: check your e-mail and password", password));
        EXPECT_FALSE(repeatsSecret(refusal(""), password));
        EXPECT_FALSE(repeatsSecret("", password));
        // Broken escapes are read as the characters they are.
        EXPECT_FALSE(repeatsSecret("50% off & more: %zz %4 &#; &#x; &; \\u12 \\x4 &#99999999999; %uD800 \\", password));
    }
    const Pair cases[] = {
        {"runs of 3", "p&s|s=w|rd%|20 |ith|spa|es!", kFormCharacters},
        {"runs of 3, encoded", "p&amp;s|s%3Dw|%72d%25|%C3%BC", kFormCharacters},
        {"runs of 3 in other case", "GR\xC3\x9C | E-F | \xC3\xBCR- | k\xC3\xB6L", kGerman},
        {"runs of 3 as entities", "Gr&uuml; and K&ouml;l", kGerman},
        {"runs of 3", "cor | rec | hor | se& | bat | Tr0 | 198 | 4-2", kLong},
        {"its characters, apart", "\xC3\xA9 - &", kShort},
        {"its characters, apart, as entities", "&Eacute;-&nbsp;&amp;", kShort},
        {"runs of 3", "it' | s\"m | y\"p | w'\\ | \\ok", kQuotes},
        {"runs of 3", "on\xF0\x9F\x94\x91 | ly\xF0\x9F\x94\x92 | me\xF0\x9F\x97\x9D", kEmoji},
        {"an empty secret", "anything", ""},
        {"an empty secret, empty text", "", ""},
    };
    for (const Pair& c : cases) EXPECT_FALSE(repeatsSecret(c.text, c.secret)) << c.name << ": " << c.text;
}

TEST(SecretRedaction, TextWithoutSecretKeepsOnlyTextThatDoesNotRepeatIt) {
    EXPECT_EQ(download::textWithoutSecret("Login failed", kGerman), "Login failed");
    EXPECT_EQ(download::textWithoutSecret(refusal(htmlentities(kGerman)), kGerman), "");
}

}  // namespace
