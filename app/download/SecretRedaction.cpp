#include "SecretRedaction.h"

#include <string.h>

#include <algorithm>
#include <utility>

namespace download {

namespace {

// ---------------------------------------------------------------- characters

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLargestChar = 0x10FFFF;

// The characters at `at`: a valid UTF-8 sequence as its character, any other byte as
// its Latin-1 character (so text a service wrote in Latin-1 reads as the same letters).
// Returns the number of bytes read.
size_t readChar(std::string_view s, size_t at, uint32_t& c) {
    const auto byte = [&](size_t k) { return (unsigned char)s[at + k]; };
    const unsigned char b0 = byte(0);
    c = b0;
    if (b0 < 0x80) return 1;
    const size_t left = s.size() - at;
    const auto cont = [&](size_t k) { return k < left && (byte(k) & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1)) return 1;
        c = ((b0 & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2)) return 1;
        // Neither an overlong form nor a surrogate.
        if ((b0 == 0xE0 && byte(1) < 0xA0) || (b0 == 0xED && byte(1) >= 0xA0)) return 1;
        c = ((b0 & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 1;
        if ((b0 == 0xF0 && byte(1) < 0x90) || (b0 == 0xF4 && byte(1) >= 0x90)) return 1;
        c = ((b0 & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
        return 4;
    }
    return 1;
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// The case-folded form of one character into `out`: 1 character, or 2 for "ß" ("ss").
// A fixed table, the same in every locale: an upper-case echo and a lower-case password
// then read alike. A no-break space folds to a space, as pages write one for the other.
int fold(uint32_t c, uint32_t out[2]) {
    const auto one = [&](uint32_t f) {
        out[0] = f;
        return 1;
    };
    const auto evenUpper = [&](uint32_t first, uint32_t last) { return c >= first && c <= last && (c % 2) == 0; };
    const auto oddUpper = [&](uint32_t first, uint32_t last) { return c >= first && c <= last && (c % 2) == 1; };
    if (c < 0x80) return one(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (c < 0x100) {
        if (c == 0xDF) {
            out[0] = out[1] = 's';
            return 2;
        }
        if (c == 0xA0) return one(' ');
        if (c == 0xB5) return one(0x3BC);   // micro sign: Greek mu
        return one(c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c);
    }
    if (c < 0x250) {   // Latin Extended-A and -B
        if (c == 0x130) return one('i');
        if (c == 0x178) return one(0xFF);
        if (c == 0x17F) return one('s');
        if (evenUpper(0x100, 0x12F) || evenUpper(0x132, 0x137) || oddUpper(0x139, 0x148) ||
            evenUpper(0x14A, 0x177) || oddUpper(0x179, 0x17E) || oddUpper(0x1CD, 0x1DC) ||
            evenUpper(0x1DE, 0x1EF) || evenUpper(0x1F8, 0x21F) || evenUpper(0x222, 0x233))
            return one(c + 1);
        return one(c);
    }
    if (c >= 0x370 && c < 0x400) {   // Greek
        if (c == 0x386) return one(0x3AC);
        if (c >= 0x388 && c <= 0x38A) return one(c + 37);
        if (c == 0x38C) return one(0x3CC);
        if (c == 0x38E || c == 0x38F) return one(c + 63);
        if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return one(c + 32);
        if (c == 0x3C2) return one(0x3C3);   // final sigma
        return one(c);
    }
    if (c >= 0x400 && c < 0x530) {   // Cyrillic
        if (c <= 0x40F) return one(c + 80);
        if (c <= 0x42F) return one(c + 32);
        if (evenUpper(0x460, 0x481) || evenUpper(0x48A, 0x4BF) || oddUpper(0x4C1, 0x4CE) || evenUpper(0x4D0, 0x52F))
            return one(c + 1);
        return one(c);
    }
    if (c >= 0x531 && c <= 0x556) return one(c + 48);   // Armenian
    if (c >= 0x1E00 && c <= 0x1EFF) {                   // Latin Extended Additional
        if (c == 0x1E9E) {
            out[0] = out[1] = 's';
            return 2;
        }
        return one(evenUpper(0x1E00, 0x1E95) || evenUpper(0x1EA0, 0x1EFF) ? c + 1 : c);
    }
    if (c >= 0xFF21 && c <= 0xFF3A) return one(c + 32);   // full-width Latin
    return one(c);
}

// White space and the characters that do not show (soft hyphen, zero-width and
// direction marks, the byte-order mark): left out of the unspaced reading, where an
// echo broken over lines or by a page's hyphenation reads whole again.
bool leftOut(uint32_t c) {
    if (c > 0x20 && c < 0x80) return false;
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0xAD || c == 0x34F ||
           c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0xFEFF;
}

// Calls `each` with every folded character of the bytes, in order, until it returns true.
template <typename Each>
bool anyFoldedChar(std::string_view bytes, Each&& each) {
    for (size_t at = 0; at < bytes.size();) {
        uint32_t c = (unsigned char)bytes[at];
        uint32_t folded[2];
        int n = 1;
        if (c < 0x80) {   // the common case, folded here
            ++at;
            folded[0] = c >= 'A' && c <= 'Z' ? c + 32 : c;
        } else {
            at += readChar(bytes, at, c);
            n = fold(c, folded);
        }
        for (int k = 0; k < n; ++k)
            if (each(folded[k])) return true;
    }
    return false;
}

// ---------------------------------------------------------------- HTML named entities

struct Entity {
    const char* name;
    uint32_t value;
};

// The ISO-8859-1 set (as htmlentities writes it), the rest of HTML 4's, and the
// HTML5 names pages use for punctuation, spaces and typography.
constexpr Entity kEntities[] = {
    // ISO-8859-1
    {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165},
    {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169}, {"ordf", 170}, {"laquo", 171},
    {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175}, {"deg", 176}, {"plusmn", 177},
    {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181}, {"para", 182}, {"middot", 183},
    {"cedil", 184}, {"sup1", 185}, {"ordm", 186}, {"raquo", 187}, {"frac14", 188}, {"frac12", 189},
    {"frac34", 190}, {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195},
    {"Auml", 196}, {"Aring", 197}, {"AElig", 198}, {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201},
    {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207},
    {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213},
    {"Ouml", 214}, {"times", 215}, {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},
    {"Uuml", 220}, {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225},
    {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230}, {"ccedil", 231},
    {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237},
    {"icirc", 238}, {"iuml", 239}, {"eth", 240}, {"ntilde", 241}, {"ograve", 242}, {"oacute", 243},
    {"ocirc", 244}, {"otilde", 245}, {"ouml", 246}, {"divide", 247}, {"oslash", 248}, {"ugrave", 249},
    {"uacute", 250}, {"ucirc", 251}, {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
    // Markup and the rest of HTML 4's special characters
    {"quot", 34}, {"amp", 38}, {"apos", 39}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402},
    {"circ", 710}, {"tilde", 732}, {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204},
    {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224},
    {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243},
    {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260}, {"euro", 8364},
    // Greek
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    // Letter-like symbols, arrows, mathematics, shapes
    {"weierp", 8472}, {"image", 8465}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629},
    {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712},
    {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727},
    {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744},
    {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855},
    {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971},
    {"lang", 10216}, {"rang", 10217}, {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829},
    {"diams", 9830},
    // HTML5: ASCII punctuation by name
    {"Tab", 9}, {"NewLine", 10}, {"excl", 33}, {"QUOT", 34}, {"num", 35}, {"dollar", 36},
    {"percnt", 37}, {"AMP", 38}, {"lpar", 40}, {"rpar", 41}, {"ast", 42}, {"midast", 42},
    {"plus", 43}, {"comma", 44}, {"period", 46}, {"sol", 47}, {"colon", 58}, {"semi", 59},
    {"LT", 60}, {"equals", 61}, {"GT", 62}, {"quest", 63}, {"commat", 64}, {"lsqb", 91},
    {"lbrack", 91}, {"bsol", 92}, {"rsqb", 93}, {"rbrack", 93}, {"Hat", 94}, {"lowbar", 95},
    {"UnderBar", 95}, {"grave", 96}, {"DiacriticalGrave", 96}, {"lcub", 123}, {"lbrace", 123},
    {"verbar", 124}, {"vert", 124}, {"VerticalLine", 124}, {"rcub", 125}, {"rbrace", 125},
    // HTML5: other names of Latin-1 characters, spaces and typography
    {"NonBreakingSpace", 160}, {"COPY", 169}, {"REG", 174}, {"die", 168}, {"Dot", 168}, {"DoubleDot", 168},
    {"strns", 175}, {"pm", 177}, {"PlusMinus", 177}, {"centerdot", 183}, {"CenterDot", 183},
    {"half", 189}, {"angst", 197}, {"div", 247}, {"Cedilla", 184}, {"DiacriticalAcute", 180},
    {"numsp", 8199}, {"puncsp", 8200}, {"ThinSpace", 8201}, {"hairsp", 8202}, {"VeryThinSpace", 8202},
    {"emsp13", 8196}, {"emsp14", 8197}, {"MediumSpace", 8287}, {"ZeroWidthSpace", 8203},
    {"NegativeThinSpace", 8203}, {"NoBreak", 8288}, {"hyphen", 8208}, {"dash", 8208},
    {"horbar", 8213}, {"Vert", 8214}, {"Verbar", 8214}, {"lsquor", 8218}, {"rsquor", 8217},
    {"OpenCurlyQuote", 8216}, {"CloseCurlyQuote", 8217}, {"ldquor", 8222}, {"rdquor", 8221},
    {"OpenCurlyDoubleQuote", 8220}, {"CloseCurlyDoubleQuote", 8221}, {"bullet", 8226},
    {"nldr", 8229}, {"mldr", 8230}, {"pertenk", 8241}, {"bprime", 8245}, {"backprime", 8245},
    {"caret", 8257}, {"hybull", 8259}, {"TRADE", 8482}, {"numero", 8470}, {"copysr", 8471},
    {"incare", 8453}, {"ohm", 937}, {"ell", 8467}, {"check", 10003}, {"checkmark", 10003},
    {"cross", 10007}, {"star", 9734}, {"starf", 9733}, {"bigstar", 9733}, {"sharp", 9839},
    {"flat", 9837}, {"natural", 9838}, {"female", 9792}, {"male", 9794}, {"phone", 9742},
    {"setminus", 8726}, {"Backslash", 8726}, {"ratio", 8758}, {"Colon", 8759}, {"le", 8804},
    {"leq", 8804}, {"geq", 8805}, {"neq", 8800}, {"infintie", 10717}, {"Lstrok", 321}, {"lstrok", 322},
    {"Scedil", 350}, {"scedil", 351}, {"Zcaron", 381}, {"zcaron", 382}, {"Ccaron", 268}, {"ccaron", 269},
    {"Rcaron", 344}, {"rcaron", 345}, {"Ecaron", 282}, {"ecaron", 283}, {"Ncaron", 327}, {"ncaron", 328},
    {"Odblac", 336}, {"odblac", 337}, {"Udblac", 368}, {"udblac", 369}, {"Aogon", 260}, {"aogon", 261},
    {"Eogon", 280}, {"eogon", 281}, {"Nacute", 323}, {"nacute", 324}, {"Sacute", 346}, {"sacute", 347},
    {"Zacute", 377}, {"zacute", 378}, {"Zdot", 379}, {"zdot", 380}, {"Cacute", 262}, {"cacute", 263},
    {"Gbreve", 286}, {"gbreve", 287}, {"Idot", 304}, {"imath", 305}, {"inodot", 305}, {"Abreve", 258},
    {"abreve", 259}, {"Tcedil", 354}, {"tcedil", 355}, {"Uring", 366}, {"uring", 367}, {"Dcaron", 270},
    {"dcaron", 271}, {"Tcaron", 356}, {"tcaron", 357}, {"Amacr", 256}, {"amacr", 257}, {"Emacr", 274},
    {"emacr", 275}, {"Imacr", 298}, {"imacr", 299}, {"Umacr", 362}, {"umacr", 363}, {"Omacr", 332},
    {"omacr", 333}, {"Dstrok", 272}, {"dstrok", 273}, {"IJlig", 306}, {"ijlig", 307}, {"fflig", 64256},
    {"filig", 64257}, {"fllig", 64258}, {"ENG", 330}, {"eng", 331},
};

// Names written without their ";" are read only up to this length: the names pages
// leave the ";" off are the short ones of Latin-1 and HTML 4.
constexpr size_t kLongestBareName = 8;
constexpr size_t kLongestName = 32;

using NameTable = std::vector<std::pair<std::string_view, uint32_t>>;

const NameTable& entityTable() {
    static const NameTable table = [] {
        NameTable t;
        for (const Entity& e : kEntities) t.emplace_back(e.name, e.value);
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                t.end());
        return t;
    }();
    return table;
}

bool lookUpExact(std::string_view name, uint32_t& value) {
    const NameTable& t = entityTable();
    const auto it = std::lower_bound(t.begin(), t.end(), name, [](const auto& e, std::string_view n) { return e.first < n; });
    if (it == t.end() || it->first != name) return false;
    value = it->second;
    return true;
}

// The name as written, else in lower case (an upper-cased page writes "&UUML;" for
// "&uuml;"; folding makes the case of the letter itself not matter).
bool lookUpEntity(std::string_view name, uint32_t& value) {
    if (lookUpExact(name, value)) return true;
    char lower[kLongestName];
    bool changed = false;
    for (size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        lower[k] = c >= 'A' && c <= 'Z' ? (char)(c + 32) : c;
        changed = changed || lower[k] != c;
    }
    return changed && lookUpExact(std::string_view(lower, name.size()), value);
}

// ---------------------------------------------------------------- one round of decoding

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// The value of `digits` hex digits at `at`, or -1.
long hexAt(std::string_view s, size_t at, size_t digits) {
    if (at + digits > s.size()) return -1;
    long value = 0;
    for (size_t k = 0; k < digits; ++k) {
        if (!isHexDigit(s[at + k])) return -1;
        value = value * 16 + hexValue(s[at + k]);
    }
    return value;
}

// One escape at a place in the text: a byte, or a character (possibly half a surrogate pair).
struct Escape {
    enum Kind { kNone, kByte, kChar } kind = kNone;
    uint32_t value = 0;
    size_t length = 0;
};

Escape byteEscape(uint32_t value, size_t length) { return {Escape::kByte, value, length}; }
Escape charEscape(uint32_t value, size_t length) { return {Escape::kChar, value, length}; }

// What a numeric character reference stands for: as HTML reads it, the C1 range as
// Windows-1252 and a null or a number past Unicode as the replacement character.
uint32_t numericReference(uint32_t value) {
    static constexpr uint16_t kWindows1252[32] = {
        0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021, 0x2C6,  0x2030, 0x160,
        0x2039, 0x152,  0x8D,   0x17D,  0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
    if (value == 0 || value > kLargestChar) return kReplacement;
    if (value >= 0x80 && value <= 0x9F) return kWindows1252[value - 0x80];
    return value;
}

Escape htmlEscapeAt(std::string_view s, size_t at) {
    size_t i = at + 1;
    if (i < s.size() && s[i] == '#') {
        ++i;
        const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
        if (hex) ++i;
        const size_t first = i;
        uint32_t value = 0;
        for (; i < s.size() && (hex ? isHexDigit(s[i]) : isDigit(s[i])); ++i)
            value = std::min<uint32_t>(kLargestChar + 1, value * (hex ? 16 : 10) + (uint32_t)hexValue(s[i]));
        if (i == first) return {};
        if (i < s.size() && s[i] == ';') ++i;
        return charEscape(numericReference(value), i - at);
    }
    size_t end = i;
    while (end < s.size() && end - i < kLongestName && isAlnum(s[end])) ++end;
    const std::string_view name = s.substr(i, end - i);
    uint32_t value = 0;
    if (end < s.size() && s[end] == ';' && lookUpEntity(name, value)) return charEscape(value, end + 1 - at);
    // Without the ";": the longest known name the letters start with.
    for (size_t n = std::min(name.size(), kLongestBareName); n >= 2; --n)
        if (lookUpEntity(name.substr(0, n), value)) return charEscape(value, n + 1);
    return {};
}

Escape escapeAt(std::string_view s, size_t at) {
    const char c = s[at];
    if (c == '+') return byteEscape(' ', 1);
    if (c == '%') {
        const long byte = hexAt(s, at + 1, 2);
        if (byte >= 0) return byteEscape((uint32_t)byte, 3);
        if (at + 1 < s.size() && (s[at + 1] == 'u' || s[at + 1] == 'U')) {
            const long unit = hexAt(s, at + 2, 4);
            if (unit >= 0) return charEscape((uint32_t)unit, 6);
        }
        return {};
    }
    if (c == '&') return htmlEscapeAt(s, at);
    if (c == '\\' && at + 1 < s.size()) {
        const char d = s[at + 1];
        if (d == 'u' || d == 'U') {
            const long unit = hexAt(s, at + 2, 4);
            if (unit >= 0) return charEscape((uint32_t)unit, 6);
        }
        if (d == 'x' || d == 'X') {
            const long byte = hexAt(s, at + 2, 2);
            if (byte >= 0) return byteEscape((uint32_t)byte, 4);
        }
        switch (d) {
        case 'n': return byteEscape('\n', 2);
        case 't': return byteEscape('\t', 2);
        case 'r': return byteEscape('\r', 2);
        case 'b': return byteEscape('\b', 2);
        case 'f': return byteEscape('\f', 2);
        case 'v': return byteEscape('\v', 2);
        case '0': return byteEscape('\0', 2);
        // \" \\ \/ \' and any other: the byte itself.
        default: return byteEscape((unsigned char)d, 2);
        }
    }
    return {};
}

// Writes the text with every escape in it undone once into `out`; false when there
// was none (the text would come out the same).
bool decodeOnce(std::string_view s, std::string& out) {
    // Where an escape may start: "%", "+", "&" and "\".
    const auto mayStartEscape = [](char c) { return c == '%' || c == '+' || c == '&' || c == '\\'; };
    out.clear();
    bool decoded = false;
    for (size_t at = 0; at < s.size();) {
        size_t plain = at;
        while (plain < s.size() && !mayStartEscape(s[plain])) ++plain;
        out.append(s.data() + at, plain - at);
        at = plain;
        if (at == s.size()) break;
        const Escape e = escapeAt(s, at);
        if (e.kind == Escape::kNone) {
            out += s[at++];
            continue;
        }
        decoded = true;
        at += e.length;
        if (e.kind == Escape::kByte) {
            out += (char)e.value;
            continue;
        }
        uint32_t c = e.value;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate joins the low one escaped right after it.
            const Escape low = at < s.size() ? escapeAt(s, at) : Escape{};
            if (low.kind == Escape::kChar && low.value >= 0xDC00 && low.value <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low.value - 0xDC00);
                at += low.length;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return decoded;
}

// Rounds of decoding after the text as it is: enough for an echo encoded by the
// service, then again by a proxy or a page, and then escaped into JSON.
constexpr int kDecodingRounds = 4;

// ---------------------------------------------------------------- runs of 4 characters

// The last 4 characters seen.
struct Window {
    uint32_t last[4] = {};
    size_t count = 0;

    void push(uint32_t c) { last[count++ & 3] = c; }
    // The key of the last `width` characters (count >= width): 32 bits each, the oldest
    // highest, the places before them all bits set.
    template <typename Key>
    Key key(size_t width) const {
        uint64_t high = ~0ull, low = ~0ull;
        for (size_t k = count - width; k < count; ++k) {
            high = (high << 32) | (low >> 32);
            low = (low << 32) | last[k & 3];
        }
        return {high, low};
    }
};

uint64_t hashOf(uint64_t high, uint64_t low) {
    uint64_t h = high * 0x9E3779B97F4A7C15ull ^ low;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

// No key has all bits set: its last character would be past Unicode.
constexpr uint64_t kEmpty = ~0ull;

// Zeroes the bytes; explicit_bzero, so the writes are not left out as dead stores.
void wipeBytes(void* data, size_t bytes) {
    if (data != nullptr && bytes != 0) explicit_bzero(data, bytes);   // an empty vector has no storage
}

template <typename T>
void wipe(std::vector<T>& v) {
    wipeBytes(v.data(), v.capacity() * sizeof(T));
}

// A buffer for decoded text, wiped when it goes: it may hold the secret in plain form.
struct WipedText {
    std::string text;
    ~WipedText() { wipeBytes(&text[0], text.capacity()); }
};

}  // namespace

// ---------------------------------------------------------------- the secret's pieces

void SecretPieces::RunSet::build(const std::vector<uint32_t>& chars) {
    width_ = std::min<size_t>(4, chars.size());
    slots_.clear();
    if (width_ == 0) return;
    const size_t runs = chars.size() - width_ + 1;
    size_t capacity = 8;
    while (capacity < 2 * runs) capacity *= 2;
    slots_.assign(capacity, Key{kEmpty, kEmpty});
    mask_ = capacity - 1;
    Window w;
    for (uint32_t c : chars) {
        w.push(c);
        if (w.count < width_) continue;
        const Key key = w.key<Key>(width_);
        for (uint64_t at = hashOf(key.high, key.low) & mask_;; at = (at + 1) & mask_) {
            Key& slot = slots_[at];
            if (slot.high == key.high && slot.low == key.low) break;
            if (slot.high == kEmpty && slot.low == kEmpty) {
                slot = key;
                break;
            }
        }
    }
}

void SecretPieces::RunSet::wipe() { download::wipe(slots_); }

bool SecretPieces::RunSet::contains(Key key) const {
    for (uint64_t at = hashOf(key.high, key.low) & mask_;; at = (at + 1) & mask_) {
        const Key& slot = slots_[at];
        if (slot.high == key.high && slot.low == key.low) return true;
        if (slot.high == kEmpty && slot.low == kEmpty) return false;
    }
}

SecretPieces::SecretPieces(std::string_view secret) {
    std::vector<uint32_t> all, unspaced;
    all.reserve(secret.size());
    unspaced.reserve(secret.size());
    anyFoldedChar(secret, [&](uint32_t c) {
        all.push_back(c);
        if (!leftOut(c)) unspaced.push_back(c);
        return false;
    });
    all_.build(all);
    leavesOut_ = unspaced.size() != all.size();
    if (leavesOut_) unspaced_.build(unspaced);
    // About 32 bits a pair, so few pairs of a text find a bit set by chance.
    uint32_t bits = 12;
    while (bits < 26 && (size_t(1) << bits) < 32 * all.size()) ++bits;
    pairShift_ = 64 - bits;
    pairBits_.assign((size_t(1) << bits) / 64, 0);
    addPairs(all);
    if (leavesOut_) addPairs(unspaced);
    wipe(all);
    wipe(unspaced);
}

SecretPieces::~SecretPieces() {
    all_.wipe();
    unspaced_.wipe();
    wipe(pairBits_);
}

uint64_t SecretPieces::pairBit(uint32_t first, uint32_t second) const {
    return ((uint64_t(first) << 32 | second) * 0x9E3779B97F4A7C15ull) >> pairShift_;
}

void SecretPieces::addPairs(const std::vector<uint32_t>& chars) {
    for (size_t k = 1; k < chars.size(); ++k) {
        const uint64_t bit = pairBit(chars[k - 1], chars[k]);
        pairBits_[bit >> 6] |= 1ull << (bit & 63);
    }
}

bool SecretPieces::repeatedInReading(std::string_view bytes) const {
    const RunSet& unspaced = leavesOut_ ? unspaced_ : all_;
    const size_t width = all_.width(), unspacedWidth = unspaced.width();
    const uint64_t* const pairBits = pairBits_.data();
    const auto knownPair = [&](uint32_t first, uint32_t second) {
        const uint64_t bit = pairBit(first, second);
        return (pairBits[bit >> 6] >> (bit & 63)) & 1;
    };
    // The last characters of the reading and of its unspaced reading, and in each the
    // length of the run, up to the last character, whose neighbouring pairs are all
    // pairs of the secret: only a run as long as a key is looked up. `sinceLeftOut`
    // counts the characters read since the last one the unspaced reading left out.
    Window all, kept;
    size_t allRun = 0, keptRun = 0, sinceLeftOut = 0;
    uint32_t last = ~0u;
    for (size_t at = 0; at < bytes.size();) {
        uint32_t c = (unsigned char)bytes[at];
        uint32_t folded[2];
        int n = 1;
        if (c < 0x80) {   // the common case, folded here
            ++at;
            folded[0] = c >= 'A' && c <= 'Z' ? c + 32 : c;
        } else {
            at += readChar(bytes, at, c);
            n = fold(c, folded);
        }
        for (int k = 0; k < n; ++k) {
            c = folded[k];
            const bool pair = knownPair(last, c);
            last = c;
            all.push(c);
            allRun = pair ? allRun + 1 : 1;
            if (allRun >= width && all_.contains(all.key<Key>(width))) return true;
            if (c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : leftOut(c)) {
                sinceLeftOut = 0;
                continue;
            }
            // Right after a character left out, the unspaced reading's pair is its own.
            const bool keptPair = sinceLeftOut == 0 && kept.count > 0 ? knownPair(kept.last[(kept.count - 1) & 3], c) : pair;
            ++sinceLeftOut;
            kept.push(c);
            keptRun = keptPair ? keptRun + 1 : 1;
            // With nothing left out among its last characters, the unspaced run is the one
            // just looked up, when both readings of the secret are the same.
            if (!leavesOut_ && sinceLeftOut >= width) continue;
            if (unspacedWidth != 0 && keptRun >= unspacedWidth && unspaced.contains(kept.key<Key>(unspacedWidth)))
                return true;
        }
    }
    return false;
}

bool SecretPieces::repeatedIn(std::string_view text) const {
    if (all_.width() == 0) return false;
    if (repeatedInReading(text)) return true;
    // No round makes the text longer, so neither buffer grows past its first size.
    WipedText current, next;
    current.text.reserve(text.size());
    next.text.reserve(text.size());
    std::string_view reading = text;
    for (int round = 0; round < kDecodingRounds; ++round) {
        if (!decodeOnce(reading, next.text)) return false;
        if (repeatedInReading(next.text)) return true;
        current.text.swap(next.text);
        reading = current.text;
    }
    return false;
}

bool repeatsSecret(std::string_view text, std::string_view secret) { return SecretPieces(secret).repeatedIn(text); }

std::string textWithoutSecret(std::string_view text, std::string_view secret) {
    return repeatsSecret(text, secret) ? std::string() : std::string(text);
}

}  // namespace download
